// What differs between operating systems, behind one interface: running a
// program under limits, and the few facts the rest of the checker needs.
// platform_posix.cpp and platform_windows.cpp each hold one side; CMake picks.
#ifndef FELADAT_CHECK_PLATFORM_H
#define FELADAT_CHECK_PLATFORM_H

#include "run_limits.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace check {

struct Run {
    std::vector<std::string> command; // the program, then its arguments
    std::string input;                // file for standard input
    std::string output;               // file for standard output; empty: see log
    bool readBack = false;            // what it wrote there comes back in Outcome::output
    std::string errors;               // file for standard error; empty: discarded;
                                      // the same as output: both in that one file
    // With output empty: standard output and error both go into Outcome::log,
    // of which the first logBytes are kept and the rest read and dropped.
    std::size_t logBytes = 0;
    std::string folder; // working folder; empty: this process's own
    Limits limits;
    // In a sandbox (where there is one), besides the system's read-only
    // folders the run sees only its working folder (read and write) and these
    // paths (read only), each where it is outside.
    bool sandboxed = false;
    std::vector<std::string> visible;
    // Files of the working folder (names, not paths) that the run leaves for
    // the caller, as an ICPC validator its feedback: read back after it into
    // Outcome::kept where the caller could not read the folder itself (a
    // box's runs), each its first keptBytes, empty where it is none.
    std::vector<std::string> keep;
    // Files the run finds in its working folder, made for it and gone after
    // it: each a name (no '/') and its bytes. Where `input` names one of them
    // there, they are its standard input too. A box gives them in its room;
    // otherwise the caller writes them into the folder.
    std::vector<std::pair<std::string, std::string>> given;
};

constexpr std::size_t keptBytes = std::size_t{16} << 10;

struct Outcome {
    enum Kind {
        Exited,      // code holds the exit status
        Killed,      // by a signal or an exception: code holds its number, detail its name
        TimedOut,    // past limits.seconds, then killed
        OutputLimit, // wrote more than limits.outputBytes, then killed
        NotStarted   // detail says why
    };
    Kind kind = NotStarted;
    // NotStarted for a reason not the program's: the sandbox could not be
    // made, or the system would not start any program just then.
    bool graderFault = false;
    int code = 0;
    std::string detail;
    double seconds = 0;      // wall time
    double cpuSeconds = 0;   // processor time of the whole tree; 0: not known
    bool pastMemory = false; // Killed: its tree past Limits::treeBytes; detail says so
    std::string log;
    std::string output;            // up to limits.outputBytes
    std::vector<std::string> kept; // of Run::keep, in its order, where a box read them
};

// Runs the program and waits for it; never throws for the child's faults.
// Everything it started has ended when this returns.
Outcome run(const Run &r);

// Runs of one program kept in one sandbox, made once: each run in it is still
// a fresh process tree with its own limits, in the working folder given,
// which the caller empties before it, and nothing of one run is left when
// the next begins. Where there is no sandbox, or for a run that is not
// sandboxed, run() does the work. One thread at a time.
class Box {
public:
    // `givenBytes`: room in its working folder for Run::given, beyond what a
    // run may write there.
    Box(const std::string &folder, const std::vector<std::string> &visible, int processes,
        std::uint64_t givenBytes = 0);
    ~Box();
    Box(const Box &) = delete;
    Box &operator=(const Box &) = delete;
    Outcome run(const Run &r); // r.folder is the box's folder
    // Whether run(r) runs it in the box, in a fresh folder of its own rather
    // than in r.folder, which the caller need not empty then.
    bool takes(const Run &r) const;

    struct Inside; // what the platform keeps of it

private:
    Inside *inside;
};

// The outcome in Hungarian words: "kilépési kód 3", "leállította a SIGSEGV jelzés (11)".
std::string describe(const Outcome &o);

// A time-out the program's own processor time brought about (an endless
// loop), which it meets on any machine however quiet; not one of the wall
// clock while the program slept, waited or was kept from the processor.
bool timedOutOnItsOwn(const Outcome &o, const Limits &limits);
// How this platform names a run ended by a signal or an exception.
std::string killedText(const Outcome &o);

// Empty when runs with `sandboxed` set are in a sandbox here; otherwise why
// they are not, in Hungarian.
std::string sandboxProblem();

// Closes every descriptor above the standard streams: what the checker was
// started with must not reach a compiler or a run.
void closeInherited();

extern const char *const nullDevice;
extern const char *const executableSuffix; // of a program that the compiler makes

// An argument as this platform's shell takes it back whole (POSIX sh, cmd).
std::string shellQuoted(const std::string &arg);

// How many threads run at once here, at least 1.
unsigned cores();

// work(i) for every i below count, on up to `jobs` threads at once. Where
// work throws, the rest still runs, and the lowest i's exception is thrown
// after, as it was.
void forEach(std::size_t count, unsigned jobs, const std::function<void(std::size_t)> &work);
// forEach's threads, of each platform's own: work must not throw.
void spread(std::size_t count, unsigned jobs, const std::function<void(std::size_t)> &work);

// A lock on `flag` for as long as it lives, spun for: MinGW's threads of
// the win32 kind have no std::mutex. For a few steps at a time.
class FlagHold {
public:
    explicit FlagHold(std::atomic_flag &f) : flag(f)
    {
        while (flag.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~FlagHold() { flag.clear(std::memory_order_release); }
    FlagHold(const FlagHold &) = delete;
    FlagHold &operator=(const FlagHold &) = delete;

private:
    std::atomic_flag &flag;
};

// `aside` on a thread of its own while this thread does `here`, both done
// when it returns; the exception of `here`, else of `aside`, thrown after.
// What `here` starts stays this thread's: a sandbox ends with the thread
// that started it.
void beside(const std::function<void()> &aside, const std::function<void()> &here);

// `tick` about every `milliseconds` on a thread of the platform's own,
// until stop() (or the end of the object) returns; the first comes after
// the first wait. It must not throw.
class Ticker {
public:
    Ticker(std::function<void()> tick, unsigned milliseconds);
    Ticker(const Ticker &) = delete;
    Ticker &operator=(const Ticker &) = delete;
    ~Ticker();
    void stop();
    struct Thread; // each platform's own

private:
    std::unique_ptr<Thread> thread;
};

// For the life of the object: the console shows UTF-8 (put back as it was
// after), and Ctrl-C or a request to stop ends every run still going and
// removes every scratch folder before the checker ends.
struct Session {
    Session();
    ~Session(); // NOLINT(performance-trivially-destructible): Windows puts the code page back
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
};

// A scratch folder to remove if the checker is stopped; and to remove now,
// whatever a run left in it.
void keepTidy(const std::string &folder);
void removeScratch(const std::string &folder);

// For the checker's own main: when it was started as the helper inside a
// sandbox, runs as that and returns the exit status; otherwise -1.
int runInsideSandbox(int argc, char **argv);

// The command line's arguments after the program's name, in UTF-8.
std::vector<std::string> arguments(int argc, char **argv);

// A program's bytes written as a file that runs: no child started meanwhile
// keeps it open, which would make starting it fail (ETXTBSY). Throws Failure.
void writeProgram(const std::string &path, const std::string &bytes);

// A program this system runs: an executable file that starts as one (a
// binary of its own format, or a script's #! line). A source or a text file
// with its execute bit set is none.
bool isProgram(const std::string &path);

// Whether a sandboxed run may read and run these paths where the sandbox
// shows them bound (not copied): its runs are this user, or every user may.
bool runsMayRead(const std::vector<std::string> &paths);

// Whether standard error is a terminal (a console), not a file or a pipe.
bool errorsOnTerminal();

// A folder only this user may enter.
void makePrivate(const std::string &folder);
// Why a folder that exists is not this user's alone (another owner, writable
// by others, a link), in Hungarian; empty when it is.
std::string notPrivate(const std::string &folder);

// A lock file held while a scratch folder is in use, released with the
// process however it ends: -1 when it cannot be held. abandoned() tells a
// scratch folder of this user's whose grader has gone.
int holdFolder(const std::string &lockFile);
void releaseFolder(int held);
bool abandoned(const std::string &folder, const std::string &lockFile);

} // namespace check

#endif
