// Linux, macOS and the other POSIX systems: running a program under limits.
// A run is started with vfork, so that nothing of this process is copied, in
// a session of its own without a terminal; it is waited for through a pidfd
// (a short poll where there is none), and its session is killed after it.
// A sandboxed run goes to sandbox_linux.cpp.

#ifndef _WIN32 // CMake builds only one side; a plain `c++ check/*.cpp` gets the same

#include "fault.h"
#include "process_posix.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace check {

const char *const nullDevice = "/dev/null";
const char *const executableSuffix = "";

namespace posix {

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

namespace {

std::mutex registryLock;
std::set<pid_t> running;       // sessions of runs still going
std::set<std::string> scratch; // folders to remove
bool stopping = false;

} // namespace

void enter(pid_t pid)
{
    std::lock_guard<std::mutex> hold(registryLock);
    running.insert(pid);
    if (stopping)
        kill(-pid, SIGKILL);
}

void leave(pid_t pid)
{
    bool stopped = false;
    {
        std::lock_guard<std::mutex> hold(registryLock);
        running.erase(pid);
        stopped = stopping;
    }
    // A run killed because the checker is being stopped has no outcome to
    // report; the thread that stops the checker ends it.
    if (stopped)
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
}

const char *signalName(int s)
{
    // The signals of POSIX, which a run may raise or be sent.
    static const struct {
        int number;
        const char *name;
    } names[] = {
        {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
        {SIGTRAP, "SIGTRAP"},     {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
        {SIGKILL, "SIGKILL"},     {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
        {SIGPIPE, "SIGPIPE"},     {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGCHLD, "SIGCHLD"},
        {SIGCONT, "SIGCONT"},     {SIGSTOP, "SIGSTOP"}, {SIGTSTP, "SIGTSTP"}, {SIGTTIN, "SIGTTIN"},
        {SIGTTOU, "SIGTTOU"},     {SIGURG, "SIGURG"},   {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
        {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGSYS, "SIGSYS"}};
    for (const auto &n : names)
        if (n.number == s)
            return n.name;
    return "?";
}

void setLimit(int resource, std::uint64_t value)
{
    struct rlimit rl {};
    rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(value);
    setrlimit(resource, &rl);
}

std::uint64_t fileSize(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

long long micros(const rusage &u)
{
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000LL + u.ru_utime.tv_usec +
           u.ru_stime.tv_usec;
}

// --- The streams of a run -------------------------------------------------

namespace {

void closeFd(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Close-on-exec from the start where the system can: with no lock around
// starting a run, a pipe marked a moment later could reach another thread's
// child, and then never end.
bool makePipe(int &readEnd, int &writeEnd)
{
    int p[2];
#ifdef __linux__
    if (pipe2(p, O_CLOEXEC) != 0)
        return false;
#else
    if (pipe(p) != 0)
        return false;
    for (int fd : p)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
#endif
    readEnd = p[0];
    writeEnd = p[1];
    return true;
}

// A run's file, where it is a plain file, made anew rather than truncated:
// ext4 writes a truncated file's new bytes to the disk when it is closed,
// which would cost every run a write of its output. A device, a pipe or a
// link is opened as it is (a link not followed).
int openFresh(const std::string &path, int access)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0) {
        const int fd = open(path.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return open(path.c_str(), access | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int openOutput(const Run &r)
{
    if (r.output == nullDevice)
        return open(nullDevice, O_WRONLY | O_CLOEXEC);
    return openFresh(r.output, r.readBack ? O_RDWR : O_WRONLY);
}

// A copy of the file in memory, sealed against every change: a run that
// opens its standard input again through /proc gets this copy, not the file.
int sealedCopy(const std::string &path)
{
#if defined(__linux__) && defined(MFD_ALLOW_SEALING)
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    std::string bytes;
    char chunk[65536];
    ssize_t got = 0;
    while ((got = read(file, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(got));
    close(file);
    if (got < 0) {
        errno = EIO;
        return -1;
    }
    return memoryCopy(bytes, true);
#else
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

} // namespace

#if defined(__linux__) && defined(MFD_ALLOW_SEALING)

int memoryCopy(const std::string &bytes, bool sealed)
{
    const int copy = memfd_create("given", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    bool copied = copy >= 0;
    for (std::size_t done = 0; copied && done < bytes.size();) {
        const ssize_t got = write(copy, bytes.data() + done, bytes.size() - done);
        copied = got > 0;
        done += copied ? static_cast<std::size_t>(got) : 0;
    }
    if (copied && sealed)
        copied =
            fcntl(copy, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) == 0;
    if (copied && lseek(copy, 0, SEEK_SET) == 0)
        return copy;
    if (copy >= 0)
        close(copy);
    errno = EIO;
    return -1;
}

#endif

Streams::~Streams()
{
    for (int *fd : {&in, &out, &err, &logRead, &logWrite})
        closeFd(*fd);
}

void Streams::closeChildEnds()
{
    closeFd(err);
    closeFd(logWrite);
    if (logRead >= 0) // out is the pipe's write end then
        closeFd(out);
}

bool openStreams(const Run &r, bool sealedInput, Streams &s, std::string &error)
{
    s.in = sealedInput && r.input != nullDevice ? sealedCopy(r.input)
                                                : open(r.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (!r.output.empty()) {
        s.out = openOutput(r);
    } else if (makePipe(s.logRead, s.logWrite)) {
        s.out = s.logWrite;
        s.logWrite = -1;
        fcntl(s.logRead, F_SETFL, O_NONBLOCK);
    }
    s.err = r.output.empty() || r.errors == r.output ? fcntl(s.out, F_DUPFD_CLOEXEC, 0)
            : r.errors.empty()                       ? open(nullDevice, O_WRONLY | O_CLOEXEC)
                                                     : openFresh(r.errors, O_WRONLY);
    if (s.in >= 0 && s.out >= 0 && s.err >= 0)
        return true;
    error = std::string("a fájljai nem nyithatók meg: ") + std::strerror(errno);
    return false;
}

// --- Starting and waiting -------------------------------------------------

namespace {

// A field of this process's status, a mask of signals in hex; all of them
// where it cannot be read.
std::uint64_t signalMask(const char *status, const char *field)
{
    const char *at = std::strstr(status, field);
    if (at == nullptr)
        return ~std::uint64_t{0};
    std::uint64_t mask = 0;
    for (const char *c = at + std::strlen(field);; ++c) {
        const int digit = *c >= '0' && *c <= '9'   ? *c - '0'
                          : *c >= 'a' && *c <= 'f' ? *c - 'a' + 10
                                                   : -1;
        if (digit < 0)
            return mask;
        mask = mask << 4 | static_cast<std::uint64_t>(digit);
    }
}

} // namespace

// The signals this process ignores, which a run would inherit through exec,
// and those it has a handler for, which would run in the child until exec:
// as its status lists them, or all where it cannot be read. Only plain
// system calls, as it runs between vfork and exec.
std::uint64_t signalsToReset()
{
    char status[8192];
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ~std::uint64_t{0};
    const ssize_t got = read(fd, status, sizeof status - 1);
    close(fd);
    status[got > 0 ? got : 0] = '\0';
    return signalMask(status, "\nSigIgn:\t") | signalMask(status, "\nSigCgt:\t");
}

[[noreturn]] void becomeRun(const Child &c)
{
    const Limits &l = *c.limits;
    if (c.ownSession)
        setsid();
    else
        setpgid(0, 0);
    if (l.memoryBytes > 0)
        setLimit(RLIMIT_AS, l.memoryBytes);
    // No stack limit of its own, whatever the teacher's shell set: the stack
    // grows as far as the memory limit lets it, so a deep recursion gets the
    // same verdict everywhere, and threads keep glibc's 8 MiB stacks (a
    // limit as large as the memory would be each thread's). Where the hard
    // limit is lower and may not be raised, as far as it goes.
    struct rlimit stack {};
    stack.rlim_cur = stack.rlim_max = RLIM_INFINITY;
    if (setrlimit(RLIMIT_STACK, &stack) != 0 && getrlimit(RLIMIT_STACK, &stack) == 0) {
        stack.rlim_cur = stack.rlim_max;
        setrlimit(RLIMIT_STACK, &stack);
    }
    if (l.outputBytes > 0) // one byte more tells that the cap was passed
        setLimit(RLIMIT_FSIZE, l.outputBytes + 1);
    if (l.seconds > 0) // per process; the whole tree's is summed after
        setLimit(RLIMIT_CPU, static_cast<std::uint64_t>(std::ceil(l.seconds)) + 1);
    const std::uint64_t reset = c.reset != nullptr ? *c.reset : signalsToReset();
    for (int s = 1; s < NSIG && s <= 64; ++s)
        if ((reset >> (s - 1) & 1) != 0)
            signal(s, SIG_DFL);
    // Past the cap a write fails instead of killing the run: a flood of debug
    // lines on standard error only loses them, and one on standard output is
    // seen by whoever waits for the run, which ends it.
    if (l.outputBytes > 0)
        signal(SIGXFSZ, SIG_IGN);
    dup2(c.in, 0);
    dup2(c.out, 1);
    dup2(c.err, 2);
    if (c.channel >= 0)
        dup2(c.channel, channelFd);
    for (std::size_t i = 0; i < c.keptCount; ++i)
        fcntl(c.kept[i], F_SETFD, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if ((c.prepare == nullptr || c.prepare(c.prepareWith)) &&
        (c.folder == nullptr || chdir(c.folder) == 0))
        execvp(c.argv[0], c.argv);
    *c.startError = errno;
    _exit(127);
}

namespace {

// Held shared while a child is started, whole while a program file is
// open for writing: a child copies every descriptor open at its start.
std::shared_mutex starting;

} // namespace

pid_t startChild(const Child &c)
{
    const std::shared_lock<std::shared_mutex> held(starting);
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    // Waiting on the child until it execs is the point: no copy of this process.
    const pid_t pid = vfork(); // NOLINT(clang-analyzer-security.insecureAPI.vfork)
    if (pid == 0)
        becomeRun(c); // NOLINT(clang-analyzer-unix.Vfork): only system calls in it
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = forkError;
    return pid;
}

std::string readBack(int fd, const Limits &limits)
{
    // Read through the descriptor it wrote to: whatever became of the file's
    // name, this is the file it wrote.
    // Into the string itself, sized once: an output may be megabytes.
    std::string s;
    const std::uint64_t most = limits.outputBytes > 0 ? limits.outputBytes : UINT64_MAX;
    struct stat st {};
    const std::uint64_t size =
        fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    constexpr std::size_t chunk = 65536;
    std::size_t used = 0;
    s.resize(static_cast<std::size_t>(std::min(size, most)) + chunk);
    for (ssize_t got; used < most &&
                      (got = pread(fd, &s[used], s.size() - used, static_cast<off_t>(used))) > 0;) {
        used += static_cast<std::size_t>(got);
        if (s.size() - used < chunk)
            s.resize(s.size() * 2);
    }
    s.resize(static_cast<std::size_t>(std::min<std::uint64_t>(used, most)));
    return s;
}

void classify(Outcome &o, int status, double cpu, bool timedOut, bool overflow,
              std::uint64_t written, const Limits &l)
{
    o.cpuSeconds = cpu;
    const Past past = pastLimits(l, overflow, written,
                                 timedOut || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU),
                                 o.seconds, cpu);
    if (past == Past::Output) {
        o.kind = Outcome::OutputLimit;
    } else if (past == Past::Time) {
        o.kind = Outcome::TimedOut;
    } else if (WIFSIGNALED(status)) {
        o.kind = Outcome::Killed;
        o.code = WTERMSIG(status);
        o.detail = signalName(o.code);
    } else {
        o.kind = Outcome::Exited;
        o.code = WEXITSTATUS(status);
    }
}

namespace {

void keepLog(std::string &log, const char *chunk, ssize_t got, std::size_t most)
{
    if (got > 0 && log.size() < most)
        log.append(chunk, std::min(static_cast<std::size_t>(got), most - log.size()));
}

} // namespace

Waited waitFor(pid_t pid, const Run &r, Streams &s, Clock::time_point begun)
{
    // Waits without reaping, so that the session stays the child's own until
    // everything in it has been killed.
    Waited w;
    const int pidfd = openPidfd(pid);
    char chunk[4096];
    for (;;) {
        siginfo_t info{};
        info.si_pid = 0;
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            break;
        double left = 1e9;
        if (r.limits.seconds > 0) {
            left = r.limits.seconds - secondsSince(begun);
            if (left <= 0) {
                w.timedOut = true;
                break;
            }
        }
        pollfd fds[2];
        nfds_t n = 0;
        if (pidfd >= 0)
            fds[n++] = {pidfd, POLLIN, 0};
        if (s.logRead >= 0)
            fds[n++] = {s.logRead, POLLIN, 0};
        // Without a pidfd the child is looked at every few milliseconds; with
        // an output cap its output is, every few dozen.
        const double slice = pidfd < 0                  ? std::min(left, 0.005)
                             : r.limits.outputBytes > 0 ? std::min(left, outputLook)
                                                        : left;
        poll(fds, n, static_cast<int>(std::ceil(std::min(slice, 3600.0) * 1000)));
        if (s.logRead >= 0) {
            ssize_t got;
            while ((got = read(s.logRead, chunk, sizeof chunk)) > 0)
                keepLog(w.log, chunk, got, r.logBytes);
            if (got == 0)
                closeFd(s.logRead);
        }
        if (r.limits.outputBytes > 0 && fileSize(s.out) > r.limits.outputBytes) {
            w.overflow = true;
            break;
        }
    }
    kill(-pid, SIGKILL); // whatever it started and left running
    if (pidfd >= 0)
        close(pidfd);
    if (s.logRead >= 0) { // what it wrote last; nothing holds the pipe open now
        fcntl(s.logRead, F_SETFL, 0);
        for (ssize_t got; (got = read(s.logRead, chunk, sizeof chunk)) > 0;)
            keepLog(w.log, chunk, got, r.logBytes);
    }
    while (wait4(pid, &w.status, 0, &w.usage) < 0 && errno == EINTR) {
    }
    w.overflow = pastLimits(r.limits, w.overflow, fileSize(s.out), false, 0, 0) == Past::Output;
    return w;
}

std::vector<char *> argvOf(std::vector<std::string> &words)
{
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    return argv;
}

Child childOf(const Limits &limits, int in, int out, int err, const std::vector<char *> &argv,
              volatile int *startError)
{
    Child c;
    c.limits = &limits;
    c.in = in;
    c.out = out;
    c.err = err;
    c.argv = argv.data();
    c.startError = startError;
    return c;
}

bool runChild(const Child &c, const Run &r, Streams &s, Clock::time_point begun, Waited &w,
              int parentEnd)
{
    const pid_t pid = startChild(c);
    const int startErrno = errno;
    if (parentEnd >= 0)
        close(parentEnd);
    if (pid < 0) {
        errno = startErrno;
        return false;
    }
    enter(pid);
    s.closeChildEnds();
    w = waitFor(pid, r, s, begun);
    leave(pid);
    return true;
}

namespace {

Outcome runPlain(const Run &r)
{
    Outcome o;
    Streams s;
    if (!openStreams(r, false, s, o.detail))
        return o;
    std::vector<std::string> words = r.command;
    const std::vector<char *> argv = argvOf(words);
    volatile int startError = 0;
    Child c = childOf(r.limits, s.in, s.out, s.err, argv, &startError);
    c.folder = r.folder.empty() ? nullptr : r.folder.c_str();
    const Clock::time_point begun = Clock::now();
    Waited w;
    if (!runChild(c, r, s, begun, w)) {
        o.detail = std::string("nem indítható: ") + std::strerror(errno);
        return o;
    }
    o.seconds = secondsSince(begun);
    o.log = w.log;
    if (r.readBack)
        o.output = readBack(s.out, r.limits);
    if (startError != 0) {
        o.detail = r.command[0] + ": " + std::strerror(startError);
        return o;
    }
    classify(o, w.status, static_cast<double>(micros(w.usage)) / 1e6, w.timedOut, w.overflow, 0,
             r.limits);
    return o;
}

} // namespace

// --- Removing what runs left ------------------------------------------------

namespace {

// Empties the folder open as dir of everything but subfolders; the first
// subfolder's name, empty when there is none.
std::string clearFiles(int dir)
{
    const int listed = dup(dir);
    DIR *d = listed >= 0 ? fdopendir(listed) : nullptr;
    if (d == nullptr) {
        if (listed >= 0)
            close(listed);
        return "";
    }
    std::string sub;
    while (const dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            if (sub.empty())
                sub = name;
        } else {
            unlinkat(dir, name.c_str(), 0);
        }
    }
    closedir(d);
    return sub;
}

} // namespace

void removeTree(const std::string &path)
{
    // One folder open at a time, each entered relative to its parent: a chain
    // deeper than PATH_MAX goes as a flat one does, and a mode a run took away
    // is given back on the way in.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());
        return;
    }
    chmod(path.c_str(), 0700);
    int dir = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    std::vector<std::string> down; // the names from path to dir
    while (dir >= 0) {
        const std::string sub = clearFiles(dir);
        if (!sub.empty()) {
            fchmodat(dir, sub.c_str(), 0700, 0);
            const int next =
                openat(dir, sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next >= 0) {
                close(dir);
                dir = next;
                down.push_back(sub);
                continue;
            }
            // Neither entered nor removed: leave it rather than loop on it.
            unlinkat(dir, sub.c_str(), AT_REMOVEDIR);
            if (faccessat(dir, sub.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0)
                break;
            continue;
        }
        if (down.empty())
            break;
        const int up = openat(dir, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(dir);
        dir = up;
        if (dir >= 0)
            unlinkat(dir, down.back().c_str(), AT_REMOVEDIR);
        down.pop_back();
    }
    if (dir >= 0)
        close(dir);
    rmdir(path.c_str());
}

} // namespace posix

using namespace posix;

Outcome run(const Run &r)
{
    if (r.command.empty()) {
        Outcome o;
        o.detail = "nincs megadva program";
        return o;
    }
    return r.sandboxed && sandboxProblem().empty() ? sandbox::runAlone(r) : runPlain(r);
}

std::string killedText(const Outcome &o)
{
    if (o.pastMemory)
        return o.detail;
    std::string text = "leállította a " + o.detail + " jelzés (" + std::to_string(o.code) + ")";
    switch (o.code) {
    case SIGSEGV:
    case SIGBUS:
        return "a program összeomlott: " + text +
               ", érvénytelen memóriahozzáférés (például túlindexelés)";
    case SIGFPE:
        return "a program összeomlott: " + text + ", például egész osztás nullával";
    case SIGABRT:
        return "a program összeomlott: " + text +
               ", abort()-hívás (például egy el nem kapott kivétel)";
    case SIGSYS:
        return text + ": a homokozó által tiltott rendszerhívást használt (például kulcstartót, "
                      "io_uring-ot, ptrace-t, csatolást vagy új névteret)";
    default:
        return text;
    }
}

namespace {

std::once_flag probed;
std::string problem;

} // namespace

std::string sandboxProblem()
{
    std::call_once(probed, [] { problem = sandbox::probe(); });
    return problem;
}

std::string shellQuoted(const std::string &a)
{
    if (!a.empty() && a.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_-+=./:,@%") == std::string::npos)
        return a;
    const bool control = std::any_of(a.begin(), a.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (!control) {
        std::string q = "'";
        for (char c : a)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }
    // bash's and zsh's $'...', where a control character is an escape: the
    // line stays one line, and pasted it names the same file.
    std::string q = "$'";
    for (char c : a) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\'' || c == '\\') {
            q += '\\';
            q += c;
        } else if (c == '\n') {
            q += "\\n";
        } else if (u < 0x20 || u == 0x7f) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", u);
            q += esc;
        } else {
            q += c;
        }
    }
    return q + "'";
}

unsigned cores()
{
#ifdef __linux__
    // The processors this process may run on, as Slurm and containers set
    // them, not the machine's.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

void spread(std::size_t count, unsigned jobs, const std::function<void(std::size_t)> &work)
{
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i; (i = next++) < count;)
            work(i);
    };
    const std::size_t threads = jobs < 1 ? 1 : jobs < count ? jobs : count;
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread &t : pool)
        t.join();
}

void beside(const std::function<void()> &aside, const std::function<void()> &here)
{
    std::exception_ptr asideThrew, hereThrew;
    const auto guarded = [](const std::function<void()> &work, std::exception_ptr &threw) {
        try {
            work();
        } catch (...) {
            threw = std::current_exception();
        }
    };
    std::thread other;
    try {
        other = std::thread(guarded, std::cref(aside), std::ref(asideThrew));
    } catch (const std::system_error &) { // no thread to be had: one after the other
        guarded(aside, asideThrew);
    }
    guarded(here, hereThrew);
    if (other.joinable())
        other.join();
    if (hereThrew)
        std::rethrow_exception(hereThrew);
    if (asideThrew)
        std::rethrow_exception(asideThrew);
}

struct Ticker::Thread {
    std::mutex m;
    std::condition_variable woken;
    bool stopped = false;
    std::thread runs;
};

Ticker::Ticker(std::function<void()> tick, unsigned milliseconds) : thread(new Thread)
{
    Thread &t = *thread;
    t.runs = std::thread([&t, tick = std::move(tick), milliseconds] {
        std::unique_lock<std::mutex> lock(t.m);
        while (!t.woken.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [&t] { return t.stopped; }))
            tick();
    });
}

Ticker::~Ticker()
{
    stop();
}

void Ticker::stop()
{
    {
        const std::lock_guard<std::mutex> lock(thread->m);
        thread->stopped = true;
    }
    thread->woken.notify_all();
    if (thread->runs.joinable())
        thread->runs.join();
}

namespace {

void stopEverything()
{
    std::set<std::string> folders;
    {
        std::lock_guard<std::mutex> hold(registryLock);
        stopping = true;
        for (pid_t pid : running)
            kill(-pid, SIGKILL);
        folders = scratch;
    }
    // Their processes take a moment to go after SIGKILL.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const std::string &folder : folders)
        removeTree(folder);
}

sigset_t stopSignals()
{
    sigset_t s;
    sigemptyset(&s);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&s, sig);
    return s;
}

} // namespace

void closeInherited()
{
    // Whatever the shell or a parent left open (a file opened with 9>>, a
    // folder) would reach every compiler and run started from here.
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 3U, ~0U, 0U) == 0)
        return;
#endif
    const long most = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (most > 0 ? most : 1024); ++fd)
        close(static_cast<int>(fd));
}

Session::Session()
{
    // The stop signals are taken by one thread, the others never see them:
    // it ends every run, removes the scratch folders, and ends the checker
    // as the signal would have.
    const sigset_t stop = stopSignals();
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    signal(SIGPIPE, SIG_IGN);
    std::thread([stop] {
        int sig = 0;
        while (sigwait(&stop, &sig) != 0) {
        }
        stopEverything();
        signal(sig, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
        raise(sig);
        _exit(128 + sig);
    }).detach();
}

Session::~Session() = default;

void keepTidy(const std::string &folder)
{
    std::lock_guard<std::mutex> hold(registryLock);
    scratch.insert(folder);
}

void removeScratch(const std::string &folder)
{
    {
        std::lock_guard<std::mutex> hold(registryLock);
        scratch.erase(folder);
    }
    removeTree(folder);
}

std::vector<std::string> arguments(int argc, char **argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool isProgram(const std::string &path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0)
        return false;
    char head[4] = {};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd >= 0 ? read(fd, head, sizeof head) : -1;
    if (fd >= 0)
        close(fd);
    return (got >= 4 && std::memcmp(head,
                                    "\x7f"
                                    "ELF",
                                    4) == 0) ||
           (got >= 2 && head[0] == '#' && head[1] == '!');
}

void makePrivate(const std::string &folder)
{
    chmod(folder.c_str(), 0700);
}

bool errorsOnTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

bool runsMayRead(const std::vector<std::string> &paths)
{
    if (geteuid() != 0) // a plain user's sandbox runs as that user
        return true;
    return std::all_of(paths.begin(), paths.end(), [](const std::string &p) {
        struct stat st {};
        return stat(p.c_str(), &st) == 0 && (st.st_mode & S_IROTH) != 0 &&
               (st.st_mode & S_IXOTH) != 0;
    });
}

std::string notPrivate(const std::string &folder)
{
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0)
        return std::string("nem érem el: ") + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return "nem mappa";
    if (st.st_uid != geteuid())
        return "más felhasználóé";
    if ((st.st_mode & 022) != 0)
        return "mások is írhatnak bele";
    return "";
}

int holdFolder(const std::string &lockFile)
{
    const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void releaseFolder(int held)
{
    if (held >= 0)
        close(held);
}

bool abandoned(const std::string &folder, const std::string &lockFile)
{
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    const int fd = open(lockFile.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) // a grader that has only just made it, or one from before the lock
        return errno == ENOENT && st.st_mtime + 600 < time(nullptr);
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

void writeProgram(const std::string &path, const std::string &bytes)
{
    const std::unique_lock<std::shared_mutex> held(starting);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    bool written = fd >= 0;
    for (std::size_t at = 0; written && at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        written = n > 0;
        at += written ? static_cast<std::size_t>(n) : 0;
    }
    if (fd >= 0 && close(fd) != 0)
        written = false;
    if (!written)
        throw Failure("nem írható: " + path);
}

} // namespace check

#endif
