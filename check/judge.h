// One run of a program on one input, and its verdict in the words judges use:
// what the samples check and grading share. Judging gives data; the writers
// in report.h present it.
#ifndef FELADAT_CHECK_JUDGE_H
#define FELADAT_CHECK_JUDGE_H

#include "compare.h"
#include "files.h"
#include "platform.h"
#include "task.h"
#include "verdict.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace check {

// What a program may write before it is stopped: far more than any right
// answer, far less than a runaway loop would fill a disk with.
constexpr std::uint64_t outputCap = 16u << 20;

// Processes and threads a run may have at once: a program of this task
// needs one; a fork loop is stopped at this many.
constexpr int processCap = 64;

// A program whose file is written where it first runs, not before: a build
// found in the cache, which a grading whose every run comes from the cache
// never needs. Written once, whoever runs it first.
class Unwritten {
public:
    Unwritten() = default;
    Unwritten(const Unwritten &) = delete;
    Unwritten &operator=(const Unwritten &) = delete;
    virtual ~Unwritten() = default;
    void writeOnce(); // throws Failure where it cannot be written

private:
    virtual void write() = 0;
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    bool written = false;
};

// A program as it runs: the command, and the paths a sandbox must show it.
struct Program {
    std::string command;
    std::vector<std::string> arguments; // after the command, in every run
    std::vector<std::string> visible;
    bool sandboxed = true;                // false: the user's own program, run as it is
    std::string identity;                 // what decides what it does (cache.h); empty: unknown
    std::shared_ptr<Unwritten> unwritten; // where the command's file is not written yet
};

// Runs the program with the input file as standard input and standard error
// discarded, in folder/work, emptied first; what it writes is kept in
// Outcome::output.
// With a box, in it: the box made for this program and folder/work.
// With `errors`, standard error is kept there too (its first errorsKept
// bytes, and one more where there were more). The files named in `keep`
// that the run leaves in its working folder come back in Outcome::kept;
// those `given` (Run::given) are there for it, and `input` may name one.
Outcome runOnce(const Program &program, const fs::path &input, const fs::path &folder,
                const Limits &limits, Box *box = nullptr, std::string *errors = nullptr,
                const std::vector<std::string> &keep = {},
                const std::vector<std::pair<std::string, std::string>> &given = {});
// What of a run's standard error runOnce() keeps: the dialogue is far
// shorter. It reads one byte more, which tells that there was more.
constexpr std::size_t errorsKept = std::size_t{64} << 10;

// A box for the runs of a program in folder/work.
std::unique_ptr<Box> boxFor(const Program &program, const fs::path &folder, int processes,
                            std::uint64_t givenBytes = 0);

// How the teacher's checker failed to decide on an output.
struct CheckerFailure {
    char part = '\0';    // the part its checker judges; '\0': the whole output
    std::string who;     // "az ellenőrző", "a b) részfeladat ellenőrzője"
    std::string reason;  // "kilépési kód 139", "túllépte az időkorlátot"
    std::string message; // what it said, cut
    std::string checker; // its file: the teacher's, kept out of what a student reads
};

struct Judged {
    Verdict verdict = Verdict::AC;
    Outcome outcome;
    std::vector<bool> passes; // under rules[r], for every r
    std::vector<bool> parts;  // task::parts[k] answered as expected, under the AC rule
    Difference difference;    // where a finished run's output differs
    bool bom = false;         // the output starts with a UTF-8 byte-order mark
    // Per part, where a checker judged it wrong: the checker's message (cut);
    // no entries where there is no checker.
    std::vector<std::string> said;
    // Per part, where a checker gave points (testlib's quitp): the share of
    // it answered right, 0..1; empty where the parts are right or wrong whole.
    std::vector<double> credit;
    bool outOfMemory = false;     // ended by a std::bad_alloc it did not catch
    CheckerFailure checkerFailed; // Verdict::JE: how
};

// acRule: the index of the rule behind AC.
// The run is moved into the result: its output may be megabytes.
Judged judge(Outcome ran, const std::string &expected, std::size_t acRule);

// How a run that stopped before its answers ended (a crash, a time-out),
// for the reports to say.
struct Stop {
    bool stopped = false; // false: it ran to its end, whatever it wrote
    Outcome outcome;
    bool outOfMemory = false; // it said so on standard error (std::bad_alloc)
};

// Whether a run that failed said, on its standard error, that an allocation
// failed: the C++ library's last words for an uncaught std::bad_alloc.
bool ranOutOfMemory(const Judged &j, const std::string &errors);

// Whether a run's standard error holds the expected dialogue: the same bytes,
// but for lines of its own put in anywhere (a debug line on std::cerr),
// each ending with a line break, and anything after the dialogue's end.
bool sameDialogue(const std::string &expected, const std::string &actual);

// The UTF-8 byte-order mark some editors put at the start of a file.
bool startsWithBom(const std::string &text);

} // namespace check

#endif
