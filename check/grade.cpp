#include "grade.h"

#include "files.h"
#include "judge.h"
#include "parallel.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace check {

Limits Options::limits() const
{
    Limits l;
    l.seconds = seconds;
    l.memoryBytes = static_cast<std::uint64_t>(megabytes * 1024 * 1024);
    l.outputBytes = outputCap;
    return l;
}

namespace {

const char *ruleName(Rule r)
{
    static const char *const names[] = {"exact", "line_ends", "trailing_blanks", "tokens"};
    return names[static_cast<int>(r)];
}

#ifdef _WIN32
const char *const nullDevice = "NUL";
const char *const programName = "program.exe";
#else
const char *const nullDevice = "/dev/null";
const char *const programName = "program";
#endif

bool isSource(const fs::path &p)
{
    const std::string e = p.extension().string();
    return e == ".cpp" || e == ".cc" || e == ".cxx" || e == ".c++" || e == ".C";
}

std::string firstLines(const std::string &text, int lines)
{
    std::size_t end = 0;
    for (int i = 0; i < lines; ++i) {
        const std::size_t lineEnd = text.find('\n', end);
        if (lineEnd == std::string::npos)
            return text;
        end = lineEnd + 1;
    }
    return text.substr(0, end);
}

std::string indented(const std::string &text, const std::string &by)
{
    std::string s = by;
    for (std::size_t i = 0; i < text.size(); ++i) {
        s += text[i];
        if (text[i] == '\n' && i + 1 < text.size())
            s += by;
    }
    return s.back() == '\n' ? s : s + '\n';
}

struct Program {
    std::string command;      // what runs
    std::string compileError; // the start of the compiler's messages; empty: it built
};

// A source is compiled into folder as the README's bare build does; an
// executable runs as it is.
Program prepare(const std::string &given, const fs::path &folder, const Options &o)
{
    Program p;
    if (!isSource(given)) {
        p.command = programPath(given);
        return p;
    }
    emptyFolder(folder);
    const fs::path exe = folder / programName, log = folder / "compiler.txt";
    std::error_code ec;
    Run r;
    r.command = {o.cxx, "-std=c++11", "-O2", "-o", exe.string(), fs::absolute(given, ec).string()};
    r.input = nullDevice;
    r.output = r.errors = log.string();
    r.folder = folder.string();
    r.limits.seconds = 120;
    r.limits.outputBytes = 1 << 20;
    const Outcome out = run(r);
    if (out.kind == Outcome::NotStarted)
        throw Failure("a fordító nem indítható: " + describe(out));
    if (out.kind != Outcome::Exited || out.code != 0 || !fs::exists(exe, ec)) {
        p.compileError = firstLines(readFile(log), 10);
        if (p.compileError.empty())
            p.compileError = "a fordító: " + describe(out) + "\n";
    }
    p.command = exe.string();
    return p;
}

struct Input {
    std::string name; // the sample's name, or the seed
    bool sample = false;
    std::uint64_t seed = 0;
    fs::path file;
    std::string expected;
};

struct Graded {
    std::string name;
    Verdict verdict = Verdict::AC;
    int samplesPassed = 0, randomPassed = 0;
    bool passes[ruleCount] = {true, true, true, true};
    const Input *first = nullptr; // the first input it failed
    std::string firstDetail;
    bool stopped = false; // after a TLE, the inputs left were not run
    std::string error;    // the grading itself could not go on
};

Graded gradeOne(const std::string &given, const fs::path &folder, const std::vector<Input> &inputs,
                const Options &o)
{
    Graded g;
    g.name = given;
    const Program p = prepare(given, folder, o);
    if (!p.compileError.empty()) {
        g.verdict = Verdict::CE;
        std::fill(std::begin(g.passes), std::end(g.passes), false);
        g.firstDetail = p.compileError;
        return g;
    }
    for (const Input &in : inputs) {
        if (g.stopped)
            break;
        const Judged c =
            judge(runOnce(p.command, in.file, folder, o.limits()), in.expected, o.limits());
        if (c.verdict == Verdict::AC)
            ++(in.sample ? g.samplesPassed : g.randomPassed);
        for (int r = 0; r < ruleCount; ++r)
            g.passes[r] = g.passes[r] && c.passes[r];
        g.verdict = std::max(g.verdict, c.verdict);
        if (c.verdict != Verdict::AC && g.first == nullptr) {
            g.first = &in;
            g.firstDetail = c.detail;
        }
        // Every input left would likely cost the whole time limit too.
        g.stopped = c.verdict == Verdict::TLE;
    }
    return g;
}

// An argument as a shell takes it back: POSIX sh, or Windows' cmd.
std::string quotedArg(const std::string &a)
{
#ifdef _WIN32
    if (!a.empty() && a.find_first_of(" \t\"&|<>()^%") == std::string::npos)
        return a;
    std::string q = "\"";
    for (char c : a)
        q += c == '"' ? std::string("\\\"") : std::string(1, c);
    return q + "\"";
#else
    if (!a.empty() && a.find_first_of(" \t\"'$&|;<>()*?!`\\") == std::string::npos)
        return a;
    std::string q = "'";
    for (char c : a)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
#endif
}

// The command that grades the submission on that one input again.
std::string replay(const Options &o, const std::string &submission, const Input &in)
{
    std::ostringstream s;
    s << "feladat-check --reference " << quotedArg(o.reference);
    if (in.sample) {
        s << " --samples " << quotedArg(in.file.string()) << " --random 0";
    } else {
        if (!o.range.empty())
            s << " --range " << o.range;
        if (o.kind.hostile)
            s << " --hostile";
        s << " --random 1 --seed " << in.seed;
    }
    const Options defaults;
    if (o.seconds != defaults.seconds)
        s << " --time-limit " << o.seconds;
    if (o.megabytes != defaults.megabytes)
        s << " --memory-limit " << o.megabytes;
    s << " " << quotedArg(submission);
    return s.str();
}

std::string csvField(const std::string &f)
{
    if (f.find_first_of(",\"\r\n") == std::string::npos)
        return f;
    std::string q = "\"";
    for (char c : f)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string where(const Input &in)
{
    return in.sample ? "sample:" + in.name : "seed:" + in.name;
}

void report(const Options &o, const std::vector<Input> &inputs, const std::vector<Graded> &graded)
{
    const long long samples =
        std::count_if(inputs.begin(), inputs.end(), [](const Input &in) { return in.sample; });
    const long long random = static_cast<long long>(inputs.size()) - samples;
    std::cout << "mintamegoldás: " << o.reference << "; " << samples << " minta, " << random
              << " generált bemenet";
    if (random > 0)
        std::cout << " (--seed " << o.seed << (o.kind.hostile ? ", --hostile" : "") << ")";
    std::cout << "\n\n";

    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> head = {"submission", "verdict", "samples", "random"};
    for (Rule r : rules)
        head.push_back(ruleName(r));
    rows.push_back(head);
    for (const Graded &g : graded) {
        std::vector<std::string> row = {
            g.name, word(g.verdict),
            g.verdict == Verdict::CE
                ? "-"
                : std::to_string(g.samplesPassed) + "/" + std::to_string(samples),
            g.verdict == Verdict::CE
                ? "-"
                : std::to_string(g.randomPassed) + "/" + std::to_string(random)};
        for (bool pass : g.passes)
            row.push_back(pass ? "yes" : "no");
        rows.push_back(row);
    }
    std::vector<std::size_t> width(head.size(), 0);
    for (const auto &row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            width[c] = std::max(width[c], row[c].size());
    for (const auto &row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c)
            line +=
                row[c] + std::string(c + 1 < row.size() ? width[c] - row[c].size() + 2 : 0, ' ');
        std::cout << line << "\n";
    }

    bool anyDifference = false;
    for (const Graded &g : graded) {
        if (g.verdict == Verdict::AC)
            continue;
        std::cout << "\n" << g.name << ": " << word(g.verdict);
        if (g.first != nullptr) {
            std::cout << ", először "
                      << (g.first->sample ? "a(z) " + g.first->name + " mintán"
                                          : "a " + g.first->name + " magú bemeneten")
                      << "\n  újra: " << replay(o, g.name, *g.first) << "\n";
            anyDifference = anyDifference || g.firstDetail.find("várt:") != std::string::npos;
        } else {
            std::cout << "\n";
        }
        std::cout << indented(g.firstDetail, "  ");
        if (g.stopped)
            std::cout << "  (az időtúllépés után a többi bemenet nem futott)\n";
    }
    if (anyDifference)
        std::cout << "\n(" << legend() << ")\n";

    if (o.csv.empty())
        return;
    std::ostringstream csv;
    csv << "submission,verdict,samples_passed,samples,random_passed,random";
    for (Rule r : rules)
        csv << "," << ruleName(r);
    csv << ",first_failed,replay\n";
    for (const Graded &g : graded) {
        csv << csvField(g.name) << "," << word(g.verdict) << "," << g.samplesPassed << ","
            << samples << "," << g.randomPassed << "," << random;
        for (bool pass : g.passes)
            csv << "," << (pass ? "yes" : "no");
        csv << ","
            << (g.verdict == Verdict::CE ? "compile"
                : g.first                ? where(*g.first)
                                         : "")
            << "," << (g.first ? csvField(replay(o, g.name, *g.first)) : "") << "\n";
    }
    writeFile(o.csv, csv.str());
}

// The reference's output on an input, which it must produce without fault.
std::string referenceOutput(const Program &ref, const Input &in, const fs::path &folder,
                            const Options &o)
{
    const Ran ran = runOnce(ref.command, in.file, folder, o.limits());
    const Outcome &out = ran.outcome;
    if (out.kind != Outcome::Exited || out.code != 0) {
        std::ostringstream s;
        s << "a mintamegoldás hibás a(z) "
          << (in.sample ? in.name + " mintán" : in.name + " magú bemeneten") << ": "
          << (out.kind == Outcome::TimedOut ? "túllépte az időkorlátot" : describe(out));
        throw Failure(s.str());
    }
    return ran.output;
}

Program reference(const Options &o, const fs::path &folder)
{
    std::error_code ec;
    if (!fs::exists(o.reference, ec))
        throw Failure("nincs ilyen fájl: " + o.reference);
    const Program ref = prepare(o.reference, folder, o);
    if (!ref.compileError.empty())
        throw Failure("a mintamegoldás nem fordul le:\n" + ref.compileError);
    return ref;
}

} // namespace

int grade(const Options &o)
{
    std::error_code ec;
    for (const std::string &s : o.programs)
        if (!fs::exists(s, ec))
            throw Failure("nincs ilyen fájl: " + s);
    Scratch scratch;
    const Program ref = reference(o, scratch.path / "reference");

    std::vector<Input> inputs;
    if (!o.samples.empty()) {
        for (const Sample &s : findSamples(o.samples)) {
            if (s.in.empty())
                throw Failure("hiányzik a(z) " + s.name + " minta bemenete (" + s.name + ".in)");
            Input in;
            in.name = s.name;
            in.sample = true;
            in.file = fs::absolute(s.in, ec);
            in.expected = s.out.empty() ? "" : readFile(s.out);
            const std::string got = referenceOutput(ref, in, scratch.path / "reference", o);
            if (s.out.empty())
                in.expected = got;
            else if (!sameUnder(Rule::LineEnds, in.expected, got))
                throw Failure("a mintamegoldás nem a(z) " + s.out.string() + " tartalmát írja:\n" +
                              indented(differenceText(in.expected, got), "  "));
            inputs.push_back(in);
        }
    }
    emptyFolder(scratch.path / "inputs");
    for (long long i = 0; i < o.random; ++i) {
        Input in;
        in.seed = o.seed + static_cast<std::uint64_t>(i);
        in.name = std::to_string(in.seed);
        in.file = scratch.path / "inputs" / (in.name + ".in");
        writeFile(in.file, generateInput(in.seed, o.kind));
        in.expected = referenceOutput(ref, in, scratch.path / "reference", o);
        inputs.push_back(in);
    }

    std::vector<Graded> graded(o.programs.size());
    forEach(o.programs.size(), o.jobs, [&](std::size_t i) {
        try {
            graded[i] = gradeOne(o.programs[i], scratch.path / ("submission-" + std::to_string(i)),
                                 inputs, o);
        } catch (const std::exception &e) {
            graded[i].error = e.what();
        }
    });
    for (const Graded &g : graded)
        if (!g.error.empty())
            throw Failure(g.error);
    report(o, inputs, graded);
    return 0;
}

int writeExpected(const Options &o)
{
    const std::vector<Sample> samples = findSamples(o.writeExpected);
    Scratch scratch;
    const Program ref = reference(o, scratch.path / "reference");
    std::error_code ec;
    for (const Sample &s : samples) {
        if (s.in.empty())
            continue;
        Input in;
        in.name = s.name;
        in.sample = true;
        in.file = fs::absolute(s.in, ec);
        fs::path out = s.in;
        out.replace_extension(".out");
        writeFile(out, referenceOutput(ref, in, scratch.path / "reference", o));
        std::cout << "írva: " << out.string() << "\n";
    }
    return 0;
}

} // namespace check
