// The second look: a submission's source built again with the checks that
// make undefined behaviour visible (AddressSanitizer, UndefinedBehavior-
// Sanitizer, and locals that start with a pattern rather than whatever the
// stack held), then run on a few of the grading's inputs. A program right by
// luck (a counter never given a value, a read one past the sequence, an int
// that overflows) is named with what it did, on which line and input. Its
// verdict stays what its output earned unless the teacher asks otherwise.
//
// What it cannot see: a value never given, read in a way that changes no
// output on the inputs it runs; a fault on an input it does not run.
#ifndef FELADAT_CHECK_SECOND_LOOK_H
#define FELADAT_CHECK_SECOND_LOOK_H

#include "compile.h"
#include "grading.h"

#include <memory>
#include <string>
#include <vector>

namespace check {

// The first finding a sanitized run's standard error reports (the run stops
// at it), if any. `source` is the submission's file name, as its reports
// name it; `text` its bytes, whose line may name the variable the tool
// does not.
std::vector<Finding> readReports(const std::string &errors, const std::string &source,
                                 const std::string &text);

// The C source of the sanitizers' options for a grading's limits: no leak
// check (its tracer is refused by the sandbox), allocations and resident
// memory bounded by the sanitizers themselves, as their address space cannot be.
std::string sanitizerOptions(const Limits &limits);

// The indices of the inputs worth a second look at a graded submission: the
// first it failed, the largest count, the largest element, and the first
// ones it passed; at most `most`.
std::vector<std::size_t> inputsToLookAt(const Graded &g, const std::vector<Input> &inputs,
                                        std::size_t most = 4);

// A source's second build, run input by input, each finding kept once.
struct SecondBuild {
    // Built in folder/build by the first of `compilers` that accepts it,
    // and run in the sandbox where `sandboxed` (and its runs kept in the
    // cache), else as a student's own check runs their program.
    SecondBuild(const std::string &source, const fs::path &folder,
                const std::vector<std::string> &compilers, Build b, const Limits &given,
                bool sandboxed);
    // One run on `file` (`input`: its name in the sentences). `plain` is the
    // plain build's judged run there, where known; where the outputs are
    // compared (`outputsCompared`: no checker of the teacher's decides), a
    // part right there whose result this build changes is a value read
    // before it was given.
    void lookAt(const fs::path &file, const std::string &input, const Judged *plain,
                const std::string &expected, std::size_t acRule, bool outputsCompared);
    // One run on the most elements the task allows: the largest half, then
    // the smallest.
    void lookAtExtremes(const task::Domain &domain);
    // The folder it was built and runs in.
    fs::path folder() const { return runs.parent_path(); }

    std::vector<Finding> findings;
    std::string problem;  // why it was not built; empty: it was
    std::string extremes; // what lookAtExtremes() ran it on, in words
    // A run of it ran out of time: it looks at nothing more, so that a
    // program slow in this build alone costs one time limit, not one a run.
    bool outOfTime = false;

private:
    Program program;
    Limits limits;
    fs::path runs;
    std::unique_ptr<Box> box;
    std::string name, text; // the source's file name and bytes, as its reports name them
};

struct SecondLook {
    std::vector<Finding> findings;
    std::string problem; // why it did not run (no sanitizers here); empty: it ran
};

// The second build of a C or C++ submission for the second look: in
// folder/build by `cxx` with `b` and the sanitizers (by the grading's own
// compiler where `cxx` refuses the source). Made beside the plain build's
// runs, as it needs nothing of them.
std::unique_ptr<SecondBuild> buildAgain(const std::string &source, const fs::path &folder,
                                        const std::string &cxx, Build b, const GradeOptions &o);

// The second look at a graded submission with its second build: run on
// inputsToLookAt(), on the most elements at the range's ends, and on its
// smallest failing input, each finding once.
SecondLook lookAgain(SecondBuild &second, const GradeOptions &o, const std::vector<Input> &inputs,
                     const Graded &g);

// The compiler for the second look: clang++ where it builds and runs a
// sanitized program here (its locals' pattern makes a bool never given a
// value one that is neither true nor false, which its check then names;
// GCC's leaves it false), else the grading's own. Empty, and in `problem`
// why, in Hungarian, where neither does.
std::string secondLookCompiler(const std::string &cxx, const fs::path &folder, const Build &b,
                               const Limits &limits, std::string &problem);

} // namespace check

#endif
