// The verdicts, in the words judges use: one row each, in order of severity.
#ifndef FELADAT_CHECK_VERDICT_H
#define FELADAT_CHECK_VERDICT_H

#include <cstddef>

namespace check {

// A submission gets the worst of its inputs' verdicts. A new verdict is an
// entry here, in its place by severity, and its row in verdict.cpp.
enum class Verdict {
    AC,  // accepted
    PE,  // presentation error: the same tokens, other blanks or line ends
    WA,  // wrong answer
    TLE, // time limit exceeded
    RE,  // runtime error
    JE,  // judging error: the teacher's checker could not decide on its output
    CE,  // compile error
    NS   // no submission: nothing found to grade
};

struct VerdictInfo {
    Verdict verdict;
    const char *word;    // as reports print it
    const char *meaning; // for a legend, in Hungarian
    int status;          // grading's exit status with --verdict-status
    bool ofSamples;      // a samples check may give it (it runs a built program, no checker)
};

extern const VerdictInfo verdicts[];
extern const std::size_t verdictCount;

// feladat-check's own exit statuses; under --verdict-status a grading
// exits with its worst verdict's instead of 0. A row each.
struct ExitStatus {
    int status;
    const char *meaning; // in Hungarian, for the help and the manual
};
extern const ExitStatus exitStatuses[];
extern const std::size_t exitStatusCount;
constexpr int misuseStatus = 2;
// A fault of feladat-check's own, never the user's: it asks for a report.
constexpr int internalStatus = 3;

const char *word(Verdict v);
const char *meaning(Verdict v);
int exitStatus(Verdict v);
// Nothing of it ran: there are no counts to show.
bool nothingRan(Verdict v);

} // namespace check

#endif
