/*
 * Runs a command as a child process with its standard streams on files and reports how it ended.
 * run() turns away an empty command and hands any other to start(), which has one body for POSIX
 * and one for Windows. Both bodies open the files and create the child while holding startLock,
 * wait for it with the lock released, end what it left running, and only then choose the kind of
 * outcome. describe() turns that outcome into Hungarian text.
 */
#include "process.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#endif

namespace check {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

#ifndef _WIN32

namespace {

// Descriptors that a child inherits are made in one place at a time, so that
// a child started from another thread never inherits the ones meant for this
// one.
std::mutex startLock;

// A signal not listed gives "?", which still leaves it identifiable, since describe() prints the
// number beside the name.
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
    default:
        return "?";
    }
}

// A path that is missing or is not a regular file counts as 0 bytes, so output sent to a device
// never passes the cap.
std::uint64_t fileSize(const std::string &path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

// Lowers the soft and the hard limit together, so that an unprivileged child cannot raise the soft
// one again.
void setLimit(int resource, std::uint64_t value)
{
    struct rlimit rl {};
    rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(value);
    setrlimit(resource, &rl);
}

Outcome start(const Run &r)
{
    Outcome o;
    // exec wants writable char pointers, so argv points into this copy, which must stay alive and
    // unchanged until the fork. Both are built beforehand because the child must not allocate
    // memory.
    std::vector<std::string> words = r.command;
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    int report[2] = {-1, -1};
    {
        // Held until the files are closed again. pipe() makes descriptors that are inheritable
        // until the fcntl calls below, and a fork from another call in that gap would keep a write
        // end open.
        std::lock_guard<std::mutex> hold(startLock);
        const int in = open(r.input.c_str(), O_RDONLY | O_CLOEXEC);
        const int out = open(r.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int err = -1;
        if (r.errors.empty())
            err = open("/dev/null", O_WRONLY | O_CLOEXEC);
        else if (r.errors != r.output)
            err = open(r.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // err may stay -1 when both streams name one file. The child then duplicates out for both,
        // and the shared file offset keeps one stream from overwriting the other.
        const bool opened = in >= 0 && out >= 0 && (err >= 0 || r.errors == r.output);
        if (opened && pipe(report) == 0) {
            // Close-on-exec is what makes the pipe report the start: a successful exec closes the
            // child's write end and the parent reads end of file, while a failed one sends errno
            // through it.
            fcntl(report[0], F_SETFD, FD_CLOEXEC);
            fcntl(report[1], F_SETFD, FD_CLOEXEC);
            pid = fork();
            if (pid == 0) {
                // Only async-signal-safe calls from here to exec: the parent
                // may have other threads.
                setpgid(0, 0);
                if (r.limits.memoryBytes > 0)
                    setLimit(RLIMIT_AS, r.limits.memoryBytes);
                // With a cap of 1000 the limit is 1001: a file of 1000 bytes passes, and one that
                // reaches 1001 is seen as too large by the fileSize() test at the end.
                if (r.limits.outputBytes > 0) // one byte more tells that the cap was passed
                    setLimit(RLIMIT_FSIZE, r.limits.outputBytes + 1);
                // Rounded up and one more, so that the wall clock normally acts first: 2.5 seconds
                // gives 3 + 1 = 4 seconds of processor time.
                if (r.limits.seconds > 0) // in case this process is gone before the child
                    setLimit(RLIMIT_CPU,
                             static_cast<std::uint64_t>(std::ceil(r.limits.seconds)) + 1);
                // Ignored signals and the signal mask both survive exec, so they are reset here;
                // otherwise the command would run with whatever the calling thread had set.
                signal(SIGPIPE, SIG_DFL);
                sigset_t none;
                sigemptyset(&none);
                sigprocmask(SIG_SETMASK, &none, nullptr);
                // The copies made by dup2 do not carry close-on-exec, so 0, 1 and 2 stay open in
                // the command while the original descriptors close.
                dup2(in, 0);
                dup2(out, 1);
                dup2(err >= 0 ? err : out, 2);
                // The folder changes only after the files are open, so their relative paths are
                // resolved from the parent's folder, while a command with a relative path
                // containing a slash is resolved from the new one.
                if (r.folder.empty() || chdir(r.folder.c_str()) == 0)
                    execvp(argv[0], argv.data());
                // Reached only when chdir or execvp failed. errno is saved at once, before another
                // call can change it.
                int e = errno;
                ssize_t ignored = write(report[1], &e, sizeof e);
                (void)ignored;
                // _exit skips the exit handlers and the stdio buffers copied from the parent,
                // which would otherwise run or be flushed a second time.
                _exit(127);
            }
            // The parent must give up its own write end, or the read below would never see end of
            // file after a successful exec.
            close(report[1]);
        }
        if (!opened)
            o.detail = std::string("cannot open its files: ") + std::strerror(errno);
        for (int fd : {in, out, err})
            if (fd >= 0)
                close(fd);
    }
    // Covers files that did not open, a failed pipe and a failed fork. Only after a failed fork is
    // the read end still open here; the write end is already closed.
    if (pid < 0) {
        if (o.detail.empty())
            o.detail = std::string("cannot start: ") + std::strerror(errno);
        if (report[0] >= 0)
            close(report[0]);
        return o;
    }
    // The child makes the same call. Doing it on both sides means the group exists before either
    // goes on, whichever runs first, and kill(-pid) depends on that.
    setpgid(pid, pid);

    int startError = 0;
    ssize_t got;
    // Blocks until the child has either started the command or failed to: 0 bytes mean it started,
    // a whole int is the errno of the failure.
    while ((got = read(report[0], &startError, sizeof startError)) < 0 && errno == EINTR) {
    }
    close(report[0]);

    // The child is waited for without being reaped, so that its process group
    // stays its own until everything in it has been killed.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // waitid has no timeout, so a thread blocks in it and the condition variable supplies the time
    // limit.
    std::thread waiter([&] {
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
        // Setting the flag under the mutex keeps the notification from falling between the other
        // thread's check of done and its going to sleep.
        std::lock_guard<std::mutex> hold(m);
        done = true;
        cv.notify_one();
    });
    bool timedOut = false;
    {
        std::unique_lock<std::mutex> wait(m);
        // wait_for returns the final value of done, so a child that ended right at the deadline is
        // not marked as timed out here.
        if (r.limits.seconds > 0)
            timedOut = !cv.wait_for(wait, std::chrono::duration<double>(r.limits.seconds),
                                    [&] { return done; });
        else
            cv.wait(wait, [&] { return done; });
    }
    // Must come before the join: the waiter returns only once the child has ended.
    if (timedOut)
        kill(-pid, SIGKILL);
    waiter.join();
    kill(-pid, SIGKILL); // whatever it started and left running
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    o.seconds = secondsSince(start);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;

    // The order decides the result. A failed start would otherwise look like exit code 127, a
    // child stopped by the file size limit like a plain signal, and the SIGKILL sent on timeout
    // like a crash. Processor time counts too: two busy threads can use 2.3 seconds within 1.5 of
    // wall time and so pass a limit of 2.
    if (got == static_cast<ssize_t>(sizeof startError)) {
        o.kind = Outcome::NotStarted;
        o.detail = r.command[0] + ": " + std::strerror(startError);
    } else if (r.limits.outputBytes > 0 && fileSize(r.output) > r.limits.outputBytes) {
        o.kind = Outcome::OutputLimit;
    } else if (timedOut || (r.limits.seconds > 0 && cpu > r.limits.seconds) ||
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
    return o;
}

} // namespace

#else // _WIN32

namespace {

// As on POSIX, for inheritable handles. (A Windows lock: MinGW's default
// thread model has no std::mutex.)
SRWLOCK startLock = SRWLOCK_INIT;

// Holds startLock for the length of a scope. Copying is forbidden because each copy's destructor
// would release the lock again.
struct Hold {
    Hold() { AcquireSRWLockExclusive(&startLock); }
    ~Hold() { ReleaseSRWLockExclusive(&startLock); }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;
};

// One argument as the C runtime of the child splits its command line.
std::string quoted(const std::string &arg)
{
    // An empty argument needs quotes, or it would vanish from the command line. Backslashes alone
    // need none, as they are special only before a quote.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string q = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled and one more escapes the quote, so one backslash
        // and a quote become three backslashes and a quote. Before any other character they stay
        // as they are.
        q.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        q += c;
    }
    // Trailing backslashes are doubled, so that the last one does not escape the closing quote.
    q.append(2 * slashes, '\\');
    return q + "\"";
}

std::uint64_t fileSize(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

const char *exceptionName(DWORD code)
{
    switch (code) {
    case 0xC0000005:
        return "hozzáférési hiba"; // access violation
    case 0xC00000FD:
        return "veremtúlcsordulás"; // stack overflow
    case 0xC0000094:
        return "egész osztás nullával";
    case 0xC0000409:
        return "puffertúlírás vagy abort"; // a fast fail: stack buffer overrun, abort()
    case 0xC0000017:
    case 0xC000012D:
        return "elfogyott a memória";
    case 0xC000001D:
        return "érvénytelen utasítás";
    case 0xC0000135:
        return "hiányzik egy DLL, amely a programhoz kell"; // e.g. a MinGW runtime
    default:
        return "?";
    }
}

// Must be called before another Windows call can replace the error, which is why start() builds
// its message before closing the file handles.
std::string lastError()
{
    return "Windows error " + std::to_string(GetLastError());
}

// FILETIME counts units of 100 nanoseconds, so 25,000,000 ticks are 2.5 seconds. On failure it
// returns 0, and the time check then rests on wall time alone.
double cpuSeconds(HANDLE process)
{
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user))
        return 0;
    auto ticks = [](const FILETIME &f) {
        return (static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

Outcome start(const Run &r)
{
    Outcome o;
    std::string line;
    for (const std::string &w : r.command)
        line += (line.empty() ? "" : " ") + quoted(w);

    // Ends every process of the job when its last handle closes: nothing the
    // child started outlives this call.
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION li{};
    li.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (r.limits.memoryBytes > 0) {
        // This limit holds for each process in the job separately, not for their sum.
        li.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        li.ProcessMemoryLimit = static_cast<SIZE_T>(r.limits.memoryBytes);
    }
    if (job != nullptr)
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &li, sizeof li);

    // A program that crashes ends at once, with no dialog box to wait on; the
    // child inherits this.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const Clock::time_point start = Clock::now();
    PROCESS_INFORMATION pi{};
    bool started = false;
    {
        Hold hold;
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        HANDLE in = CreateFileA(r.input.c_str(), GENERIC_READ, share, &inherit, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        HANDLE out = CreateFileA(r.output.c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        HANDLE err = INVALID_HANDLE_VALUE;
        if (r.errors != r.output)
            err = CreateFileA(r.errors.empty() ? "NUL" : r.errors.c_str(), GENERIC_WRITE, share,
                              &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool opened = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
                            (err != INVALID_HANDLE_VALUE || r.errors == r.output);
        if (opened) {
            STARTUPINFOA si{};
            si.cb = sizeof si;
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdInput = in;
            si.hStdOutput = out;
            si.hStdError = r.errors == r.output ? out : err;
            // Created suspended, so that it joins the job before running any code; a process it
            // started earlier would be outside the job. With no application name given, the
            // program is taken from the first word of the line, whose buffer must be writable.
            started =
                CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                               r.folder.empty() ? nullptr : r.folder.c_str(), &si, &pi) != 0;
            if (!started)
                o.detail = r.command[0] + ": cannot start (" + lastError() + ")";
        } else {
            o.detail = "cannot open its files (" + lastError() + ")";
        }
        for (HANDLE h : {in, out, err})
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
    }
    if (!started) {
        if (job != nullptr)
            CloseHandle(job);
        return o;
    }
    if (job != nullptr)
        AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);

    // Termination is only requested by these calls, so the wait is needed before the exit code and
    // times are read. Without a job, only the child itself is ended.
    auto stop = [&] {
        if (job != nullptr)
            TerminateJobObject(job, 1);
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, INFINITE);
    };
    // Waits in slices, to watch the size of the output between them; the wait
    // itself ends the moment the child does.
    for (;;) {
        if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0)
            break;
        // Nothing caps the file itself here, so the output can grow past the limit by what is
        // written within one slice.
        if (r.limits.outputBytes > 0 && fileSize(r.output) > r.limits.outputBytes) {
            o.kind = Outcome::OutputLimit;
            stop();
            break;
        }
        if (r.limits.seconds > 0 && secondsSince(start) > r.limits.seconds) {
            o.kind = Outcome::TimedOut;
            stop();
            break;
        }
    }
    o.seconds = secondsSince(start);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    const double cpu = cpuSeconds(pi.hProcess);
    if (job != nullptr) {
        TerminateJobObject(job, 1);
        CloseHandle(job);
    }
    CloseHandle(pi.hProcess);

    // stop() leaves exit code 1 behind, which would read as an ordinary exit, so a verdict reached
    // in the loop is kept.
    if (o.kind == Outcome::OutputLimit || o.kind == Outcome::TimedOut)
        return o;
    // Checked again because a child can pass a limit and end within a single slice, before the
    // loop has looked.
    if (r.limits.outputBytes > 0 && fileSize(r.output) > r.limits.outputBytes) {
        o.kind = Outcome::OutputLimit;
    } else if (r.limits.seconds > 0 && (o.seconds > r.limits.seconds || cpu > r.limits.seconds)) {
        o.kind = Outcome::TimedOut;
    } else if (code >= 0xC0000000) {
        o.kind = Outcome::Killed;
        // The code turns negative as an int: 0xC0000005 is stored as -1073741819. describe() casts
        // it back to unsigned for printing.
        o.code = static_cast<int>(code);
        o.detail = exceptionName(code);
    } else {
        o.kind = Outcome::Exited;
        o.code = static_cast<int>(code);
    }
    return o;
}

} // namespace

#endif

// Both versions of start() use the first word of the command without checking, so an empty one
// stops here, with kind left at its default NotStarted.
Outcome run(const Run &r)
{
    if (!r.command.empty())
        return start(r);
    Outcome o;
    o.detail = "no program named";
    return o;
}

// Signal 11 on POSIX gives "leállította a SIGSEGV jelzés (11)"; Windows codes are shown in
// hexadecimal. NotStarted leaves the switch for the final return.
std::string describe(const Outcome &o)
{
    char text[64];
    switch (o.kind) {
    case Outcome::Exited:
        return "kilépési kód " + std::to_string(o.code);
    case Outcome::Killed:
#ifdef _WIN32
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(o.code));
        return std::string("leállt: kivétel ") + text + " (" + o.detail + ")";
#else
        std::snprintf(text, sizeof text, "%d", o.code);
        return "leállította a " + o.detail + " jelzés (" + text + ")";
#endif
    case Outcome::TimedOut:
        return "túllépte az időkorlátot";
    case Outcome::OutputLimit:
        return "túl sok kimenetet írt";
    case Outcome::NotStarted:
        break;
    }
    return "nem indult el: " + o.detail;
}

} // namespace check
