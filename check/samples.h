// The student's check: their program run on the task's samples, each judged
// as a grader judges it, with the mistakes a student's program makes around
// its answers (a line break after d, a byte-order mark) found as facts for
// the samples report.
#ifndef FELADAT_CHECK_SAMPLES_H
#define FELADAT_CHECK_SAMPLES_H

#include "files.h"
#include "grading.h"
#include "judge.h"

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
    // Its .out is what the untouched skeleton writes (task::skeletonOutput):
    // a placeholder shipped with the skeleton, not one of the task's samples.
    bool placeholder = false;
};

struct SamplesCheck {
    std::vector<SampleResult> results;
    std::vector<std::string> stray; // files of the folder that are no sample's half
    std::string built;              // when the program was built, local time; empty: unknown
    // The second look at the samples (lookAtSamples), where the source was given.
    std::vector<Finding> findings;
    std::string secondLookProblem; // why it did not run; empty: it ran, or was not asked for
    std::string extremes;          // the input of the most elements at the extremes, in words
    bool allRight() const;
    // The task is being filled: the program no longer writes what the
    // skeleton does on one of its placeholder samples, which then judge
    // nothing of the task.
    bool filling() const;
};

// Runs `program` on the samples `where` names (a folder or NAME.in) with the
// rule behind AC; with `part` one of the task's parts (not partCount), that
// part's line alone decides. Throws Failure where the program is not there
// or cannot start.
SamplesCheck checkSamples(const std::string &program, const std::string &where,
                          const Limits &limits, std::size_t acRule, std::size_t part);

// The second look at the program's source on the samples `c` checked: the
// source built again with the sanitizers (by clang++ where it builds them
// here, else by `cxx`) and run on each, as the program itself ran. A part
// right on a sample whose result that build changes was read before it was
// given. Throws Failure where the source is not there.
void lookAtSamples(SamplesCheck &c, const std::string &source, const std::string &cxx,
                   const Limits &limits, std::size_t acRule);

} // namespace check

#endif
