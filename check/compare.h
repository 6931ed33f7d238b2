// How an output is compared with the expected one, and how a line that
// differs is shown so that blanks and line ends can be seen.
#ifndef FELADAT_CHECK_COMPARE_H
#define FELADAT_CHECK_COMPARE_H

#include <cstddef>
#include <string>

namespace check {

// The text with every CR LF made LF: a Windows build writes its line ends so.
std::string unixLineEnds(const std::string &text);

// The ways graders compare an output with the expected one, strictest first.
enum class Rule {
    Exact,          // the same bytes
    LineEnds,       // CR LF taken as LF
    TrailingBlanks, // and blanks at the end of each line, and line ends at the end, ignored
    Tokens          // the same words, however the white space between them runs
};
const Rule rules[] = {Rule::Exact, Rule::LineEnds, Rule::TrailingBlanks, Rule::Tokens};
bool sameUnder(Rule rule, const std::string &expected, const std::string &actual);

// The first line in which two outputs differ once their line ends are alike;
// line 0 when they are the same.
struct Difference {
    std::size_t line = 0;         // counted from 1
    std::string expected, actual; // that line of each, shown by visible()
};
Difference firstDifference(const std::string &expected, const std::string &actual);

// One line with its blanks, tabs and other control bytes made visible, and
// its line end, or the lack of one, marked. `line` holds one line, with its
// "\n" when it has one. noSuchLine() stands where an output has no such line.
std::string visible(const std::string &line);
std::string noSuchLine();

// The marks visible() uses, in a line, to print beside a difference.
std::string legend();

} // namespace check

#endif
