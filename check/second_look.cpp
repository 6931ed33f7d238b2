/*
 * Runs an already graded program again in a build made with sanitizers and turns what they print
 * into findings. SecondBuild compiles the source in its constructor and then holds the program,
 * its limits, its box and the findings gathered; lookAgain feeds it chosen graded inputs, then one
 * of extreme values and the smallest failing one where these apply. A run, or its kept result,
 * gives text from which line, variable, index and size are read; without a report, the exit and
 * the output are held against the plain run. A failed build or a timed-out run turns later looks
 * into no-ops. A separate probe tells which compiler can build and run such a program.
 */
#include "second_look.h"

#include "cache.h"
#include "compare.h"
#include "run_limits.h"
#include "task.h"
#include "text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace check {

namespace {

// What UndefinedBehaviorSanitizer's message says, a row each: the first
// row whose words it holds.
struct Said {
    const char *words;
    Finding::Kind kind;
};
const Said ubsanSays[] = {
    {"out of bounds for type", Finding::OutOfBounds},
    {"signed integer overflow", Finding::Overflow},
    {"cannot be represented in type", Finding::Overflow}, // the negation of the smallest int
    {"division by zero", Finding::DivisionByZero},
    {"without returning a value", Finding::NoReturn},
    {"is not a valid value for type", Finding::Uninitialised}, // a bool that held the pattern
};

// AddressSanitizer's kind of error, after "ERROR: AddressSanitizer: ".
const Said asanSays[] = {
    {"buffer-overflow", Finding::OutOfBounds},
    {"buffer-underflow", Finding::OutOfBounds},
    {"SEGV", Finding::Crash},
};

// Reports may name the source by a longer path, so names are compared by this last piece. A path
// without a separator comes back whole.
std::string baseName(const std::string &path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// -1 means that head was not found, but a text with -1 at that place gives the same. asanReport
// therefore tests its byte counts before it divides by them or uses them.
long long numberAfter(const std::string &text, const std::string &head)
{
    const std::size_t at = text.find(head);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + head.size());
}

bool isNameChar(char c)
{
    // The cast matters: isalnum is undefined for a negative char, which a byte of a non-ASCII
    // letter can be.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The array whose element the expression at `column` (1-based) of `line`
// uses: UBSan points at the `]` of `bek[n]`; or the name it points at.
std::string arrayAt(const std::string &text, int line, int column)
{
    std::istringstream in(text);
    std::string l;
    for (int i = 0; i < line && std::getline(in, l); ++i) {
    }
    // Keeps l[at] inside the line. An empty result means that no name was found.
    if (column < 1 || static_cast<std::size_t>(column) > l.size())
        return "";
    std::size_t at = static_cast<std::size_t>(column - 1);
    if (l[at] == ']') {
        // Walks left to the bracket that matches. In `a[b[i]]`, from the last `]`, depth goes 1,
        // 2, 1, 0 and stops at the bracket after `a`, so the outer array is named and not `b`.
        // Without a match it ends at 0 and the name comes out empty.
        for (int depth = 0; at > 0; --at) {
            depth += l[at] == ']' ? 1 : l[at] == '[' ? -1 : 0;
            if (depth == 0)
                break;
        }
        // For a name written apart from its bracket, as in `bek [n]`.
        while (at > 0 && (l[at - 1] == ' ' || l[at - 1] == '\t'))
            --at;
        const std::size_t end = at;
        while (at > 0 && isNameChar(l[at - 1]))
            --at;
        return l.substr(at, end - at);
    }
    // The column may fall inside a name, so the name is widened both ways from there.
    std::size_t from = at, to = at;
    while (from > 0 && isNameChar(l[from - 1]))
        --from;
    while (to < l.size() && isNameChar(l[to]))
        ++to;
    return l.substr(from, to - from);
}

// "#3 0x55… in main past.cpp:51": the line of the first frame in the source.
int frameLine(const std::string &errors, const std::string &source)
{
    std::istringstream in(errors);
    for (std::string l; std::getline(in, l);) {
        const std::size_t hash = l.find_first_not_of(' ');
        if (hash == std::string::npos || l[hash] != '#' || l.find(" in ") == std::string::npos)
            continue;
        // The file stands between the last space and the last colon. In "#3 0x55 in main /tmp/my
        // work/past.cpp:51" that is "work/past.cpp", whose base name still matches, and 51 is
        // returned.
        const std::size_t colon = l.rfind(':');
        const std::size_t space = l.rfind(' ', colon);
        if (colon == std::string::npos || space == std::string::npos)
            continue;
        if (baseName(l.substr(space + 1, colon - space - 1)) == source)
            return std::atoi(l.c_str() + colon + 1);
    }
    // No frame lies in the source; 0 stands for an unknown line.
    return 0;
}

std::string firstLine(const std::string &log)
{
    return log.substr(0, log.find('\n'));
}

std::string cut(std::string words)
{
    if (words.size() > 200)
        words.replace(200, std::string::npos, "…");
    return words;
}

// Reads the first runtime error only, as the options from sanitizerOptions halt the program there.
// An empty list tells readReports to try AddressSanitizer's report instead.
std::vector<Finding> ubsanReport(const std::string &errors, const std::string &source,
                                 const std::string &text)
{
    std::istringstream in(errors);
    for (std::string l; std::getline(in, l);) {
        const std::string mark = ": runtime error: ";
        const std::size_t at = l.find(mark);
        if (at == std::string::npos)
            continue;
        Finding f;
        // The dialogue's last prompt may stand before it on the line.
        std::string where = l.substr(0, at);
        const std::string what = l.substr(at + mark.size());
        // With a prompt in front, as in "n = past.cpp:5:12", the text up to the first colon is not
        // the source's name, so only what follows the last space is kept: "past.cpp:5:12". A path
        // that matches at once is left whole, even if a folder in it has a space.
        if (baseName(where.substr(0, where.find(':'))) != source &&
            where.rfind(' ') != std::string::npos)
            where = where.substr(where.rfind(' ') + 1);
        f.said = cut(what);
        // A message that fits no row leaves the kind that Finding starts with.
        for (const Said &s : ubsanSays)
            if (what.find(s.words) != std::string::npos) {
                f.kind = s.kind;
                break;
            }
        // FILE:LINE:COLUMN, the file's name itself perhaps with colons.
        const std::size_t second = where.rfind(':');
        // Looks for the colon before the last one. The test for 0 is needed because second - 1
        // would wrap to npos, and the search would find the same colon again.
        const std::size_t first = second == std::string::npos || second == 0
                                      ? std::string::npos
                                      : where.rfind(':', second - 1);
        int column = 0;
        if (first != std::string::npos && baseName(where.substr(0, first)) == source) {
            f.line = std::atoi(where.c_str() + first + 1);
            column = std::atoi(where.c_str() + second + 1);
        } else {
            // The error was raised elsewhere, in a library header for example, so the line comes
            // from the stack trace that print_stacktrace=1 asks for. The column stays 0, and so no
            // variable is looked up below.
            f.line = frameLine(errors, source);
        }
        if (f.kind == Finding::OutOfBounds) {
            // From "index 10 out of bounds for type 'int [10]'" both index and size become 10,
            // that is, one past the last element.
            f.index = numberAfter(what, "index ");
            const std::size_t open = what.rfind('[');
            f.size = open == std::string::npos ? -1 : std::atoll(what.c_str() + open + 1);
        }
        if ((f.kind == Finding::OutOfBounds || f.kind == Finding::Uninitialised) && column > 0)
            f.variable = arrayAt(text, f.line, column);
        return {f};
    }
    return {};
}

// Gives one finding for the first AddressSanitizer error. Kind, line and direction are filled in
// first; variable, index and size follow only where the report describes a global or a local
// variable, so a finding may come back without them.
std::vector<Finding> asanReport(const std::string &errors, const std::string &source)
{
    const std::string mark = "ERROR: AddressSanitizer: ";
    const std::size_t at = errors.find(mark);
    if (at == std::string::npos)
        return {};
    Finding f;
    const std::size_t end = errors.find('\n', at);
    const std::string what = errors.substr(
        at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size());
    // "stack-buffer-overflow on address …" is shortened to "stack-buffer-overflow", which drops
    // the addresses that mean nothing to a reader.
    f.said = cut(what.substr(0, what.find(" on ")));
    for (const Said &s : asanSays)
        if (what.find(s.words) != std::string::npos) {
            f.kind = s.kind;
            break;
        }
    f.line = frameLine(errors, source);
    f.written = errors.find("WRITE of size ") != std::string::npos;
    // The size of the access is taken for the size of one element: "READ of size 4" makes the byte
    // distances below count in fours. It must be positive, since they are divided by it.
    long long element = numberAfter(errors, f.written ? "WRITE of size " : "READ of size ");
    if (f.kind != Finding::OutOfBounds || element <= 0)
        return {f};
    // A global: "… is located 0 bytes to the right of global variable 'bek'
    // defined in 'x.cpp:11:5' (0x…) of size 400".
    const std::string global = "of global variable '";
    const std::size_t g = errors.find(global);
    if (g != std::string::npos) {
        const std::size_t name = g + global.size();
        f.variable = errors.substr(name, errors.find('\'', name) - name);
        const long long bytes = numberAfter(errors.substr(g), ") of size ");
        const long long away = numberAfter(errors, "is located ");
        const bool right = errors.find("bytes to the right of", at) != std::string::npos;
        if (bytes > 0 && away >= 0) {
            f.size = bytes / element;
            // With 400 bytes, elements of 4 and 0 bytes to the right, the size is 100 and the
            // index 100. To the left the distance is rounded up: 4 bytes give -(4 + 3) / 4, which
            // truncates to -1, where plain rounding down would turn a distance of 1 to 3 bytes
            // into index 0.
            f.index = right ? (bytes + away) / element : -(away + element - 1) / element;
        }
        return {f};
    }
    // A local: "[32, 44) 'tomb' (line 5) <== Memory access at offset 44 overflows this variable".
    const std::string access = "<== Memory access at offset ";
    const std::size_t m = errors.find(access);
    if (m != std::string::npos) {
        // If no newline comes before, rfind gives npos, and adding 1 wraps to 0, the start of the
        // text.
        const std::size_t lineStart = errors.rfind('\n', m) + 1;
        const std::string l = errors.substr(lineStart, m - lineStart);
        const std::size_t open = l.find('['), quote = l.find('\'');
        if (open != std::string::npos && quote != std::string::npos) {
            const long long lo = std::atoll(l.c_str() + open + 1);
            const long long hi = numberAfter(l, ", ");
            f.variable = l.substr(quote + 1, l.find('\'', quote + 1) - quote - 1);
            const long long offset = std::atoll(errors.c_str() + m + access.size());
            // For "[32, 44) 'tomb'" and elements of 4, the size is 12 / 4 = 3, and offset 44 gives
            // index 3. An offset of 28 lies before the variable: (32 - 28 + 3) / 4 = 1, negated to
            // -1.
            f.size = (hi - lo) / element;
            f.index =
                offset >= lo ? (offset - lo) / element : -((lo - offset + element - 1) / element);
        }
    }
    return {f};
}

} // namespace

std::vector<Finding> readReports(const std::string &errors, const std::string &source,
                                 const std::string &text)
{
    // UBSan comes first because its message names index and type outright; AddressSanitizer's is
    // read only when there is none.
    std::vector<Finding> found = ubsanReport(errors, source, text);
    return found.empty() ? asanReport(errors, source) : found;
}

// The bound on real memory, in bytes, shared by the sanitizer's own limit and the box's. A limit
// of 256 MiB gives 2 * 256 + 128 = 640 MiB; no limit counts as 2048 MiB and gives 4224 MiB.
std::uint64_t residentBound(const Limits &limits)
{
    const std::uint64_t mb = limits.memoryBytes > 0 ? limits.memoryBytes >> 20 : 2048;
    return (2 * mb + 128) << 20;
}

// Returns source text, not flags: the sanitizer runtimes call these two functions at start-up by
// their unmangled names, hence the extern "C". The #undef lines keep a macro of the same name from
// renaming them. The parsers above depend on halt_on_error and print_stacktrace, so these options
// and ubsanReport have to change together.
std::string sanitizerOptions(const Limits &limits)
{
    const std::uint64_t mb = limits.memoryBytes > 0 ? limits.memoryBytes >> 20 : 2048;
    std::ostringstream s;
    s << "/* feladat-check's second look: how the sanitizers report and stop. */\n"
         "#undef __asan_default_options\n#undef __ubsan_default_options\n"
         "#ifdef __cplusplus\nextern \"C\" {\n#endif\n"
         "const char *__asan_default_options(void)\n{\n    return \"detect_leaks=0:"
         "quarantine_size_mb=16:allocator_may_return_null=1:malloc_limit_mb="
      << mb << ":hard_rss_limit_mb=" << (residentBound(limits) >> 20)
      << ":print_summary=0\";\n}\n"
         "const char *__ubsan_default_options(void)\n{\n"
         "    return \"halt_on_error=1:print_stacktrace=1:print_summary=0\";\n}\n"
         "#ifdef __cplusplus\n}\n#endif\n";
    return s.str();
}

// Picks at most `most` indices, without repeats, in order of worth: the first failure, the input
// with the most elements, the one with the largest absolute value, then accepted ones to fill up.
// The order matters twice, as the list may be cut short and lookAt names the first input that
// shows a finding.
std::vector<std::size_t> inputsToLookAt(const Graded &g, const std::vector<Input> &inputs,
                                        std::size_t most)
{
    std::vector<std::size_t> chosen;
    // Not where the plain build ran out of time or output: the second,
    // slower one would too, at three times the cost.
    const auto endless = [&](std::size_t i) {
        const Outcome::Kind k = g.results[i].judged.outcome.kind;
        return k == Outcome::TimedOut || k == Outcome::OutputLimit;
    };
    const auto add = [&](long long i) {
        // The range is tested before results is indexed, so a -1 for "none" can be passed in as it
        // is.
        if (i >= 0 && static_cast<std::size_t>(i) < g.results.size() &&
            g.results[static_cast<std::size_t>(i)].ran && !endless(static_cast<std::size_t>(i)) &&
            chosen.size() < most &&
            std::find(chosen.begin(), chosen.end(), static_cast<std::size_t>(i)) == chosen.end())
            chosen.push_back(static_cast<std::size_t>(i));
    };
    add(g.firstFailed);
    long long longest = -1, extreme = -1;
    std::size_t count = 0;
    long long largest = -1;
    for (std::size_t i = 0; i < inputs.size() && i < g.results.size(); ++i) {
        std::vector<long long> elements;
        if (!g.results[i].ran || !readsAs(readFile(inputs[i].file), elements))
            continue;
        // Strict comparisons let the earlier input win a tie. For the inputs "1 2 3", "5 -900" and
        // "7", longest is 0 and extreme is 1. Since largest starts at -1, an input of zeros alone
        // can be chosen too.
        if (longest < 0 || elements.size() > count) {
            longest = static_cast<long long>(i);
            count = elements.size();
        }
        for (const long long e : elements)
            if (std::llabs(e) > largest) {
                largest = std::llabs(e);
                extreme = static_cast<long long>(i);
            }
    }
    add(longest);
    add(extreme);
    for (std::size_t i = 0; i < g.results.size(); ++i)
        if (g.results[i].ran && g.results[i].judged.verdict == Verdict::AC)
            add(static_cast<long long>(i));
    return chosen;
}

namespace {

// A sanitized run as the second look needs it, kept by the cache.
struct Looked {
    Outcome::Kind kind = Outcome::NotStarted;
    int code = 0;
    std::string detail, output, errors;
};

Looked runLooked(const Program &p, const fs::path &input, const fs::path &folder,
                 const Limits &limits, Box *box)
{
    // The key holds all that the result is taken to depend on: program, limits and the input's
    // content, not its path. A program without an identity gets an empty key, and its run is
    // neither looked up nor kept.
    const std::string key = p.identity.empty() ? ""
                                               : "second look run 1\n" + p.identity + "\n" +
                                                     spelled(limits) + "\n" + readFile(input);
    if (const auto was = key.empty() ? std::nullopt : cached(key)) {
        const std::vector<std::string> &v = *was;
        // An entry with another number of fields is passed over and the program is run again. The
        // order here must match that of keep below, and because the kind is stored as a number,
        // renumbering Outcome::Kind would change what kept entries mean.
        if (v.size() == 5)
            return {static_cast<Outcome::Kind>(std::atoi(v[0].c_str())), std::atoi(v[1].c_str()),
                    v[2], v[3], v[4]};
    }
    Looked l;
    const Outcome o = runOnce(p, input, folder, limits, box, &l.errors);
    l.kind = o.kind;
    l.code = o.code;
    l.detail = describe(o);
    l.output = o.output;
    // A time-out of the machine's, not the program's, is not kept.
    if (!key.empty() && (o.kind != Outcome::TimedOut || timedOutOnItsOwn(o, limits)))
        keep(key, {std::to_string(static_cast<int>(l.kind)), std::to_string(l.code), l.detail,
                   l.output, l.errors});
    return l;
}

} // namespace

SecondBuild::SecondBuild(const std::string &source, const fs::path &folder,
                         const std::vector<std::string> &compilers, Build b, const Limits &given,
                         bool sandboxed)
    : runs(folder / "runs")
{
    std::error_code ec;
    const fs::path path = fs::absolute(source, ec);
    b.sanitizerOptions = sanitizerOptions(given);
    Compiled c;
    // Tries the compilers in order until one builds, skipping a repeat of the one before.
    // Afterwards c belongs to the last one tried, so the log reported below is that one's.
    for (std::size_t i = 0; i < compilers.size() && !c.built; ++i) {
        if (i > 0 && compilers[i] == compilers[i - 1])
            continue;
        c = compile(compilers[i], path, folder / "build", b);
    }
    if (!c.built) {
        // From here on a non-empty problem makes lookAt and lookAtExtremes return at once, so the
        // members left unset below are not used by them.
        problem = "a második fordítás nem sikerült: " + firstLine(c.log);
        // Where the compiler refused the source itself, not where the machine stopped it.
        if (c.decided) {
            Finding f;
            f.kind = Finding::NotBuilt;
            f.said = firstLine(c.log);
            findings.push_back(f);
        }
        return;
    }
    program = c.program;
    program.identity = c.key;
    program.sandboxed = sandboxed && program.sandboxed;
    // The sanitizers reserve far more address space than any memory limit
    // allows: they bound the program's memory themselves (sanitizerOptions),
    // the box its whole tree, a child it forks too; and they are slower.
    limits = given;
    limits.memoryBytes = 0;
    // Must be worked out from given, not from limits: memoryBytes was just cleared there, and
    // residentBound would take its default of 2048 MiB.
    limits.treeBytes = residentBound(given);
    if (limits.seconds > 0)
        limits.seconds *= 3;
    if (program.sandboxed)
        box = boxFor(program, runs, processCap);
    else
        program.identity.clear(); // a run outside the sandbox is not kept
    // The file name is what report lines are matched against, and the text is where arrayAt finds
    // variable names.
    name = path.filename().string();
    text = readFile(path);
}

// Runs one input and adds what it shows. Evidence is taken in order: a sanitizer report, then an
// abnormal end, then a differing output, and the first that applies ends the look. plain is the
// plain build's result on the same input, or null where there is none; the last two steps add
// nothing then.
void SecondBuild::lookAt(const fs::path &file, const std::string &input, const Judged *plain,
                         const std::string &expected, std::size_t acRule, bool outputsCompared)
{
    if (!problem.empty() || outOfTime)
        return;
    std::string shownText;
    const auto found = [&](Finding f) {
        // The same fault on several inputs is listed once, with the input that showed it first.
        for (const Finding &had : findings)
            if (had.kind == f.kind && had.line == f.line && had.variable == f.variable &&
                had.part == f.part)
                return;
        f.inputText = shownText;
        findings.push_back(f);
    };
    const Looked l = runLooked(program, file, runs, limits, box.get());
    // A time-out here makes later calls return at once, though what this run printed is still
    // read.
    outOfTime = l.kind == Outcome::TimedOut;
    // "--seed 10" tells a student nothing: the input itself does. The one of
    // the most elements is said in words instead.
    const bool described = input.rfind(extremesInput, 0) == 0;
    if (!described) {
        shownText = readFile(file);
        if (shownText.size() > 600) {
            // Cuts at a space or newline, so that a number is not shown with its last digits
            // missing.
            const std::size_t end = shownText.find_last_of(" \n", 600);
            shownText.replace(end == std::string::npos ? 600 : end, std::string::npos, " …\n");
        }
    }
    std::vector<Finding> reported = readReports(l.errors, name, text);
    for (Finding &f : reported) {
        f.input = input;
        found(f);
    }
    // Tests reported and not findings: even when each report was a known one, the run was cut
    // short and its output is not worth comparing.
    if (!reported.empty())
        return;
    // Where no plain run is known (an input of its own), a crash may be
    // the plain build's too: only the sanitizers' reports count there.
    const bool plainFinished =
        plain != nullptr && plain->outcome.kind == Outcome::Exited && plain->outcome.code == 0;
    if (!(l.kind == Outcome::Exited && l.code == 0)) {
        if (plainFinished) {
            Finding f;
            f.kind = Finding::Crash;
            f.said = l.detail;
            f.input = input;
            found(f);
        }
        return;
    }
    // Where another checker decides, another output may be right too.
    if (plain == nullptr || !outputsCompared)
        return;
    // The same source on the same input was right in the plain build for this part and is wrong
    // here, which is taken as a sign of a value never set. No line is known, so the part stands in
    // the finding instead.
    const task::Split e = task::split(expected), s = task::split(l.output);
    for (std::size_t k = 0; k < task::partCount; ++k)
        if (plain->parts.size() > k && plain->parts[k] &&
            !rules[acRule].same(e.part(k), s.part(k))) {
            Finding f;
            f.kind = Finding::Uninitialised;
            f.part = task::parts[k];
            f.input = input;
            found(f);
        }
}

// lookAt recognises the made input by this beginning, so the name that lookAtExtremes passes has
// to start with it.
const char *const extremesInput = "a legtöbb elemű, szélső értékekből álló bemenet";

void SecondBuild::lookAtExtremes(const task::Domain &d)
{
    if (!problem.empty() || outOfTime)
        return;
    // One past the sequence is outside the array only at the most
    // elements, and sums overflow at the extremes: the largest first, then
    // the smallest, so a sum reaches both ends.
    const long long half = d.countHi / 2;
    std::vector<long long> elements;
    // With countHi 5, hi 100 and lo -100 the elements are 100, 100, -100, -100, -100: a running
    // sum climbs to 200 and ends at -100. With an odd count the extra element is a smallest one.
    for (long long i = 0; i < d.countHi; ++i)
        elements.push_back(i < half ? d.hi : d.lo);
    extremes = std::to_string(d.countHi) + " elemből áll: az első " + std::to_string(half) +
               " mind " + std::to_string(d.hi) + ", a többi " + std::to_string(d.lo);
    const fs::path file = runs.parent_path() / "extremes.in";
    writeFile(file, inputOf(elements));
    // There is no plain run and no expected output for this input, so only sanitizer reports can
    // add a finding.
    lookAt(file, std::string(extremesInput) + "en", nullptr, "", 0, false);
}

std::unique_ptr<SecondBuild> buildAgain(const std::string &source, const fs::path &folder,
                                        const std::string &cxx, Build b, const GradeOptions &o)
{
    // The second name is the fallback if the first compiler fails; where both are the same, the
    // constructor tries it once.
    return std::make_unique<SecondBuild>(source, folder, std::vector<std::string>{cxx, o.cxx},
                                         std::move(b), o.limits, true);
}

// The graded inputs go first, so a fault they share with the made inputs is reported with an input
// that was really graded. If the build failed, the looks do nothing and the constructor's problem
// and findings are returned.
SecondLook lookAgain(SecondBuild &second, const GradeOptions &o, const std::vector<Input> &inputs,
                     const Graded &g)
{
    const bool compared = o.checkers.empty();
    for (const std::size_t i : inputsToLookAt(g, inputs))
        second.lookAt(inputs[i].file, inputName(inputs[i]), &g.results[i].judged,
                      inputs[i].expected, o.acRule, compared);
    // Not where the plain build ran out of time: on the most elements there
    // are, the slower build would too, at three times the limit.
    if (g.timeOuts == 0)
        second.lookAtExtremes(o.kind.domain);
    // A part of '\0' means that there is no smallest input. One on which the plain build timed out
    // is left out, as the slower build would hardly finish it.
    if (g.smallest.part != '\0' &&
        !(g.smallest.stop.stopped && g.smallest.stop.outcome.kind == Outcome::TimedOut)) {
        const fs::path file = second.folder() / "smallest.in";
        writeFile(file, g.smallest.input);
        second.lookAt(file, "a legkisebb hibás bemeneten", nullptr, "", o.acRule, compared);
    }
    return {second.findings, second.problem};
}

namespace {

// Empty where this compiler builds and runs a sanitized program here;
// otherwise why not.
std::string sanitizersProblem(const std::string &cxx, const fs::path &folder, Build b,
                              const Limits &limits)
{
    const fs::path source = folder / "probe.cpp";
    emptyFolder(folder);
    writeFile(source, "#include <iostream>\nint main() { std::cout << 1; }\n");
    // The probe carries the same options text as the real build, so a compiler that cannot take it
    // is found out here.
    b.sanitizerOptions = sanitizerOptions(limits);
    b.memoryLimit = false;
    const Compiled c = compile(cxx, source, folder / "build", b);
    if (c.outcome.kind == Outcome::NotStarted)
        return "nincs " + cxx + " nevű fordító";
    if (!c.built)
        return "a fordító (" + cxx + ") nem fordít a hibakeresőkkel (" + firstLine(c.log) + ")";
    Limits l;
    l.seconds = 10;
    const Outcome o = runOnce(c.program, nullDevice, folder, l);
    // Building is not enough: the program must also start, print exactly "1" and exit with 0.
    if (o.kind != Outcome::Exited || o.code != 0 || o.output != "1")
        return "a hibakeresőkkel fordított program itt nem fut (" + describe(o) + ")";
    return "";
}

} // namespace

// Prefers clang++ and falls back to cxx. problem is written only when clang++ fails, and then
// tells why cxx does not work either; an empty return means that neither can be used.
std::string secondLookCompiler(const std::string &cxx, const fs::path &folder, const Build &b,
                               const Limits &limits, std::string &problem)
{
    if (sanitizersProblem("clang++", folder / "clang", b, limits).empty())
        return "clang++";
    problem = sanitizersProblem(cxx, folder / "own", b, limits);
    return problem.empty() ? cxx : "";
}

} // namespace check
