#include "compile.h"

#include "cache.h"
#include "text.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

namespace check {

namespace {

// What the compiler may write into one file: a program of this task is a few
// MiB; `char big[1500000000] = {1};` would be 1.5 GB on the teacher's disk.
constexpr std::uint64_t programCap = std::uint64_t{256} << 20;
// What of a program the cache keeps: one past it (a huge initialised array)
// is compiled again next time rather than push the class's entries out.
constexpr std::uintmax_t programKept = std::uintmax_t{16} << 20;

// A compiler's messages are kept with this for the source's path: the same
// source handed in by another student is named by its own path.
const std::string sourceMark = "\x01source\x01";

const char *const cCompiler = "cc";

// What the compiler (or its driver, for a part it started) says when the
// machine, not the source, stopped it.
const char *const machineFaults[] = {
    "Resource temporarily unavailable", // EAGAIN: no process to be had
    "Cannot allocate memory",           // ENOMEM
    "No space left on device",          // ENOSPC
    "Disk quota exceeded",              // EDQUOT
    "Too many open files",              // EMFILE
    "Killed signal terminated program", // a part of it killed from outside
    "virtual memory exhausted",
    "out of memory allocating",
};

// What it says when memory ran out, its own limit's or the machine's.
const char *const memoryFaults[] = {"Cannot allocate memory", "virtual memory exhausted",
                                    "out of memory allocating"};

// What the compiler proper says when an allocation of its own failed: under
// a memory limit, the limit, which the same source meets on any machine.
const char *const ownMemoryFaults[] = {"virtual memory exhausted", "out of memory allocating"};

// A line that ends a compile: the cause, after any number of warnings.
const char *const fatalMarks[] = {"fatal error", "internal compiler error", "Killed signal",
                                  "virtual memory exhausted", "out of memory allocating"};

bool holdsAny(const std::string &text, const char *const *marks, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (text.find(marks[i]) != std::string::npos)
            return true;
    return false;
}

} // namespace

std::string ownLimitReached(const Outcome &o, const std::string &log, const Limits &limits)
{
    if (timedOutOnItsOwn(o, limits))
        return "a fordító elérte a " + std::to_string(static_cast<long long>(limits.seconds)) +
               " másodperces időkorlátját";
    if (o.kind == Outcome::Exited && o.code != 0 && limits.memoryBytes > 0 &&
        holdsAny(log, ownMemoryFaults, std::size(ownMemoryFaults)))
        return "a fordító elérte a " + std::to_string(limits.memoryBytes >> 30) +
               " GiB-os memóriakorlátját";
    return "";
}

bool compilerDecided(const Outcome &o, const std::string &log, const Limits &limits)
{
    if (!ownLimitReached(o, log, limits).empty())
        return true;
    if (o.kind != Outcome::Exited)
        return false;
    return o.code == 0 || !holdsAny(log, machineFaults, std::size(machineFaults));
}

std::string whyUndecided(const Outcome &o, const std::string &log, const Limits &limits)
{
    if (o.kind == Outcome::TimedOut)
        return "a fordítás túllépte a " + std::to_string(static_cast<long long>(limits.seconds)) +
               " másodperces időkorlátot";
    if (o.kind == Outcome::Exited && holdsAny(log, memoryFaults, std::size(memoryFaults)))
        return "a gépen elfogyott a memória";
    if (o.kind == Outcome::Exited)
        return "a gépen elfogyott a folyamat, a memória vagy a lemezhely";
    return describe(o);
}

std::string compilerMessages(const std::string &log, int lines)
{
    std::size_t end = 0;
    for (int i = 0; i < lines && end < log.size(); ++i) {
        const std::size_t lineEnd = log.find('\n', end);
        end = lineEnd == std::string::npos ? log.size() : lineEnd + 1;
    }
    const std::string shown = log.substr(0, end);
    std::string last; // the last fatal line past the cut
    std::istringstream rest(log.substr(end));
    for (std::string line; std::getline(rest, line);)
        if (holdsAny(line, fatalMarks, std::size(fatalMarks)))
            last = line;
    return last.empty() ? shown : shown + "…\n" + last + "\n";
}

namespace {

// The headers in the folder of a checker's source, which it may include.
std::vector<fs::path> headersBeside(const fs::path &source)
{
    std::vector<fs::path> headers;
    std::error_code ec;
    for (fs::directory_iterator i(source.parent_path(), ec), end; !ec && i != end;
         i.increment(ec)) {
        const std::string ext = i->path().extension().string();
        if ((ext == ".h" || ext == ".hpp") && i->is_regular_file(ec))
            headers.push_back(i->path());
    }
    std::sort(headers.begin(), headers.end());
    return headers;
}

} // namespace

const char *const sanitizerFlags[11] = {
    "-O1", // after -O2: half the build's time
    "-g", "-fno-omit-frame-pointer", "-fsanitize=address,undefined", "-fno-sanitize-recover=all",
    "-ftrivial-auto-var-init=pattern", "-fsanitize-address-use-after-scope",
    // A source's own options for the sanitizers would collide with the
    // grader's, or turn its reports off: under these names they are plain functions.
    "-D__asan_default_options=feladat_own_asan_default_options",
    "-D__ubsan_default_options=feladat_own_ubsan_default_options",
    "-D__lsan_default_options=feladat_own_lsan_default_options",
    "-D__lsan_default_suppressions=feladat_own_lsan_default_suppressions"};

namespace {

// A build found in the cache, written where it first runs. Where another
// grader's trimming took the entry meanwhile, it is built again.
class FromCache : public Unwritten {
public:
    FromCache(std::string entryKey, std::string compiler, fs::path from, fs::path into, Build b)
        : key(std::move(entryKey)), cxx(std::move(compiler)), source(std::move(from)),
          folder(std::move(into)), build(std::move(b))
    {
    }

private:
    void write() override
    {
        const auto was = cached(key);
        if (was && (*was)[0] == "built") {
            writeProgram((folder / (std::string("program") + executableSuffix)).string(),
                         (*was)[2]);
            return;
        }
        const Compiled again = compile(cxx, source, folder, build);
        if (again.built && again.program.unwritten)
            again.program.unwritten->writeOnce();
        if (!again.built)
            throw Failure(
                "egy lefordított program eltűnt a gyorsítótárból, és újra nem épült fel: " +
                source.string());
    }
    std::string key, cxx;
    fs::path source, folder;
    Build build;
};

} // namespace

Compiled compile(const std::string &cxx, const fs::path &source, const fs::path &folder,
                 const Build &b)
{
    emptyFolder(folder);
    const fs::path exe = folder / (std::string("program") + executableSuffix);
    // A C source by the system's C compiler, as a judge compiles it.
    const bool inC = isCSource(source.string());
    const std::string compiler = inC ? cCompiler : cxx;
    std::vector<std::string> flags = {"-O2", "-Wall", "-Wextra"};
    if (!inC)
        flags.insert(flags.begin(), b.kind == SourceKind::Checker ? "-std=c++17" : "-std=c++11");
    if (b.statically && b.sanitizerOptions.empty())
        flags.emplace_back("-static");
    flags.insert(flags.end(), b.defines.begin(), b.defines.end());
    const bool sanitized = !b.sanitizerOptions.empty();
    if (sanitized)
        flags.insert(flags.end(), std::begin(sanitizerFlags), std::end(sanitizerFlags));
    const fs::path options = folder / "feladat_sanitizer_options.c";
    if (sanitized)
        writeFile(options, b.sanitizerOptions);
    Run r;
    r.command = {compiler};
    r.command.insert(r.command.end(), flags.begin(), flags.end());
    r.command.insert(r.command.end(), {"-o", exe.string(), source.string()});
    if (sanitized)
        r.command.push_back(options.string());
    if (inC)
        r.command.emplace_back("-lm");
    r.input = nullDevice;
    r.logBytes = std::size_t{64} * 1024;
    r.folder = folder.string();
    r.limits.seconds = 60;
    r.limits.memoryBytes = b.memoryLimit ? std::uint64_t{2} << 30 : 0;
    r.limits.processes = 32;
    r.limits.outputBytes = programCap;
    r.sandboxed = b.sandboxed;
    r.visible = {source.string()};
    const std::vector<fs::path> headers =
        b.kind == SourceKind::Checker ? headersBeside(source) : std::vector<fs::path>();
    for (const fs::path &h : headers)
        r.visible.push_back(h.string());
    // __FILE__ and a failed assert() name the source by its file name
    // alone, as on the student's machine, never by the teacher's folders.
    // (GCC before 8 and clang before 10 refuse the flag: it is dropped there.)
    const std::string pathMap = "-ffile-prefix-map=" + (source.parent_path() / "").string() + "=";
    r.command.insert(r.command.begin() + 1, pathMap);
    Compiled c;
    c.program.command = exe.string();
    c.program.visible = {exe.string()};
    c.program.sandboxed = b.sandboxed;
    const std::string identity = compilerIdentity(compiler);
    if (b.cached && !identity.empty()) {
        c.key = "compile\n" + identity + "\n" + std::to_string(b.memoryLimit);
        for (const std::string &f : flags)
            c.key += " " + f;
        c.key += "\n" + source.filename().string() + "\n" + readFile(source);
        if (sanitized)
            c.key += "\nsanitizer options\n" + b.sanitizerOptions;
        for (const fs::path &h : headers)
            c.key += "\n" + h.filename().string() + "\n" + readFile(h);
    }
    // Compiled before: the program, or the compiler's refusal, as it was.
    if (const auto was = c.key.empty() ? std::nullopt : cached(c.key)) {
        c.fromCache = !keptNow(c.key);
        c.built = (*was)[0] == "built";
        c.decided = true;
        c.log = replaced((*was)[1], sourceMark, source.string());
        c.outcome.kind = Outcome::Exited;
        c.outcome.code = c.built ? 0 : 1;
        if (c.built)
            c.program.unwritten = std::make_shared<FromCache>(c.key, cxx, source, folder, b);
        return c;
    }
    c.outcome = run(r);
    if (c.outcome.kind == Outcome::Exited && c.outcome.code != 0 &&
        c.outcome.log.find("-ffile-prefix-map") != std::string::npos) {
        r.command.erase(std::find(r.command.begin(), r.command.end(), pathMap));
        c.outcome = run(r);
    }
    c.log = c.outcome.log;
    if (c.log.find("File size limit exceeded") != std::string::npos ||
        c.log.find("signal 25") != std::string::npos ||
        c.log.find("File too large") != std::string::npos)
        c.log = "a lefordított program nagyobb lenne " + std::to_string(programCap >> 20) +
                " MiB-nál (például egy túl nagy, kezdőértékkel megadott tömb miatt)\n" + c.log;
    std::error_code ec;
    c.built = c.outcome.kind == Outcome::Exited && c.outcome.code == 0 && fs::exists(exe, ec);
    const bool decided = compilerDecided(c.outcome, c.log, r.limits);
    c.decided = decided;
    const std::string limitReached = ownLimitReached(c.outcome, c.log, r.limits);
    if (!limitReached.empty())
        c.log = limitReached + "\n" + c.log;
    else if (!c.built && !decided)
        c.log = "a fordítás nem a forráson múlt (" + whyUndecided(c.outcome, c.log, r.limits) +
                "): ezt nem jegyeztem meg, a következő pontozás újra megpróbálja\n" + c.log;
    if (!c.key.empty() && decided && (!c.built || fs::file_size(exe, ec) <= programKept))
        keep(c.key, {c.built ? "built" : "refused", replaced(c.log, source.string(), sourceMark),
                     c.built ? readFile(exe) : ""});
    return c;
}

bool linksStatically(const std::string &cxx, const fs::path &folder, Build b)
{
    emptyFolder(folder);
    const fs::path source = folder / "probe.cpp";
    writeFile(source, "#include <iostream>\nint main() { std::cout << 1; }\n");
    b.statically = true;
    b.memoryLimit = false;
    return compile(cxx, source, folder / "build", b).built;
}

} // namespace check
