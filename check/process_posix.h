// What the POSIX process runs (platform_posix.cpp) and the Linux sandbox
// (sandbox_linux.cpp) share: a child set up between vfork and exec, the
// streams of a run, the wait for it, and how it ended.
#ifndef FELADAT_CHECK_PROCESS_POSIX_H
#define FELADAT_CHECK_PROCESS_POSIX_H

#include "platform.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

namespace check::posix {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start);

// What the child of vfork needs, all made before it: it shares this memory
// until it execs, so only plain system calls run there.
struct Child {
    const Limits *limits = nullptr;
    int in = -1, out = -1, err = -1;
    int channel = -1;          // becomes descriptor 3 of the command; -1: none
    const int *kept = nullptr; // open in the command under their own numbers (above 3)
    std::size_t keptCount = 0;
    const char *folder = nullptr;
    char *const *argv = nullptr;
    // Where the session is the sandbox's already: a process group of its own
    // is enough, and a new session would cost every processor a scheduling
    // group.
    bool ownSession = true;
    // The signals to reset, as signalsToReset() gave them where they will
    // not change; nullptr: the child reads them itself.
    const std::uint64_t *reset = nullptr;
    // Last before exec, the streams in place: false, with errno set, and the
    // command does not start.
    bool (*prepare)(const void *) = nullptr;
    const void *prepareWith = nullptr;
    volatile int *startError = nullptr;
};

// An argument vector for exec over these words, which must outlive it.
std::vector<char *> argvOf(std::vector<std::string> &words);

// A child with these limits, streams and words, started with an error of
// its own to report; the rest as the caller sets it.
Child childOf(const Limits &limits, int in, int out, int err, const std::vector<char *> &argv,
              volatile int *startError);

// The signals this process ignores or handles, which a child resets.
std::uint64_t signalsToReset();

// Starts the child with vfork, every signal blocked meanwhile; -1 with errno
// when it cannot. The child is the leader of a session of its own, or of
// a process group (Child::ownSession).
pid_t startChild(const Child &c);

const int channelFd = 3;

// The standard streams of a run, opened by the grader, closed with it.
struct Streams {
    int in = -1, out = -1, err = -1;
    int logRead = -1, logWrite = -1; // with Run::output empty: the pipe both come back on
    Streams() = default;
    Streams(const Streams &) = delete;
    Streams &operator=(const Streams &) = delete;
    ~Streams();
    // After the start: the grader keeps only what it reads.
    void closeChildEnds();
};

// False, with `error` in Hungarian, when a file cannot be opened. With
// `sealedInput` the input is a sealed copy in memory where the system has
// one: the run can neither change it nor find the file behind it.
bool openStreams(const Run &r, bool sealedInput, Streams &s, std::string &error);

#ifdef __linux__
// A file in memory holding `bytes`, read from its start, sealed against
// every change where `sealed`; -1 with errno where it cannot be made.
int memoryCopy(const std::string &bytes, bool sealed);
#endif

// What a run wrote to fd, up to the output cap.
std::string readBack(int fd, const Limits &limits);
std::uint64_t fileSize(int fd);
long long micros(const rusage &u);

// The kind of outcome, from how the command ended: overflow, it was stopped
// for its output; written, what it wrote to standard output, where that
// is still to be weighed (0 where not). o.seconds, the wall time, counts as
// well: a run that stopped whoever measured it has still taken that long.
void classify(Outcome &o, int status, double cpu, bool timedOut, bool overflow,
              std::uint64_t written, const Limits &l);
// How often a run's output is looked at to end it past its cap, in seconds.
constexpr double outputLook = 0.05;

void setLimit(int resource, std::uint64_t value);
int openPidfd(pid_t pid);
const char *signalName(int s);

// Sessions still running, which the stop handler kills.
void enter(pid_t pid);
void leave(pid_t pid);

// Waits for the child `pid` started at `begun` until it ends or passes its
// limits, keeping its log; then kills its whole session and reaps it.
struct Waited {
    int status = 0;
    rusage usage{};
    bool timedOut = false, overflow = false;
    std::string log;
};
Waited waitFor(pid_t pid, const Run &r, Streams &s, Clock::time_point begun);

// startChild(), then waitFor(): false, with errno, when it cannot start.
// `parentEnd` (a pipe's end the child holds) is closed once it has started.
bool runChild(const Child &c, const Run &r, Streams &s, Clock::time_point begun, Waited &w,
              int parentEnd = -1);

// Removes a tree whatever a run made of it: any depth, any modes, no link
// followed.
void removeTree(const std::string &path);

} // namespace check::posix

// The Linux sandbox's side, for platform_posix.cpp.
namespace check::sandbox {

// Why sandboxed runs cannot be in a sandbox here, in Hungarian; empty: they can.
std::string probe();
// A run in a sandbox of its own.
Outcome runAlone(const Run &r);

} // namespace check::sandbox

#endif
