// The teacher's own program that decides whether an output is right, for a
// task with more than one right answer: for the whole output, or for one
// part's line. It is called as testlib's checkers are, or as the ICPC
// problem package's output validators; its runs are sandboxed and limited
// like the reference's, and what it is given (a submission's output) is
// hostile. A checker that fails is the teacher's fault: on the reference's
// output a Failure; on a submission's, that submission's JE, never a verdict
// on its work.
#ifndef FELADAT_CHECK_CHECKER_H
#define FELADAT_CHECK_CHECKER_H

#include "judge.h"

#include <memory>
#include <string>
#include <vector>

namespace check {

enum class Protocol {
    Testlib,       // CHECKER INPUT OUTPUT ANSWER; the message on standard error
    TestlibEjudge, // the same, with the exit statuses of testlib built with EJUDGE
    Icpc,          // CHECKER INPUT ANSWER FEEDBACK_DIR < OUTPUT; judgemessage.txt
};

struct ProtocolInfo {
    Protocol protocol;
    const char *name; // as --checker-protocol names it
    const char *call; // how it is called and what it answers, for the help
    int fails;        // the exit status that says the checker itself failed; -1: none
};
extern const ProtocolInfo protocols[];
extern const std::size_t protocolCount;

// What a checker's exit status says; a status with no row is the checker's
// own failure. A row each.
struct CheckerExit {
    Protocol protocol;
    int status;
    Verdict verdict;
    bool scored; // the message begins "points X": a share of right, 0..1
};
extern const CheckerExit checkerExits[];
extern const std::size_t checkerExitCount;

// A checker as the teacher named it.
struct Checker {
    char part = '\0'; // the part whose line it judges; '\0': the whole output
    std::string file; // a C++ source or a program
    // Given to every call after the files (testlib) or the feedback folder
    // (ICPC), as an ICPC problem's validator_flags are.
    std::vector<std::string> arguments;
    Program program; // as it runs, once prepared
};

// A submission's runs judged by the compare rule and, where there are
// checkers, by them: one thread's, with a box for each checker in folder.
class Checking {
public:
    Checking(const std::vector<Checker> &checkers, Protocol protocol, const fs::path &folder,
             const Limits &limits);
    Checking(const Checking &) = delete;
    Checking &operator=(const Checking &) = delete;
    ~Checking();

    bool any() const { return !ones.empty(); }

    // judge() first; then each part with a checker is as the checker says,
    // and a whole-output checker decides the verdict. Where a checker fails
    // to decide, the verdict is JE and Judged::checkerFailed says how.
    // expectedAccepted: they accepted `expected` as the output on this input,
    // so an output the same to the byte is right without asking them again.
    Judged judge(Outcome ran, const std::string &expected, std::size_t acRule,
                 const fs::path &input, bool expectedAccepted = false);

private:
    struct One;
    std::vector<std::unique_ptr<One>> ones;
    Protocol calledAs; // how each checker is called
    Limits runLimits;  // the reference's

    // The checker's verdict (AC, WA or PE) and its message; JE, and how,
    // where it decided nothing.
    // score: the share of right where the checker gave points, else -1.
    Verdict ask(One &one, const fs::path &input, const std::string &output,
                const std::string &answer, std::string &said, double &score,
                CheckerFailure &failed);
};

// What of a checker's message the reports keep.
constexpr std::size_t checkerMessageKept = 300;

} // namespace check

#endif
