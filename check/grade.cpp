#include "grade.h"

#include <algorithm>
#include <atomic>

namespace check {

namespace {

bool isSource(const fs::path &p)
{
    const std::string e = p.extension().string();
    return e == ".cpp" || e == ".cc" || e == ".cxx" || e == ".c++" || e == ".C";
}

int countOf(const std::string &text, const std::string &what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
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

struct Compiled {
    Program program;
    std::string log;
    bool built = false;
    Outcome outcome;
};

// The compiler in a sandbox of its own: it sees the source and writes into
// folder, with its own limits and no cap on the size of what it writes but
// its messages.
Compiled compile(const std::string &cxx, const fs::path &source, const fs::path &folder,
                 bool statically)
{
    emptyFolder(folder);
    const fs::path exe = folder / (std::string("program") + executableSuffix);
    Run r;
    r.command = {cxx, "-std=c++11", "-O2", "-Wall", "-Wextra"};
    if (statically)
        r.command.emplace_back("-static");
    r.command.insert(r.command.end(), {"-o", exe.string(), source.string()});
    r.input = nullDevice;
    r.logBytes = std::size_t{64} * 1024;
    r.folder = folder.string();
    r.limits.seconds = 60;
    r.limits.memoryBytes = std::uint64_t{2} << 30;
    r.limits.processes = 32;
    r.sandboxed = true;
    r.visible = {source.string()};
    Compiled c;
    c.outcome = run(r);
    c.log = c.outcome.log;
    std::error_code ec;
    c.built = c.outcome.kind == Outcome::Exited && c.outcome.code == 0 && fs::exists(exe, ec);
    c.program.command = exe.string();
    c.program.visible = {exe.string()};
    return c;
}

// Whether this compiler links a program statically here: a static program
// starts without loading the C++ runtime, the largest part of a short run.
bool linksStatically(const std::string &cxx, const fs::path &folder)
{
    emptyFolder(folder);
    const fs::path source = folder / "probe.cpp";
    writeFile(source, "#include <iostream>\nint main() { std::cout << 1; }\n");
    return compile(cxx, source, folder / "build", true).built;
}

struct Prepared {
    Program program;
    std::string compileLog;
    bool failed = false;
    int warnings = 0;
    bool linkedStatically = false;
};

Prepared prepare(const std::string &given, const fs::path &folder, const GradeOptions &o,
                 bool statically)
{
    Prepared p;
    std::error_code ec;
    const fs::path path = fs::absolute(given, ec);
    if (!isSource(given)) {
        p.program.command = path.string();
        p.program.visible = {path.string()};
        return p;
    }
    const Compiled c = compile(o.cxx, path, folder, statically);
    if (c.outcome.kind == Outcome::NotStarted)
        throw Failure("a fordító nem indítható: " + describe(c.outcome));
    p.program = c.program;
    p.linkedStatically = statically;
    p.warnings = countOf(c.log, "warning:");
    if (!c.built) {
        p.failed = true;
        p.compileLog = firstLines(c.log, 10);
        if (p.compileLog.empty())
            p.compileLog = "a fordító: " + describe(c.outcome) + "\n";
    } else {
        p.compileLog = firstLines(c.log, 6);
    }
    return p;
}

std::string inputName(const Input &in)
{
    return in.sample ? "a(z) " + in.name + " mintán" : "a " + in.name + " magú bemeneten";
}

// Each thread its own folder, whatever it runs.
fs::path slotFolder(const fs::path &under)
{
    static std::atomic<int> next{0};
    thread_local const int slot = next++;
    return under / std::to_string(slot);
}

std::string replay(const GradeOptions &o, const std::string &submission, const Input &in)
{
    std::error_code ec;
    std::string s =
        "feladat-check --reference " + shellQuoted(fs::absolute(o.reference, ec).string());
    if (in.sample)
        s += " --samples " + shellQuoted(in.file.string()) + " --random 0";
    else
        s += " --random 1 --seed " + std::to_string(in.seed);
    for (const std::string &w : o.replayOptions)
        s += " " + shellQuoted(w);
    return s + " -- " + shellQuoted(fs::absolute(submission, ec).string());
}

Graded gradeOne(const std::string &given, const fs::path &folder, const std::vector<Input> &inputs,
                const GradeOptions &o, bool statically)
{
    Graded g;
    g.name = given;
    g.passes.assign(ruleCount, true);
    g.partsPassed.assign(task::partCount, 0);
    const Prepared p = prepare(given, folder, o, statically);
    g.compileLog = p.compileLog;
    g.warnings = p.warnings;
    g.linkedStatically = p.linkedStatically;
    if (p.failed) {
        g.verdict = Verdict::CE;
        g.passes.assign(ruleCount, false);
        return g;
    }
    int timeOuts = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Input &in = inputs[i];
        InputResult res;
        if (timeOuts < o.timeOutBudget) {
            res.ran = true;
            res.judged =
                judge(runOnce(p.program, in.file, folder, o.limits), in.expected, o.acRule);
            const Judged &j = res.judged;
            ++g.ran;
            if (j.verdict == Verdict::AC)
                ++(in.sample ? g.samplesPassed : g.randomPassed);
            for (std::size_t r = 0; r < ruleCount; ++r)
                g.passes[r] = g.passes[r] && j.passes[r];
            for (std::size_t k = 0; k < task::partCount; ++k)
                g.partsPassed[k] += j.parts[k] ? 1 : 0;
            g.verdict = std::max(g.verdict, j.verdict);
            if (j.verdict != Verdict::AC && g.firstFailed < 0) {
                g.firstFailed = static_cast<int>(i);
                g.replay = replay(o, given, in);
            }
            timeOuts += j.verdict == Verdict::TLE ? 1 : 0;
        }
        g.results.push_back(res);
    }
    if (g.ran < static_cast<int>(inputs.size()))
        g.passes.assign(ruleCount, false);
    for (std::size_t k = 0; k < o.points.size() && k < task::partCount; ++k)
        g.score += o.points[k] * g.partsPassed[k] / static_cast<double>(inputs.size());
    return g;
}

// The reference's output on an input, which it must produce without fault.
std::string referenceOutput(const Program &ref, const Input &in, const fs::path &folder,
                            const Limits &limits)
{
    const Outcome out = runOnce(ref, in.file, folder, limits);
    if (out.kind != Outcome::Exited || out.code != 0)
        throw Failure("a mintamegoldás hibás " + inputName(in) + ": " + describe(out));
    return out.output;
}

Program reference(const GradeOptions &o, const fs::path &folder, bool statically)
{
    std::error_code ec;
    if (!fs::exists(o.reference, ec))
        throw Failure("nincs ilyen fájl: " + o.reference);
    const Prepared ref = prepare(o.reference, folder, o, statically);
    if (ref.failed)
        throw Failure("a mintamegoldás nem fordul le:\n" + ref.compileLog);
    return ref.program;
}

} // namespace

Grading grade(const GradeOptions &o)
{
    Grading gr;
    gr.options = o;
    gr.sandbox = sandboxProblem();
    std::error_code ec;
    for (const std::string &s : o.submissions)
        if (!fs::exists(s, ec))
            throw Failure("nincs ilyen fájl: " + s);
    Scratch scratch;
    const bool statically = linksStatically(o.cxx, scratch.path / "probe");
    const Program ref = reference(o, scratch.path / "reference", statically);

    if (!o.samples.empty()) {
        for (const Sample &s : findSamples(o.samples).samples) {
            if (s.in.empty())
                throw Failure("hiányzik a(z) " + s.name + " minta bemenete (" + s.name + ".in)");
            Input in;
            in.name = s.name;
            in.sample = true;
            in.file = fs::absolute(s.in, ec);
            in.expectedGiven = !s.out.empty();
            in.expected = in.expectedGiven ? readFile(s.out) : "";
            gr.inputs.push_back(in);
        }
    }
    gr.samples = static_cast<int>(gr.inputs.size());
    emptyFolder(scratch.path / "inputs");
    for (long long i = 0; i < o.random; ++i) {
        Input in;
        in.seed = o.seed + static_cast<std::uint64_t>(i);
        in.name = std::to_string(in.seed);
        in.file = scratch.path / "inputs" / (in.name + ".in");
        writeFile(in.file, generateInput(in.seed, o.kind));
        gr.inputs.push_back(in);
    }
    gr.random = static_cast<int>(gr.inputs.size()) - gr.samples;
    if (gr.inputs.empty())
        throw Failure("nincs mit pontozni: nincs minta, és a --random 0");

    // The reference's runs spread over the workers too; a failure stops the
    // grading, the first input's that fails.
    std::vector<std::string> failures(gr.inputs.size());
    forEach(gr.inputs.size(), o.jobs, [&](std::size_t i) {
        Input &in = gr.inputs[i];
        try {
            const std::string got =
                referenceOutput(ref, in, slotFolder(scratch.path / "reference-runs"), o.limits);
            if (!in.expectedGiven)
                in.expected = got;
            else if (!rules[ruleIndex(defaultRule)].same(in.expected, got))
                throw Failure("a mintamegoldás nem a(z) " + in.name + ".out tartalmát írja (" +
                              std::to_string(firstDifference(in.expected, got).line) + ". sor)");
        } catch (const std::exception &e) {
            failures[i] = e.what();
        }
    });
    for (const std::string &f : failures)
        if (!f.empty())
            throw Failure(f);

    gr.graded.resize(o.submissions.size());
    std::vector<std::string> errors(o.submissions.size());
    forEach(o.submissions.size(), o.jobs, [&](std::size_t i) {
        try {
            gr.graded[i] =
                gradeOne(o.submissions[i], scratch.path / ("submission-" + std::to_string(i)),
                         gr.inputs, o, statically);
        } catch (const std::exception &e) {
            errors[i] = e.what();
        }
    });
    for (const std::string &e : errors)
        if (!e.empty())
            throw Failure(e);
    return gr;
}

std::vector<std::string> writeExpected(const GradeOptions &o, const std::string &folder)
{
    const Samples found = findSamples(folder);
    Scratch scratch;
    const Program ref =
        reference(o, scratch.path / "reference", linksStatically(o.cxx, scratch.path / "probe"));
    std::vector<std::string> written;
    std::error_code ec;
    for (const Sample &s : found.samples) {
        if (s.in.empty())
            continue;
        Input in;
        in.name = s.name;
        in.sample = true;
        in.file = fs::absolute(s.in, ec);
        fs::path out = s.in;
        out.replace_extension(".out");
        writeFile(out, referenceOutput(ref, in, scratch.path / "reference", o.limits));
        written.push_back(out.string());
    }
    return written;
}

} // namespace check
