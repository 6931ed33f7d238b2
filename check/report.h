// The writers: judged data made into the Hungarian terminal report, CSV and
// JSON. A new format is a writer here and a file of its own.
#ifndef FELADAT_CHECK_REPORT_H
#define FELADAT_CHECK_REPORT_H

#include "grade.h"
#include "judge.h"

#include <ostream>
#include <string>
#include <vector>

namespace check {

// One sample of the samples check.
struct SampleResult {
    Sample sample;
    bool checked = false; // false: a file of it is missing
    Judged judged;
    bool inputBom = false, expectedBom = false;
    bool onlyExpectedEndsLine = false; // the .out ends with a line break, the output does not
    // The output and the .out both end with a line break, which the d line
    // never has: a std::endl after d, matched by an editor's final line end.
    bool bothEndLine = false;
};

// The samples check: one line per sample, and the build it checked (the
// program's path and the time it was built).
void writeSamplesText(std::ostream &out, const std::vector<SampleResult> &results,
                      const std::vector<std::string> &stray, const Limits &limits,
                      const std::string &program, const std::string &built);
void writeGradingText(std::ostream &out, const Grading &g);
std::string gradingCsv(const Grading &g);
std::string gradingJson(const Grading &g);
std::string gradingJunit(const Grading &g);
// Moodle VPL's format for the one submission graded, its grade scaled to
// gradeMin..gradeMax; `comment`, when given, is one comment line first.
std::string gradingVpl(const Grading &g, double gradeMin, double gradeMax,
                       const std::string &comment);

// Text from outside (a file name, a compiler's message) with its control
// characters, C1 characters and bidirectional marks shown as escapes, so that
// none reaches the terminal as a command.
std::string shown(const std::string &text);
// The length of the UTF-8 sequence at s[i] and its code point; 0 where the
// bytes there are not one.
std::size_t utf8At(const std::string &s, std::size_t i, unsigned &code);

// A line's bytes (length before any cut) with blanks, tabs and other
// control bytes made visible; marks at the end tell its line break, its lack,
// or a cut.
std::string visible(const std::string &line, std::size_t length);

// The same, line by line: the line breaks are kept.
std::string shownLines(const std::string &text);

} // namespace check

#endif
