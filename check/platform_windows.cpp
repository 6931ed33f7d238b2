// Windows (MSVC and MinGW). A run is a suspended process put into a job
// object, which limits its memory and its processes and ends them all when
// the run is over; it is waited for in short slices, to watch its output's
// size between them. There is no sandbox here. MinGW's default thread model
// has no std::thread or std::mutex: Windows' own are used.

#ifdef _WIN32 // CMake builds only one side; a plain `g++ check/*.cpp` gets the same

#include "fault.h"
#include "platform.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

// windows.h without its min and max macros, which std::min and std::max meet.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shellapi.h> // CommandLineToArgvW

namespace check {

const char *const nullDevice = "NUL";
const char *const executableSuffix = ".exe";

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

SRWLOCK registryLock = SRWLOCK_INIT;
std::set<HANDLE> running; // the jobs of runs still going
std::set<std::string> scratch;
bool stopping = false;

struct Hold {
    Hold() { AcquireSRWLockExclusive(&registryLock); }
    ~Hold() { ReleaseSRWLockExclusive(&registryLock); }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;
};

// One argument as the C runtime of the child splits its command line.
std::string quoted(const std::string &arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string q = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        q.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        q += c;
    }
    q.append(2 * slashes, '\\');
    return q + "\"";
}

// Every name the checker holds is UTF-8; Windows takes names as UTF-16.
std::wstring wide(const std::string &utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &w[0], n);
    return w;
}

std::string narrow(const wchar_t *utf16)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n > 1 ? n : 1), '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, utf16, -1, &s[0], n, nullptr, nullptr);
    s.resize(s.size() - 1);
    return s;
}

std::uint64_t fileSize(HANDLE h)
{
    LARGE_INTEGER size{};
    return GetFileSizeEx(h, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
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
        return "puffertúlírás vagy abort()-hívás"; // a fast fail: stack buffer overrun, abort()
    case 0xC0000017:
    case 0xC000012D:
        return "elfogyott a memória";
    case 0xC000001D:
        return "érvénytelen utasítás";
    case 0xC0000135:
        // Code::Blocks and Dev-C++ link MinGW's C++ runtime as DLLs by default.
        return "hiányzik egy DLL, amely a programhoz kell (például libstdc++-6.dll): fordítsd a "
               "-static kapcsolóval (Code::Blocks: Settings → Compiler → Linker settings → "
               "Other linker options; Dev-C++: Tools → Compiler Options → „Add the following "
               "commands when calling the linker”)";
    default:
        return "?";
    }
}

std::string lastError()
{
    return "Windows-hiba " + std::to_string(GetLastError());
}

// Errors of a start that say nothing of the program started.
bool passing(DWORD error)
{
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_COMMITMENT_LIMIT:
    case ERROR_INTERNAL_ERROR:
        return true;
    default:
        return false;
    }
}

double cpuSeconds(HANDLE job, HANDLE process)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (job != nullptr && QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info,
                                                    sizeof info, nullptr))
        return static_cast<double>(info.TotalUserTime.QuadPart + info.TotalKernelTime.QuadPart) /
               1e7;
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user))
        return 0;
    auto ticks = [](const FILETIME &f) {
        return (static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

std::string readBackFrom(HANDLE h, std::uint64_t most)
{
    std::string s;
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h, zero, nullptr, FILE_BEGIN))
        return s;
    char chunk[65536];
    DWORD got = 0;
    while (s.size() < most && ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0)
        s.append(chunk, static_cast<std::size_t>(std::min<std::uint64_t>(
                            got, most - static_cast<std::uint64_t>(s.size()))));
    return s;
}

void removeTree(const std::string &path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

BOOL WINAPI onStop(DWORD)
{
    std::set<std::string> folders;
    {
        Hold hold;
        stopping = true;
        for (HANDLE job : running)
            TerminateJobObject(job, 1);
        folders = scratch;
    }
    Sleep(50);
    for (const std::string &folder : folders)
        removeTree(folder);
    return FALSE; // and the default handler ends the checker
}

UINT consolePage = 0;

} // namespace

Outcome run(const Run &r)
{
    Outcome o;
    if (r.command.empty()) {
        o.detail = "nincs megadva program";
        return o;
    }
    std::string line;
    for (const std::string &w : r.command)
        line += (line.empty() ? "" : " ") + quoted(w);

    // Ends every process of the job when its last handle closes: nothing the
    // child started outlives this call, nor the checker.
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION li{};
    li.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (r.limits.memoryBytes > 0) {
        li.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        li.ProcessMemoryLimit = static_cast<SIZE_T>(r.limits.memoryBytes);
    }
    if (r.limits.processes > 0) {
        li.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
        li.BasicLimitInformation.ActiveProcessLimit = static_cast<DWORD>(r.limits.processes);
    }
    if (job != nullptr)
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &li, sizeof li);

    // A program that crashes ends at once, with no dialog box to wait on; the
    // child inherits this.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const std::string outPath =
        r.output.empty() ? (std::filesystem::path(r.folder) / "log.txt").string() : r.output;
    const bool readBack = r.readBack || r.output.empty();
    const std::uint64_t most = r.output.empty()           ? r.logBytes
                               : r.limits.outputBytes > 0 ? r.limits.outputBytes
                                                          : UINT64_MAX;
    const Clock::time_point start = Clock::now();
    PROCESS_INFORMATION pi{};
    bool started = false;
    HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE, err = INVALID_HANDLE_VALUE;
    {
        // Handles that a child inherits are made one run at a time, so that
        // a run started from another thread never inherits this one's.
        Hold hold;
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        in = CreateFileW(wide(r.input).c_str(), GENERIC_READ, share, &inherit, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
        const std::string inError = in == INVALID_HANDLE_VALUE ? lastError() : "";
        out = CreateFileW(wide(outPath).c_str(), GENERIC_WRITE | (readBack ? GENERIC_READ : 0),
                          share, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (!r.output.empty() && r.errors != r.output)
            err = CreateFileW(wide(r.errors.empty() ? "NUL" : r.errors).c_str(), GENERIC_WRITE,
                              share, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool together = r.output.empty() || r.errors == r.output;
        const bool opened = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
                            (err != INVALID_HANDLE_VALUE || together);
        std::wstring wideLine = wide(line);
        const std::wstring folder = wide(r.folder);
        if (opened) {
            STARTUPINFOW si{};
            si.cb = sizeof si;
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdInput = in;
            si.hStdOutput = out;
            si.hStdError = together ? out : err;
            // No console of the user's: it cannot write to the user's window.
            const DWORD how = CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW;
            const wchar_t *where = r.folder.empty() ? nullptr : folder.c_str();
            // A scanner still reading a program just written, or a busy
            // system (Wine's server under two graders), fails a start that
            // a moment later succeeds: that is no fault of the program's.
            DWORD failed = 0;
            for (DWORD wait = 50;; wait *= 2) {
                started = CreateProcessW(nullptr, &wideLine[0], nullptr, nullptr, TRUE, how,
                                         nullptr, where, &si, &pi) != 0;
                failed = started ? 0 : GetLastError();
                if (started || !passing(failed) || wait > 400)
                    break;
                Sleep(wait);
            }
            if (!started) {
                o.detail =
                    r.command[0] + ": nem indítható (Windows-hiba " + std::to_string(failed) + ")";
                o.graderFault = passing(failed);
            }
        } else if (in == INVALID_HANDLE_VALUE) {
            o.detail = "nem nyitható meg a bemenete: " + r.input + " (" + inError + ")";
        } else {
            o.detail =
                "nem írható a kimenete: " + (out == INVALID_HANDLE_VALUE ? outPath : r.errors) +
                " (" + lastError() + ")";
        }
        if (started && job != nullptr) {
            running.insert(job);
            if (stopping)
                TerminateJobObject(job, 1);
        }
    }
    for (HANDLE h : {in, err})
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    if (!started) {
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
        if (job != nullptr)
            CloseHandle(job);
        return o;
    }
    if (job != nullptr)
        AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);

    auto stop = [&] {
        if (job != nullptr)
            TerminateJobObject(job, 1);
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, INFINITE);
    };
    // The wait itself ends the moment the child does.
    for (;;) {
        if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0)
            break;
        if (r.limits.outputBytes > 0 && !r.output.empty() && fileSize(out) > r.limits.outputBytes) {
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
    const double cpu = cpuSeconds(job, pi.hProcess);
    o.cpuSeconds = cpu;
    if (job != nullptr) {
        TerminateJobObject(job, 1);
        Hold hold;
        running.erase(job);
        CloseHandle(job);
    }
    CloseHandle(pi.hProcess);
    const std::uint64_t written = fileSize(out);
    if (readBack)
        (r.output.empty() ? o.log : o.output) = readBackFrom(out, most);
    CloseHandle(out);

    const Past past =
        pastLimits(r.limits, o.kind == Outcome::OutputLimit, r.output.empty() ? 0 : written,
                   o.kind == Outcome::TimedOut, o.seconds, cpu);
    if (past == Past::Output) {
        o.kind = Outcome::OutputLimit;
    } else if (past == Past::Time) {
        o.kind = Outcome::TimedOut;
    } else if (code >= 0xC0000000) {
        o.kind = Outcome::Killed;
        o.code = static_cast<int>(code);
        o.detail = exceptionName(code);
    } else {
        o.kind = Outcome::Exited;
        o.code = static_cast<int>(code);
    }
    return o;
}

std::string killedText(const Outcome &o)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(o.code));
    return std::string("leállt: kivétel ") + text + " (" + o.detail + ")";
}

std::string sandboxProblem()
{
    return "Windowson nincs homokozó, csak a korlátok (feladatobjektum, Job Object)";
}

// Windows gives a child only the handles marked for it.
void closeInherited() {}

std::vector<std::string> arguments(int, char **)
{
    // The C runtime's argv is in the ANSI code page, which has no room for
    // every name: the wide command line has.
    int count = 0;
    LPWSTR *args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> words;
    for (int i = 1; args != nullptr && i < count; ++i)
        words.push_back(narrow(args[i]));
    if (args != nullptr)
        LocalFree(args);
    return words;
}

std::string shellQuoted(const std::string &a)
{
    if (!a.empty() && a.find_first_of(" \t\"&|<>()^%!") == std::string::npos)
        return a;
    std::string q = "\"";
    for (char c : a)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

unsigned cores()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

namespace {

struct Pool {
    const std::function<void(std::size_t)> *work;
    std::size_t count;
    volatile LONG next;
};

DWORD WINAPI worker(LPVOID p)
{
    Pool &pool = *static_cast<Pool *>(p);
    for (;;) {
        const LONG i = InterlockedIncrement(&pool.next) - 1;
        if (static_cast<std::size_t>(i) >= pool.count)
            return 0;
        (*pool.work)(static_cast<std::size_t>(i));
    }
}

} // namespace

void spread(std::size_t count, unsigned jobs, const std::function<void(std::size_t)> &work)
{
    Pool pool{&work, count, 0};
    const std::size_t threads = jobs < 1 ? 1 : jobs < count ? jobs : count;
    std::vector<HANDLE> handles;
    for (std::size_t t = 1; t < threads; ++t) {
        HANDLE h = CreateThread(nullptr, 0, worker, &pool, 0, nullptr);
        if (h != nullptr)
            handles.push_back(h);
    }
    worker(&pool);
    for (HANDLE h : handles) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
}

void beside(const std::function<void()> &aside, const std::function<void()> &here)
{
    // No sandbox here to stay with its thread: either may take either.
    forEach(2, 2, [&](std::size_t i) { i == 0 ? here() : aside(); });
}

// MinGW's threads of the win32 kind have no std::thread: Windows' own, and
// an event that ends the wait when stopped.
struct Ticker::Thread {
    std::function<void()> tick;
    DWORD milliseconds = 0;
    HANDLE stopped = nullptr, runs = nullptr;
};

namespace {

DWORD WINAPI ticking(LPVOID p)
{
    auto *t = static_cast<Ticker::Thread *>(p);
    while (WaitForSingleObject(t->stopped, t->milliseconds) == WAIT_TIMEOUT)
        t->tick();
    return 0;
}

} // namespace

Ticker::Ticker(std::function<void()> tick, unsigned milliseconds) : thread(new Thread)
{
    thread->tick = std::move(tick);
    thread->milliseconds = milliseconds;
    thread->stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (thread->stopped != nullptr)
        thread->runs = CreateThread(nullptr, 0, ticking, thread.get(), 0, nullptr);
}

Ticker::~Ticker()
{
    stop();
}

void Ticker::stop()
{
    if (thread->stopped == nullptr)
        return;
    SetEvent(thread->stopped);
    if (thread->runs != nullptr) {
        WaitForSingleObject(thread->runs, INFINITE);
        CloseHandle(thread->runs);
        thread->runs = nullptr;
    }
    CloseHandle(thread->stopped);
    thread->stopped = nullptr;
}

Session::Session()
{
    // The marks that show blanks and line ends are UTF-8, as is every message.
    consolePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCtrlHandler(onStop, TRUE);
}

Session::~Session()
{
    if (consolePage != 0)
        SetConsoleOutputCP(consolePage);
}

void keepTidy(const std::string &folder)
{
    Hold hold;
    scratch.insert(folder);
}

void removeScratch(const std::string &folder)
{
    {
        Hold hold;
        scratch.erase(folder);
    }
    removeTree(folder);
}

bool isProgram(const std::string &path)
{
    const HANDLE f = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    char head[2] = {};
    DWORD got = 0;
    const bool read = ReadFile(f, head, sizeof head, &got, nullptr) != 0;
    CloseHandle(f);
    return read && got == 2 && head[0] == 'M' && head[1] == 'Z';
}

void makePrivate(const std::string &) {}

bool errorsOnTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool runsMayRead(const std::vector<std::string> &)
{
    return true; // runs are the grader's own user here
}

// A user's own profile folder holds the cache; its access list is theirs.
std::string notPrivate(const std::string &)
{
    return "";
}

// A folder in use is held open by its grader; Windows removes none of them
// while it is, so nothing here needs a lock of its own.
int holdFolder(const std::string &)
{
    return -1;
}

void releaseFolder(int) {}

bool abandoned(const std::string &, const std::string &)
{
    return false;
}

void writeProgram(const std::string &path, const std::string &bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!(f << bytes) || (f.close(), !f))
        throw Failure("nem írható: " + path);
}

} // namespace check

#endif
