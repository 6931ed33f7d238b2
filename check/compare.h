// How an output is compared with the expected one: one row per rule, and the
// first difference as data.
#ifndef FELADAT_CHECK_COMPARE_H
#define FELADAT_CHECK_COMPARE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace check {

// The text with every CR LF made LF: a Windows build writes its line ends so.
std::string unixLineEnds(const std::string &text);

// A way graders compare an output with the expected one.
struct Rule {
    const char *name; // as the report's column and --compare name it
    bool (*same)(std::string_view expected, std::string_view actual);
};

// Strictest first; a new rule is a row here and its function in compare.cpp.
extern const Rule rules[];
extern const std::size_t ruleCount;

// The row named so; ruleCount when there is none.
std::size_t ruleIndex(const std::string &name);

// The rule behind AC unless --compare names another, and the one a PE must pass.
constexpr const char *defaultRule = "line_ends";
constexpr const char *presentationRule = "tokens";

// The first line in which two outputs differ once their line ends are alike.
struct Difference {
    enum Kind {
        None,    // the same, line ends aside
        Tokens,  // other numbers or words
        Blanks,  // the same words on the line, other blanks between or around them
        LineEnd, // the same line, but for a line end at its end
    };
    Kind kind = None;
    std::size_t line = 0;         // counted from 1
    bool expectedHas = false;     // the expected output has that line
    bool actualHas = false;       // the actual output has that line
    std::string expected, actual; // those lines as bytes, with their "\n" where they have one
    std::size_t actualLength = 0; // as before any cut by firstDifference's `most`
    std::size_t expectedLength = 0;
};

// Lines longer than `most` bytes are cut to it in the result.
Difference firstDifference(const std::string &expected, const std::string &actual,
                           std::size_t most = 200);

// White space as the C locale's isspace has it.
bool isBlank(char c);

} // namespace check

#endif
