// Linux, macOS and the other POSIX systems. A run is started with vfork, so
// that nothing of this process is copied, in a session of its own without a
// terminal; it is waited for through a pidfd (a short poll where there is
// none), and its session is killed after it. Where bubblewrap works, a
// sandboxed run is a sandbox of its own: new namespaces, the system's folders
// read only and nothing of the user's, and this program inside it as a small
// helper that sets the process limit, runs the command and reports how it ended.

#ifndef _WIN32 // CMake builds only one side; a plain `c++ check/*.cpp` gets the same

#include "platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The box runs only where bubblewrap does (Linux); elsewhere these flags
// need only compile.
#ifndef SOCK_CLOEXEC
#define SOCK_CLOEXEC 0
#endif
#ifndef MSG_CMSG_CLOEXEC
#define MSG_CMSG_CLOEXEC 0
#endif
#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace check {

const char *const nullDevice = "/dev/null";
const char *const executableSuffix = "";

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// When the checker runs as root, each sandbox runs as a user of its own,
// unused elsewhere, so that the process limit holds there too and one run's
// fork loop cannot use up another's.
const uid_t firstUid = 2000000000;

// --- What is running, and what to tidy if the checker is stopped ---------

std::mutex registryLock;
std::set<pid_t> running;       // sessions of runs still going
std::set<std::string> scratch; // folders to remove
bool stopping = false;
std::set<uid_t> usersInUse;

uid_t takeUser()
{
    std::lock_guard<std::mutex> hold(registryLock);
    uid_t uid = firstUid;
    while (usersInUse.count(uid) != 0)
        ++uid;
    usersInUse.insert(uid);
    return uid;
}

void giveBack(uid_t uid)
{
    std::lock_guard<std::mutex> hold(registryLock);
    usersInUse.erase(uid);
}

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
    switch (s) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGFPE:
        return "SIGFPE";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGKILL:
        return "SIGKILL";
    case SIGTERM:
        return "SIGTERM";
    case SIGPIPE:
        return "SIGPIPE";
    case SIGXCPU:
        return "SIGXCPU";
    case SIGXFSZ:
        return "SIGXFSZ";
    case SIGSYS:
        return "SIGSYS";
    default:
        return "?";
    }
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

// --- The sandbox ---------------------------------------------------------

std::string ownPath()
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::atomic<bool> sandboxOff{false};

// bubblewrap's arguments around the helper, for runs in `folder` that see
// `visible` besides; `helperWords` follow the helper's path.
std::vector<std::string> sandboxWords(const std::string &folder,
                                      const std::vector<std::string> &visible,
                                      const std::string &helper,
                                      const std::vector<std::string> &helperWords)
{
    std::vector<std::string> w = {"bwrap", "--die-with-parent", "--new-session"};
    if (geteuid() == 0) {
        // Root needs no user namespace for the mounts; the helper leaves root
        // for `user` before it starts the command.
        for (const char *u :
             {"--unshare-ipc", "--unshare-pid", "--unshare-net", "--unshare-uts",
              "--unshare-cgroup-try", "--cap-add", "CAP_SETUID", "--cap-add", "CAP_SETGID"})
            w.emplace_back(u);
    } else {
        for (const char *u : {"--unshare-all", "--unshare-user", "--disable-userns"})
            w.emplace_back(u);
    }
    for (const char *dir :
         {"/usr", "/etc", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        struct stat st {};
        if (lstat(dir, &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            char target[256] = {};
            const ssize_t n = readlink(dir, target, sizeof target - 1);
            if (n > 0)
                w.insert(w.end(), {"--symlink", std::string(target, static_cast<size_t>(n)), dir});
        } else if (S_ISDIR(st.st_mode)) {
            w.insert(w.end(), {"--ro-bind", dir, dir});
        }
    }
    w.insert(w.end(), {"--proc", "/proc", "--dev", "/dev", "--perms", "1777", "--tmpfs", "/tmp"});
    // The folders on the way to what it sees, open to pass through (bubblewrap
    // makes them 0700, which another user cannot pass).
    std::vector<std::string> bound = visible;
    bound.push_back(helper);
    if (!folder.empty())
        bound.push_back(folder);
    std::set<std::string> ways;
    for (const std::string &b : bound)
        for (std::filesystem::path p = std::filesystem::path(b).parent_path();
             p.has_relative_path(); p = p.parent_path())
            ways.insert(p.string());
    for (const char *dir : {"/tmp", "/usr", "/etc", "/proc", "/dev"})
        ways.erase(dir);
    for (const std::string &way : ways) // in order of name, so each after its parent
        w.insert(w.end(), {"--perms", "0755", "--dir", way});
    for (const std::string &v : visible)
        w.insert(w.end(), {"--ro-bind", v, v});
    w.insert(w.end(), {"--ro-bind", helper, helper});
    if (!folder.empty())
        w.insert(w.end(), {"--bind", folder, folder, "--chdir", folder});
    w.insert(w.end(), {"--clearenv", "--setenv", "PATH", "/usr/local/bin:/usr/bin:/bin", "--setenv",
                       "HOME", "/tmp", "--setenv", "LC_ALL", "C"});
    w.push_back(helper);
    w.insert(w.end(), helperWords.begin(), helperWords.end());
    return w;
}

// How a sandboxed command ended, as the helper reports it on descriptor 3.
struct Report {
    bool got = false;
    int status = 0;
    int startError = 0;
};

const int reportFd = 3;

Outcome start(const Run &r, bool sandbox);

std::string probeSandbox()
{
    if (sandboxOff)
        return "a homokozó ki van kapcsolva (--no-sandbox)";
    const std::string helper = ownPath();
    if (helper.empty())
        return "a saját programfájlja nem található (/proc/self/exe)";
    Run probe;
    probe.command = {"true"};
    probe.input = nullDevice;
    probe.output = nullDevice;
    probe.limits.seconds = 10;
    const Outcome o = start(probe, true);
    if (o.kind == Outcome::Exited && o.code == 0)
        return "";
    if (o.kind == Outcome::NotStarted && o.detail.find("bwrap") != std::string::npos)
        return "nincs bubblewrap (bwrap; Debianon: apt-get install bubblewrap)";
    return "a bubblewrap itt nem indul (" + describe(o) +
           "); lehet, hogy a felhasználói névterek ki vannak kapcsolva";
}

std::once_flag probed;
std::string problem;

// --- One run -------------------------------------------------------------

struct Files {
    int in = -1, out = -1, err = -1, logRead = -1, logWrite = -1, reportRead = -1, reportWrite = -1;
    ~Files()
    {
        for (int fd : {in, out, err, logRead, logWrite, reportRead, reportWrite})
            if (fd >= 0)
                close(fd);
    }
};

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

int openWrite(const std::string &path)
{
    // A path that someone replaced with a link is not followed.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// What the child of vfork needs, made before it.
struct Child {
    const Limits *limits;
    bool sandbox;
    int in, out, err, report;
    const char *folder;
    char *const *argv;
    volatile int *startError;
};

[[noreturn]] void becomeRun(const Child &c)
{
    const Limits &l = *c.limits;
    setsid();
    if (l.memoryBytes > 0)
        setLimit(RLIMIT_AS, l.memoryBytes);
    if (l.outputBytes > 0) // one byte more tells that the cap was passed
        setLimit(RLIMIT_FSIZE, l.outputBytes + 1);
    if (l.seconds > 0) // per process; the whole tree's is summed after
        setLimit(RLIMIT_CPU, static_cast<std::uint64_t>(std::ceil(l.seconds)) + 1);
    for (int s = 1; s < NSIG; ++s)
        signal(s, SIG_DFL);
    dup2(c.in, 0);
    dup2(c.out, 1);
    dup2(c.err, 2);
    if (c.sandbox)
        dup2(c.report, reportFd);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (c.folder == nullptr || chdir(c.folder) == 0)
        execvp(c.argv[0], c.argv);
    *c.startError = errno;
    _exit(127);
}

// What a run wrote, read through the descriptor it wrote to: whatever became
// of the file's name, this is the file it wrote.
std::string readBack(int fd, const Limits &limits)
{
    std::string s;
    const std::uint64_t most = limits.outputBytes > 0 ? limits.outputBytes : UINT64_MAX;
    char chunk[65536];
    off_t at = 0;
    for (ssize_t got; s.size() < most && (got = pread(fd, chunk, sizeof chunk, at)) > 0; at += got)
        s.append(chunk, static_cast<std::size_t>(std::min<std::uint64_t>(
                            static_cast<std::uint64_t>(got), most - s.size())));
    return s;
}

// The kind of outcome, from how the command ended.
void classify(Outcome &o, int status, double cpu, bool timedOut, bool overflow, const Limits &l)
{
    if (overflow) {
        o.kind = Outcome::OutputLimit;
    } else if (timedOut || (l.seconds > 0 && cpu > l.seconds) ||
               (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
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

int openOutput(const Run &r)
{
    if (r.output == nullDevice)
        return open(nullDevice, O_WRONLY | O_CLOEXEC);
    if (r.readBack)
        return open(r.output.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    return openWrite(r.output);
}

Outcome start(const Run &r, bool sandbox)
{
    Outcome o;
    Files f;
    f.in = open(r.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (!r.output.empty()) {
        f.out = openOutput(r);
    } else if (makePipe(f.logRead, f.logWrite)) {
        f.out = f.logWrite;
        f.logWrite = -1;
        fcntl(f.logRead, F_SETFL, O_NONBLOCK);
    }
    f.err = r.output.empty() || r.errors == r.output ? fcntl(f.out, F_DUPFD_CLOEXEC, 0)
            : r.errors.empty()                       ? open(nullDevice, O_WRONLY | O_CLOEXEC)
                                                     : openWrite(r.errors);
    if (f.in < 0 || f.out < 0 || f.err < 0 || (sandbox && !makePipe(f.reportRead, f.reportWrite))) {
        o.detail = std::string("a fájljai nem nyithatók meg: ") + std::strerror(errno);
        return o;
    }

    std::vector<std::string> words = r.command;
    struct User {
        uid_t uid = 0;
        ~User()
        {
            if (uid != 0)
                giveBack(uid);
        }
    } user;
    if (sandbox) {
        if (geteuid() == 0)
            user.uid = takeUser();
        std::vector<std::string> helperWords = {
            "--sandboxed-run", std::to_string(r.limits.processes), std::to_string(user.uid), "--"};
        helperWords.insert(helperWords.end(), r.command.begin(), r.command.end());
        words = sandboxWords(r.folder, r.visible, ownPath(), helperWords);
        if (user.uid != 0 && !r.folder.empty() &&
            chown(r.folder.c_str(), user.uid, user.uid) != 0) {
            o.detail = std::string("a munkamappa nem adható át: ") + std::strerror(errno);
            return o;
        }
    }
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    // vfork shares this memory with the child until it execs: only plain
    // system calls there, and the error left in a variable of the parent's.
    volatile int startError = 0;
    const Child child{&r.limits,
                      sandbox,
                      f.in,
                      f.out,
                      f.err,
                      f.reportWrite,
                      sandbox || r.folder.empty() ? nullptr : r.folder.c_str(),
                      argv.data(),
                      &startError};
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const Clock::time_point begun = Clock::now();
    // Waiting on the child until it execs is the point: no copy of this process.
    const pid_t pid = vfork(); // NOLINT(clang-analyzer-security.insecureAPI.vfork)
    if (pid == 0)
        becomeRun(child); // NOLINT(clang-analyzer-unix.Vfork): only system calls in it
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (pid < 0) {
        o.detail = std::string("nem indítható: ") + std::strerror(forkError);
        return o;
    }
    enter(pid);
    // Only the child writes to these; a pipe ends when no one holds them.
    for (int *fd : {&f.reportWrite, &f.err, f.logRead >= 0 ? &f.out : &f.reportWrite})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }

    // Waits without reaping, so that the session stays the child's own until
    // everything in it has been killed.
    const int pidfd = openPidfd(pid);
    bool timedOut = false, overflow = false;
    std::string log;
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
                timedOut = true;
                break;
            }
        }
        pollfd fds[2];
        nfds_t n = 0;
        if (pidfd >= 0)
            fds[n++] = {pidfd, POLLIN, 0};
        if (f.logRead >= 0)
            fds[n++] = {f.logRead, POLLIN, 0};
        // Without a pidfd the child is looked at every few milliseconds.
        const double slice = pidfd >= 0 ? left : std::min(left, 0.005);
        poll(fds, n, static_cast<int>(std::ceil(std::min(slice, 3600.0) * 1000)));
        if (f.logRead >= 0) {
            char chunk[4096];
            ssize_t got;
            while ((got = read(f.logRead, chunk, sizeof chunk)) > 0)
                if (log.size() < r.logBytes)
                    log.append(chunk,
                               std::min(static_cast<std::size_t>(got), r.logBytes - log.size()));
            if (got == 0) {
                close(f.logRead);
                f.logRead = -1;
            }
        }
        if (r.limits.outputBytes > 0 && fileSize(f.out) > r.limits.outputBytes) {
            overflow = true;
            break;
        }
    }
    kill(-pid, SIGKILL); // whatever it started and left running
    if (pidfd >= 0)
        close(pidfd);
    if (f.logRead >= 0) { // what it wrote last; nothing holds the pipe open now
        fcntl(f.logRead, F_SETFL, 0);
        char chunk[4096];
        for (ssize_t got; (got = read(f.logRead, chunk, sizeof chunk)) > 0;)
            if (log.size() < r.logBytes)
                log.append(chunk, std::min(static_cast<std::size_t>(got), r.logBytes - log.size()));
    }
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    leave(pid);
    o.seconds = secondsSince(begun);
    o.log = log;
    if (r.readBack && f.out >= 0)
        o.output = readBack(f.out, r.limits);
    double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;

    Report report;
    if (f.reportRead >= 0) {
        char text[128] = {};
        const ssize_t got = read(f.reportRead, text, sizeof text - 1);
        long long micros = 0;
        report.got = got > 0 && std::sscanf(text, "%d %d %lld", &report.status, &report.startError,
                                            &micros) == 3;
        if (report.got) {
            status = report.status;
            cpu = static_cast<double>(micros) / 1e6;
        }
    }

    if (startError != 0 || (report.got && report.startError != 0)) {
        o.kind = Outcome::NotStarted;
        const int e = startError != 0 ? startError : report.startError;
        o.detail = (startError != 0 ? words[0] : r.command[0]) + ": " + std::strerror(e);
    } else if (sandbox && !report.got && !timedOut && !overflow) {
        o.kind = Outcome::NotStarted;
        o.detail =
            "a homokozó nem indult el (bwrap " +
            std::string(WIFEXITED(status) ? "kilépési kód " + std::to_string(WEXITSTATUS(status))
                                          : "jelzés") +
            ")";
    } else {
        classify(o, status, cpu, timedOut,
                 overflow || (r.limits.outputBytes > 0 && fileSize(f.out) > r.limits.outputBytes),
                 r.limits);
    }
    return o;
}

// --- Stopping --------------------------------------------------------------

void removeTree(const std::string &path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (!ec)
        return;
    // A run may have left a folder it took its own rights away from.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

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

// --- The helper inside the sandbox ----------------------------------------

int serveBox(int argc, char **argv);

int runInsideSandbox(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--sandboxed-box") == 0)
        return serveBox(argc, argv);
    if (argc < 6 || std::strcmp(argv[1], "--sandboxed-run") != 0 || std::strcmp(argv[4], "--") != 0)
        return -1;
    const long processes = std::atol(argv[2]);
    const auto user = static_cast<uid_t>(std::strtoul(argv[3], nullptr, 10));
    int startError = 0;
    if (user != 0) {
        const pid_t parent = getppid();
        if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)
            startError = errno;
#ifdef __linux__
        // The new user loses bubblewrap's "die with the parent"; ask again,
        // and end if the parent is already gone.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
#endif
    }
    if (processes > 0)
        setLimit(RLIMIT_NPROC, static_cast<std::uint64_t>(processes));
    int status = 0;
    if (startError == 0) {
        int ready[2];
        if (pipe(ready) != 0)
            return 127;
        fcntl(ready[1], F_SETFD, FD_CLOEXEC);
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            close(reportFd);
            execvp(argv[5], argv + 5);
            const int e = errno;
            ssize_t ignored = write(ready[1], &e, sizeof e);
            (void)ignored;
            _exit(127);
        }
        close(ready[1]);
        if (child < 0) {
            startError = errno;
        } else {
            int e = 0;
            if (read(ready[0], &e, sizeof e) == static_cast<ssize_t>(sizeof e))
                startError = e;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
        close(ready[0]);
    }
    // Whatever else of this user runs in the namespace ends here; the time of
    // what it waited for is counted.
    kill(-1, SIGKILL);
    while (wait(nullptr) > 0 || errno == EINTR) {
    }
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    const long long micros = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                             usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    const std::string text = std::to_string(status) + " " + std::to_string(startError) + " " +
                             std::to_string(micros) + "\n";
    ssize_t ignored = write(reportFd, text.data(), text.size());
    (void)ignored;
    return 0;
}

// --- A box: one sandbox for many runs ---------------------------------------

namespace {

// A request names the limits and the command, its descriptors come along;
// a reply says how it ended. Each is one message on a socket of packets.
struct Request {
    double seconds = 0;
    std::uint64_t memoryBytes = 0, outputBytes = 0;
    std::vector<std::string> command;
};

std::string encode(const Request &q)
{
    std::string s = std::to_string(q.seconds) + " " + std::to_string(q.memoryBytes) + " " +
                    std::to_string(q.outputBytes);
    for (const std::string &w : q.command)
        s += '\0' + w;
    return s;
}

bool decode(const std::string &s, Request &q)
{
    std::size_t at = s.find('\0');
    if (at == std::string::npos ||
        std::sscanf(s.substr(0, at).c_str(), "%lf %llu %llu", &q.seconds,
                    reinterpret_cast<unsigned long long *>(&q.memoryBytes),
                    reinterpret_cast<unsigned long long *>(&q.outputBytes)) != 3)
        return false;
    while (at != std::string::npos) {
        const std::size_t next = s.find('\0', at + 1);
        q.command.push_back(s.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }
    return !q.command.empty();
}

bool sendWith(int sock, const std::string &text, const int *fds, int count)
{
    iovec io{const_cast<char *>(text.data()), text.size()};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
    if (count > 0) {
        m.msg_control = control;
        m.msg_controllen = CMSG_SPACE(static_cast<unsigned>(count) * sizeof(int));
        cmsghdr *c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(static_cast<unsigned>(count) * sizeof(int));
        std::memcpy(CMSG_DATA(c), fds, static_cast<std::size_t>(count) * sizeof(int));
    }
    return sendmsg(sock, &m, MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// One message, with up to three descriptors; false at the end.
bool receive(int sock, std::string &text, int *fds, int &count)
{
    std::vector<char> buffer(std::size_t{1} << 16);
    iovec io{buffer.data(), buffer.size()};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    ssize_t got;
    while ((got = recvmsg(sock, &m, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (got <= 0)
        return false;
    text.assign(buffer.data(), static_cast<std::size_t>(got));
    count = 0;
    for (cmsghdr *c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            count = static_cast<int>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
            std::memcpy(fds, CMSG_DATA(c), static_cast<std::size_t>(count) * sizeof(int));
        }
    return true;
}

long long micros(const rusage &u)
{
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000LL + u.ru_utime.tv_usec +
           u.ru_stime.tv_usec;
}

// In the box: one request run to its end, and everything it started ended.
std::string serve(const Request &q, const int *fds)
{
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    std::vector<std::string> words = q.command;
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    Limits limits;
    limits.seconds = q.seconds;
    limits.memoryBytes = q.memoryBytes;
    limits.outputBytes = q.outputBytes;
    // The grader's channel is close-on-exec here: the command never has it.
    volatile int failed = 0;
    const Child run{&limits, false, fds[0], fds[1], fds[2], -1, nullptr, argv.data(), &failed};
    const Clock::time_point begun = Clock::now();
    const pid_t child = vfork(); // NOLINT(clang-analyzer-security.insecureAPI.vfork)
    if (child == 0)
        becomeRun(run); // NOLINT(clang-analyzer-unix.Vfork): only system calls in it
    int startError = child < 0 ? errno : failed;
    int status = 0;
    bool timedOut = false;
    if (child > 0) {
        const int pidfd = openPidfd(child);
        pollfd p{pidfd, POLLIN, 0};
        const int wait = q.seconds > 0 ? static_cast<int>(std::ceil(q.seconds * 1000)) : -1;
        if (pidfd >= 0) {
            int events = 0;
            while ((events = poll(&p, 1, wait)) < 0 && errno == EINTR) {
            }
            timedOut = events == 0;
            close(pidfd);
        } else { // no pidfd: looked at every few milliseconds
            siginfo_t info{};
            while (!timedOut && !(waitid(P_PID, static_cast<id_t>(child), &info,
                                         WEXITED | WNOHANG | WNOWAIT) == 0 &&
                                  info.si_pid == child)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                timedOut = q.seconds > 0 && secondsSince(begun) > q.seconds;
            }
        }
        if (timedOut)
            kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Everything else of this user in the box, however it detached, is this
    // process's to end and to reap.
    kill(-1, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    // Nor is anything it left in the box's own /tmp there for the next run.
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator("/tmp", ec))
        std::filesystem::remove_all(e.path(), ec);
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    return std::to_string(status) + " " + std::to_string(startError) + " " +
           std::to_string(micros(after) - micros(before)) + " " + (timedOut ? "1" : "0") + " " +
           std::to_string(static_cast<long long>(secondsSince(begun) * 1e6));
}

} // namespace

int serveBox(int argc, char **argv)
{
    if (argc < 4 || std::strcmp(argv[1], "--sandboxed-box") != 0)
        return -1;
    const long processes = std::atol(argv[2]);
    const auto user = static_cast<uid_t>(std::strtoul(argv[3], nullptr, 10));
    if (user != 0) {
        if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)
            return 127;
#ifdef __linux__
        prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    }
#ifdef __linux__
    prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
    fcntl(reportFd, F_SETFD, FD_CLOEXEC);
    if (processes > 0)
        setLimit(RLIMIT_NPROC, static_cast<std::uint64_t>(processes));
    std::string text;
    int fds[3];
    int count = 0;
    while (receive(reportFd, text, fds, count)) {
        Request q;
        const std::string reply =
            count == 3 && decode(text, q) ? serve(q, fds) : std::string("0 22 0 0 0");
        for (int i = 0; i < count; ++i)
            close(fds[i]);
        if (!sendWith(reportFd, reply, nullptr, 0))
            break;
    }
    return 0;
}

struct Box::Inside {
    pid_t pid = -1;
    int sock = -1;
    uid_t uid = 0;
    std::string folder;
    bool broken = false;
};

Box::Box(const std::string &folder, const std::vector<std::string> &visible, int processes)
    : inside(nullptr)
{
    if (!sandboxProblem().empty())
        return;
    auto *in = new Inside;
    in->folder = folder;
    if (geteuid() == 0) {
        in->uid = takeUser();
        if (chown(folder.c_str(), in->uid, in->uid) != 0)
            in->broken = true;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        in->broken = true;
    const int null = open(nullDevice, O_RDWR | O_CLOEXEC);
    std::vector<std::string> words =
        sandboxWords(folder, visible, ownPath(),
                     {"--sandboxed-box", std::to_string(processes), std::to_string(in->uid)});
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    if (!in->broken) {
        volatile int startError = 0;
        const Limits none;
        const Child child{&none,   true,    null,        null,       null,
                          pair[1], nullptr, argv.data(), &startError};
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        const pid_t pid = vfork(); // NOLINT(clang-analyzer-security.insecureAPI.vfork)
        if (pid == 0)
            becomeRun(child); // NOLINT(clang-analyzer-unix.Vfork): only system calls in it
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        in->pid = pid;
        in->broken = pid < 0 || startError != 0;
        if (pid > 0)
            enter(pid);
        close(pair[1]);
        in->sock = pair[0];
    }
    if (null >= 0)
        close(null);
    inside = in;
}

Box::~Box()
{
    if (inside == nullptr)
        return;
    if (inside->sock >= 0)
        close(inside->sock); // the helper ends when its socket does
    if (inside->pid > 0) {
        kill(-inside->pid, SIGKILL);
        while (waitpid(inside->pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        leave(inside->pid);
    }
    if (inside->uid != 0)
        giveBack(inside->uid);
    delete inside;
}

Outcome Box::run(const Run &r)
{
    if (inside == nullptr || !r.sandboxed || r.output.empty() || r.folder != inside->folder)
        return check::run(r);
    if (inside->broken)
        return check::run(r);
    Outcome o;
    Files f;
    f.in = open(r.input.c_str(), O_RDONLY | O_CLOEXEC);
    f.out = openOutput(r);
    f.err = r.errors == r.output ? fcntl(f.out, F_DUPFD_CLOEXEC, 0)
            : r.errors.empty()   ? open(nullDevice, O_WRONLY | O_CLOEXEC)
                                 : openWrite(r.errors);
    if (f.in < 0 || f.out < 0 || f.err < 0) {
        o.detail = std::string("a fájljai nem nyithatók meg: ") + std::strerror(errno);
        return o;
    }
    Request q;
    q.seconds = r.limits.seconds;
    q.memoryBytes = r.limits.memoryBytes;
    q.outputBytes = r.limits.outputBytes;
    q.command = r.command;
    const int fds[3] = {f.in, f.out, f.err};
    const Clock::time_point begun = Clock::now();
    std::string reply;
    int count = 0, none[3];
    bool answered = sendWith(inside->sock, encode(q), fds, 3);
    if (answered) {
        // The box keeps the time itself; this is in case the box is lost.
        pollfd p{inside->sock, POLLIN, 0};
        const int wait =
            r.limits.seconds > 0 ? static_cast<int>(r.limits.seconds * 1000) + 5000 : -1;
        int ready;
        while ((ready = poll(&p, 1, wait)) < 0 && errno == EINTR) {
        }
        answered = ready > 0 && receive(inside->sock, reply, none, count);
    }
    o.seconds = secondsSince(begun);
    int status = 0, startError = 0, timedOut = 0;
    long long cpu = 0, wall = 0;
    if (!answered || std::sscanf(reply.c_str(), "%d %d %lld %d %lld", &status, &startError, &cpu,
                                 &timedOut, &wall) != 5) {
        // The box is gone (a run may end its own helper): this run and the
        // ones after it go in sandboxes of their own.
        inside->broken = true;
        kill(-inside->pid, SIGKILL);
        return check::run(r);
    }
    o.seconds = static_cast<double>(wall) / 1e6;
    if (r.readBack)
        o.output = readBack(f.out, r.limits);
    if (startError != 0) {
        o.kind = Outcome::NotStarted;
        o.detail = r.command[0] + ": " + std::strerror(startError);
        return o;
    }
    classify(o, status, static_cast<double>(cpu) / 1e6, timedOut != 0,
             r.limits.outputBytes > 0 && fileSize(f.out) > r.limits.outputBytes, r.limits);
    return o;
}

Outcome run(const Run &r)
{
    if (r.command.empty()) {
        Outcome o;
        o.detail = "nincs megadva program";
        return o;
    }
    return start(r, r.sandboxed && sandboxProblem().empty());
}

std::string killedText(const Outcome &o)
{
    return "leállította a " + o.detail + " jelzés (" + std::to_string(o.code) + ")";
}

std::string sandboxProblem()
{
    std::call_once(probed, [] { problem = probeSandbox(); });
    return problem;
}

void turnSandboxOff()
{
    sandboxOff = true;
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
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

void forEach(std::size_t count, unsigned jobs, const std::function<void(std::size_t)> &work)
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

void makePrivate(const std::string &folder)
{
    chmod(folder.c_str(), 0700);
}

} // namespace check

#endif
