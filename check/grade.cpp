#include "grade.h"

#include "classroom.h"

#include "cache.h"
#include "compile.h"
#include "kept_row.h"
#include "results.h"
#include "second_look.h"
#include "shrink.h"
#include "tally.h"
#include "text.h"
#include "words.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>
#include <map>
#include <optional>
#include <set>

namespace check {

namespace {

int countOf(const std::string &text, const std::string &what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct Prepared {
    Program program;
    std::string compileLog;
    bool failed = false;
    int warnings = 0;
    bool linkedStatically = false;
    bool fromCache = false;
};

// What every stage of a grading shares, made once by grade(): the options,
// how sources are linked, the reference and the checkers as programs, and
// the scratch folder in which each stage makes its own.
struct Bench {
    const GradeOptions &o;
    fs::path scratch;
    bool statically = false;
    Program ref;
    std::vector<Checker> checkers;
    std::string secondCxx; // the second look's compiler; empty: no second look
    Bench(const GradeOptions &options, const fs::path &folder) : o(options), scratch(folder) {}
};

// A worker's place to run one program in: its folder, its box, and the
// checking of what it writes.
struct Station {
    fs::path folder;
    std::unique_ptr<Box> box;
    Checking checking;
    Station(const Bench &b, const Program &program, const fs::path &where)
        : folder(where), box(boxFor(program, where, b.o.limits.processes)),
          checking(b.checkers, b.o.protocol, where, b.o.limits)
    {
    }
};

// "(3. sor)\n  várt:   …\n  kapott: …": where two outputs part, each line
// after its label (the labels of one width).
std::string linesApart(const Difference &d, const std::string &first, const std::string &second)
{
    return "(" + std::to_string(d.line) + ". sor)\n  " + first +
           lineShown(d.expected, d.expectedLength) + "\n  " + second +
           lineShown(d.actual, d.actualLength);
}

// A program handed in as it is: where it is, its size and time, and its
// bytes, as another program put in its place keeps the first three (a zip
// keeps its files' times). Empty, and nothing kept, for one too large to read.
std::string programIdentity(const fs::path &path)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    const auto written = fs::last_write_time(path, ec).time_since_epoch().count();
    if (ec || size > (std::uintmax_t{256} << 20))
        return "";
    try {
        return "program " + path.string() + " " + std::to_string(size) + " " +
               std::to_string(written) + " " + std::to_string(hashOf(readFile(path)));
    } catch (const Failure &) {
        return "";
    }
}

// A script's line of what runs it: a checker that may be a wrapper, or
// import a module beside it.
bool isScript(const fs::path &path)
{
    std::ifstream f(path, std::ios::binary);
    char head[2] = {};
    return f.read(head, 2) && head[0] == '#' && head[1] == '!';
}

// What a folder's files are, as far as a script that reads them sees: each
// file's name, size and time, each folder's name.
std::string folderStamp(const fs::path &folder)
{
    std::vector<std::string> entries;
    std::error_code ec;
    for (fs::directory_iterator e(folder, ec), end; !ec && e != end; e.increment(ec)) {
        const fs::file_status s = e->symlink_status(ec);
        std::string entry = e->path().filename().string();
        if (fs::is_regular_file(s))
            entry += " " + std::to_string(fs::file_size(e->path(), ec)) + " " +
                     std::to_string(fs::last_write_time(e->path(), ec).time_since_epoch().count());
        else if (fs::is_directory(s))
            entry += "/";
        entries.push_back(entry);
    }
    if (ec)
        return "";
    std::sort(entries.begin(), entries.end());
    std::string stamp = "\nbeside it:";
    for (const std::string &e : entries)
        stamp += "\n" + e;
    return stamp;
}

// How the grading builds a source: in the sandbox and with the cache as the
// options say. No limit on the runs (--memory-limit 0) is none on the
// compiler either.
Build buildFor(const GradeOptions &o)
{
    Build b;
    b.memoryLimit = o.limits.memoryBytes > 0;
    b.sandboxed = o.sandboxed;
    b.cached = o.cache;
    return b;
}

Prepared prepare(const std::string &given, const fs::path &folder, const GradeOptions &o,
                 bool statically, SourceKind kind = SourceKind::Solution, bool teachers = false)
{
    Prepared p;
    std::error_code ec;
    const fs::path path = fs::absolute(given, ec);
    if (teachers && !o.defines.empty() && !isSource(given))
        throw Failure(given + ": a változatok paraméterei csak egy forrásba jutnak el "
                              "(-DNÉV=ÉRTÉK), egy kész programba nem: add meg a forrását");
    if (!isSource(given)) {
        p.program.command = path.string();
        p.program.visible = {path.string()};
        p.program.sandboxed = o.sandboxed;
        p.program.identity = o.cache ? programIdentity(path) : "";
        // A checker's script sees its own folder, read only: a wrapper runs
        // the validator beside it. What is there decides its verdicts too.
        // (Where the sandbox's runs may not read it, the script alone, copied.)
        if (kind == SourceKind::Checker && isScript(path) &&
            runsMayRead({path.parent_path().string(), path.string()})) {
            p.program.visible = {path.parent_path().string()};
            const std::string beside = folderStamp(path.parent_path());
            p.program.identity = beside.empty() ? "" : p.program.identity + beside;
        }
        return p;
    }
    Build b = buildFor(o);
    b.statically = statically;
    b.kind = kind;
    if (teachers)
        b.defines = o.defines;
    const Compiled c = compile(o.cxx, path, folder, b);
    // Without the C++ compiler nothing can be graded; without a C compiler
    // only the C sources cannot.
    if (c.outcome.kind == Outcome::NotStarted && !isCSource(given))
        throw Failure("a fordító (" + o.cxx + ") nem indult el: " + c.outcome.detail);
    p.program = c.program;
    p.program.identity = c.key;
    p.fromCache = c.fromCache;
    p.linkedStatically = statically;
    p.warnings = countOf(c.log, "warning:");
    if (!c.built) {
        p.failed = true;
        p.compileLog = compilerMessages(c.log, 10);
        if (p.compileLog.empty())
            p.compileLog = "a fordító: " + describe(c.outcome) + "\n";
    } else {
        p.compileLog = compilerMessages(c.log, 6);
    }
    return p;
}

// Where a run's dialogue first leaves the reference's.
DialogueLines changedDialogue(const std::string &expectedText, const std::string &actualText)
{
    const std::string e = unixLineEnds(expectedText), a = unixLineEnds(actualText);
    std::size_t at = 0;
    while (at < e.size() && at < a.size() && e[at] == a[at])
        ++at;
    const std::size_t from = at == 0 ? 0 : e.rfind('\n', at - 1) + 1;
    const auto lineAt = [from](const std::string &text) {
        return from >= text.size() ? std::string()
                                   : text.substr(from, text.find('\n', from) - from);
    };
    return {lineAt(e).substr(0, 200), lineAt(a).substr(0, 200)};
}

// One run of a submission on an input, judged, with what the reports need of it.
InputResult runOn(const Program &program, const Input &in, const fs::path &folder,
                  const GradeOptions &o, Box *box, Checking &checking)
{
    InputResult res;
    res.ran = true;
    std::string dialogue;
    res.judged = checking.judge(runOnce(program, in.file, folder, o.limits, box, &dialogue),
                                in.expected, o.acRule, in.file, in.expectedAccepted);
    res.judged.outOfMemory = ranOutOfMemory(res.judged, dialogue);
    if (dialogue.size() > errorsKept) {
        res.errorsCut = true;
        dialogue.resize(errorsKept);
    }
    // The prompts, where the run got through them: a crash may cut them short.
    const Verdict v = res.judged.verdict;
    if (v != Verdict::RE && v != Verdict::TLE && !sameDialogue(in.dialogue, dialogue)) {
        res.dialogueSame = false;
        res.dialogueChange = changedDialogue(in.dialogue, dialogue);
        if (o.requireDialogue)
            res.judged.verdict = std::max(v, Verdict::PE);
    }
    // The report needs the first difference, which the judging kept, and
    // the lines of the parts that failed, not the whole output.
    const task::Split lines = task::split(res.judged.outcome.output);
    res.wrongLines.resize(task::partCount);
    for (std::size_t k = 0; k < task::partCount; ++k)
        if (!res.judged.parts[k])
            res.wrongLines[k] = lines.lines[k].substr(0, 200);
    res.outputBytes = res.judged.outcome.output.size();
    res.judged.outcome.output.clear();
    res.judged.outcome.output.shrink_to_fit();
    return res;
}

// The first input of the task's domain that it fails, made as small as it
// goes (or as an earlier grading made it).
Shrunk smallestFailing(const Graded &g, const Program &program, const std::vector<Input> &inputs,
                       const Bench &b, Station &st)
{
    const GradeOptions &o = b.o;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const InputResult &res = g.results[i];
        std::vector<long long> elements;
        // An output of megabytes is shown by its first difference alone:
        // shrinking would write it a hundred times more.
        if (!res.ran || res.judged.verdict == Verdict::AC || res.judged.verdict == Verdict::TLE ||
            res.judged.verdict == Verdict::JE || res.outputBytes > shrunkOutputMost ||
            res.judged.outcome.kind == Outcome::OutputLimit ||
            !elementsOf(readFile(inputs[i].file), elements))
            continue;
        const auto failed = std::find(res.judged.parts.begin(), res.judged.parts.end(), false);
        if (failed == res.judged.parts.end())
            continue;
        const auto k = static_cast<std::size_t>(failed - res.judged.parts.begin());
        const std::string key =
            shrinkKey(b.ref, program, elements, k, res.judged.verdict, o, b.checkers);
        Shrunk s;
        if (const auto was = keptShrink(key)) {
            s = *was;
        } else {
            s = shrink(b.ref, program, *st.box, st.checking, elements, k, res.judged.verdict,
                       st.folder, {o.limits, o.kind.domain.countLo, o.acRule});
            keepShrink(key, s);
        }
        if (s.part != '\0')
            return s;
    }
    return {};
}

// --ub-is-wrong: a part whose result the second build changed loses that
// input, and a submission with any finding is not AC.
void judgeByFindings(Graded &g)
{
    for (const Finding &f : g.findings) {
        const std::size_t k = task::partIndex(f.part);
        if (k < g.partsPassed.size() && g.partsPassed[k] >= 1)
            g.partsPassed[k] -= 1;
    }
    if (!g.findings.empty() && g.verdict == Verdict::AC)
        g.verdict = Verdict::WA;
}

Graded gradeOne(const Submission &student, const fs::path &folder, const std::vector<Input> &inputs,
                const Bench &b)
{
    const GradeOptions &o = b.o;
    Graded g;
    g.name = student.name;
    g.student = student;
    g.passes.assign(ruleCount, true);
    g.partsPassed.assign(task::partCount, 0);
    if (!student.problem.empty()) {
        g.verdict = Verdict::NS;
        g.compileLog = student.problem + "\n";
        g.passes.assign(ruleCount, false);
        return g;
    }
    const Prepared p =
        prepare(student.source, folder, o, b.statically, SourceKind::Solution, o.teachersOwn);
    g.compileLog = p.compileLog;
    g.warnings = p.warnings;
    g.linkedStatically = p.linkedStatically;
    g.fromCache = p.fromCache;
    if (p.failed) {
        g.verdict = Verdict::CE;
        g.passes.assign(ruleCount, false);
        return g;
    }
    Station st(b, p.program, folder);
    const InputText textOf = [&](std::size_t i) { return readFile(inputs[i].file); };
    const auto runPlain = [&] {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const Input &in = inputs[i];
            InputResult res;
            // A run that floods its output costs what a time-out costs: both
            // count against one budget.
            if (g.timeOuts + g.floods < o.timeOutBudget) {
                const std::string key = runKey(p.program, in, o, b.checkers);
                if (const auto was = keptRun(key)) {
                    res = *was;
                    // Not where this grading met the same input twice.
                    g.fromEarlier += keptNow(key) ? 0 : 1;
                } else {
                    res = runOn(p.program, in, folder, o, st.box.get(), st.checking);
                    keepRun(key, res, o.limits);
                }
                tally(g, res, in, i, textOf);
            }
            g.results.push_back(res);
        }
    };
    // The second build beside the plain one's runs, as it needs nothing of
    // them; in the sandbox alone, where the compiler's temporary files are
    // its own: outside it they go to TMPDIR, and a compiler stopped by Ctrl-C
    // leaves them there.
    std::unique_ptr<SecondBuild> second;
    const auto buildSecond = [&] {
        second = buildAgain(student.source, folder / "second", b.secondCxx, buildFor(o), o);
    };
    if (b.secondCxx.empty() || !isSource(student.source)) {
        runPlain();
    } else if (o.sandboxed) {
        beside(buildSecond, runPlain);
    } else {
        runPlain();
        buildSecond();
    }
    if (g.ran < static_cast<int>(inputs.size()))
        g.passes.assign(ruleCount, false);
    g.failures = partFailures(g, inputs, textOf);
    g.smallest = smallestFailing(g, p.program, inputs, b, st);
    if (second != nullptr) {
        g.findings = lookAgain(*second, o, inputs, g).findings;
        if (o.ubIsWrong)
            judgeByFindings(g);
    }
    g.score = scoreOf(g, o);
    return g;
}

// The reference's output on an input, which it must produce without fault.
std::string referenceOutput(const Program &ref, const Input &in, const fs::path &folder,
                            const Limits &limits, Box *box, std::string *dialogue = nullptr)
{
    // The same reference on the same input under the same limits wrote this before.
    const std::string key = ref.identity.empty() ? ""
                                                 : "reference run\n" + ref.identity + "\nlimits " +
                                                       spelled(limits) + "\n" + readFile(in.file);
    if (const auto was = key.empty() ? std::nullopt : cached(key)) {
        if (dialogue != nullptr)
            *dialogue = (*was)[1];
        return (*was)[0];
    }
    std::string said;
    const Outcome out = runOnce(ref, in.file, folder, limits, box, &said);
    if (out.kind != Outcome::Exited || out.code != 0)
        throw Failure("a mintamegoldás hibás " + inputName(in) + ": " + describe(out));
    if (!key.empty())
        keep(key, {out.output, said});
    if (dialogue != nullptr)
        *dialogue = said;
    return out.output;
}

Program reference(const GradeOptions &o, const fs::path &folder, bool statically)
{
    std::error_code ec;
    if (!fs::exists(o.reference, ec))
        throw Failure("nincs ilyen fájl: " + o.reference);
    const Prepared ref = prepare(o.reference, folder, o, statically, SourceKind::Solution, true);
    if (ref.failed)
        throw Failure("a mintamegoldás nem fordul le:\n" + ref.compileLog);
    return ref.program;
}

// The teacher's checkers as programs: compiled like the reference, in
// folders of their own.
std::vector<Checker> checkersOf(const GradeOptions &o, const fs::path &folder, bool statically)
{
    std::vector<Checker> checkers = o.checkers;
    std::error_code ec;
    for (std::size_t i = 0; i < checkers.size(); ++i) {
        Checker &c = checkers[i];
        if (!fs::is_regular_file(c.file, ec))
            throw Failure("nincs ilyen ellenőrző: " + c.file);
        if (!isSource(c.file) && !isProgram(c.file))
            throw Failure("az ellenőrző " + std::string(notProgram) + ": " + c.file);
        const Prepared p =
            prepare(c.file, folder / std::to_string(i), o, statically, SourceKind::Checker, true);
        if (p.failed)
            throw Failure("az ellenőrző nem fordul le (" + c.file + "):\n" + p.compileLog);
        c.program = p.program;
    }
    return checkers;
}

// A checker that rejects the reference's own output (or, for a sample with
// a .out, the reference's output against it) cannot judge the class. True
// where an earlier grading's checking accepted the same output.
bool referenceAccepted(Checking &checking, const Bench &b, const Input &in, const std::string &got,
                       const char *which = "a mintamegoldás")
{
    const std::string key = acceptedKey(in, got, b.o, b.checkers);
    if (!key.empty() && cached(key))
        return true;
    Outcome ran;
    ran.kind = Outcome::Exited;
    ran.output = got;
    const Judged j = checking.judge(ran, in.expected, b.o.acRule, in.file);
    if (j.verdict == Verdict::AC) {
        if (!key.empty())
            keep(key, {"AC"});
        return false;
    }
    const CheckerFailure &f = j.checkerFailed;
    if (j.verdict == Verdict::JE)
        throw Failure(f.who + " nem döntött " + inputName(in) + ": " + f.reason +
                      "\n  ellenőrző: " + f.checker +
                      (f.message.empty() ? std::string() : "\n  az üzenete: " + f.message));
    std::string said;
    for (const std::string &s : j.said)
        if (said.empty())
            said = s;
    throw Failure("az ellenőrző nem fogadja el " + std::string(which) + " kimenetét " +
                  inputName(in) +
                  (in.expectedGiven ? " (a várt kimenet: " + in.name + ".out)" : std::string()) +
                  (said.empty() ? std::string() : "\n  az ellenőrző üzenete: " + said) +
                  "\n  a bemenet:\n" + readFile(in.file));
}

// Generates on, past the inputs asked for, while a class of results is
// unreached, keeping each input that reaches a new one.
void reachEveryClass(Grading &gr, const Bench &b)
{
    const GradeOptions &o = b.o;
    std::set<std::string> left(task::resultClasses().begin(), task::resultClasses().end());
    for (const Input &in : gr.inputs) {
        std::vector<long long> elements;
        // Hostile inputs too, as the dialogue reads them.
        if (readsAs(readFile(in.file), elements))
            for (const std::string &c : task::classesOf(elements, in.expected))
                left.erase(c);
    }
    // Not one of the four result lines on any input: the reference is of
    // another task, whose results these classes do not describe.
    if (left.size() == task::resultClasses().size()) {
        gr.outsideTask = true;
        return;
    }
    const int tries = o.random > 0 ? 400 : 0;
    Station st(b, b.ref, b.scratch / "reference");
    for (int t = 0; t < tries && !left.empty(); ++t) {
        Input in;
        in.seed = o.seed + static_cast<std::uint64_t>(o.random) + static_cast<std::uint64_t>(t);
        in.name = std::to_string(in.seed);
        const std::string text = generateInput(in.seed, o.kind);
        std::vector<long long> elements;
        if (!readsAs(text, elements))
            continue;
        in.file = b.scratch / "inputs" / (in.name + ".in");
        writeFile(in.file, text);
        in.expected = referenceOutput(b.ref, in, st.folder, o.limits, st.box.get(), &in.dialogue);
        bool adds = false;
        for (const std::string &c : task::classesOf(elements, in.expected))
            adds = left.erase(c) > 0 || adds;
        if (adds) {
            if (st.checking.any()) {
                gr.checkedBefore += referenceAccepted(st.checking, b, in, in.expected) ? 1 : 0;
                in.expectedAccepted = true;
            }
            gr.inputs.push_back(in);
            ++gr.extra;
        }
    }
    for (const std::string &c : task::resultClasses())
        if (left.count(c) != 0)
            gr.unreached.push_back(c);
}

// A second reference must write what the first wrote, on every input.
void compareReferences(Grading &gr, const Bench &b)
{
    const GradeOptions &o = b.o;
    GradeOptions second = o;
    second.reference = o.secondReference;
    const Program other = reference(second, b.scratch / "reference-second", b.statically);
    // Where several answers are right, both must be right: the same bytes are not asked.
    Station st(b, other, b.scratch / "reference-second");
    for (const Input &in : gr.inputs) {
        const std::string got = referenceOutput(other, in, st.folder, o.limits, st.box.get());
        if (st.checking.any()) {
            gr.checkedBefore +=
                referenceAccepted(st.checking, b, in, got, "a második mintamegoldás") ? 1 : 0;
            continue;
        }
        if (rules[o.acRule].same(in.expected, got))
            continue;
        const Difference d = firstDifference(in.expected, got);
        const char part = task::partOfLine(d.line);
        throw Failure("a két mintamegoldás eltér " + inputName(in) +
                      (part != '\0' ? ", " + withArticle(partName(part)) + " részfeladatnál" : "") +
                      " " + linesApart(d, "első:    ", "második: ") + "\n  a bemenet:\n" +
                      readFile(in.file));
    }
}

// A class named by a glob (`-- *.cpp`) beside the reference names it too:
// it is no student's.
void leaveOutReferences(Grading &gr)
{
    const GradeOptions &o = gr.options;
    std::error_code ec;
    std::vector<Submission> &rows = gr.roster.submissions;
    for (auto row = rows.begin(); row != rows.end();) {
        bool isReference = false;
        for (const std::string &r : {o.reference, o.secondReference})
            isReference = isReference || (!r.empty() && !row->source.empty() &&
                                          fs::equivalent(r, row->source, ec));
        if (isReference) {
            gr.referencesLeftOut.push_back(row->source);
            row = rows.erase(row);
        } else {
            ++row;
        }
    }
}

// Every machine splits the class alike: by the rows' names alone.
void keepOwnShard(Grading &gr)
{
    const GradeOptions &o = gr.options;
    if (o.shards <= 1)
        return;
    std::vector<Submission> &rows = gr.roster.submissions;
    const auto before = rows.size();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const Submission &row) {
                                  return hashOf(row.name + "\n" + row.id) % o.shards != o.shard - 1;
                              }),
               rows.end());
    gr.otherShards = static_cast<int>(before - rows.size());
}

// The samples, a variant's own in place of the shared ones of their name;
// where it has a folder of its own, the shared folder may hold none.
std::vector<Sample> samplesOf(const GradeOptions &o)
{
    if (o.ownSamples.empty())
        return o.samples.empty() ? std::vector<Sample>() : findSamples(o.samples).samples;
    std::map<std::string, Sample> byName;
    for (const Sample &s : findSamples(o.ownSamples).samples)
        byName[s.name] = s;
    std::vector<Sample> shared;
    try {
        shared = findSamples(o.samples).samples;
    } catch (const Failure &) {
        // a folder of the variants' folders alone
    }
    for (const Sample &s : shared)
        byName.emplace(s.name, s);
    std::vector<Sample> all;
    all.reserve(byName.size());
    for (const auto &entry : byName)
        all.push_back(entry.second);
    return all;
}

// The samples first, then the generated inputs, written into `folder`.
void makeInputs(Grading &gr, const fs::path &folder)
{
    const GradeOptions &o = gr.options;
    std::error_code ec;
    for (const Sample &s : samplesOf(o)) {
        if (s.in.empty())
            throw Failure("hiányzik " + withArticle(s.name) + " minta bemenete (" + s.name +
                          ".in)");
        Input in;
        in.name = s.name;
        in.sample = true;
        in.file = fs::absolute(s.in, ec);
        in.expectedGiven = !s.out.empty();
        in.expected = in.expectedGiven ? readFile(s.out) : "";
        gr.inputs.push_back(in);
    }
    gr.samples = static_cast<int>(gr.inputs.size());
    emptyFolder(folder);
    for (long long i = 0; i < o.random; ++i) {
        Input in;
        in.seed = o.seed + static_cast<std::uint64_t>(i);
        in.name = std::to_string(in.seed);
        in.file = folder / (in.name + ".in");
        writeFile(in.file, generateInput(in.seed, o.kind));
        gr.inputs.push_back(in);
    }
    if (gr.inputs.empty())
        throw Failure("nincs mit pontozni: nincs minta, és a --random értéke 0");
}

// The reference's output and dialogue on every input, spread over the
// workers; a failure stops the grading, the first input's that fails.
void runReference(Grading &gr, const Bench &b)
{
    const GradeOptions &o = b.o;
    std::vector<std::exception_ptr> failures(gr.inputs.size());
    std::atomic<int> before{0};
    const std::size_t workers =
        std::max<std::size_t>(1, std::min<std::size_t>(o.jobs, gr.inputs.size()));
    forEach(workers, o.jobs, [&](std::size_t w) {
        Station st(b, b.ref, b.scratch / ("reference-" + std::to_string(w)));
        for (std::size_t i = w; i < gr.inputs.size(); i += workers) {
            Input &in = gr.inputs[i];
            try {
                const std::string got =
                    referenceOutput(b.ref, in, st.folder, o.limits, st.box.get(), &in.dialogue);
                if (!in.expectedGiven)
                    in.expected = got;
                if (st.checking.any()) {
                    if (referenceAccepted(st.checking, b, in, got))
                        ++before;
                    in.expectedAccepted = got == in.expected;
                } else if (in.expectedGiven &&
                           !rules[ruleIndex(defaultRule)].same(in.expected, got)) {
                    const Difference d = firstDifference(in.expected, got);
                    throw Failure("a mintamegoldás kimenete eltér " + withArticle(in.name) +
                                  ".out tartalmától " + linesApart(d, "várt:   ", "kapott: "));
                }
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    });
    for (const std::exception_ptr &f : failures)
        if (f)
            std::rethrow_exception(f);
    gr.checkedBefore += before;
}

// When each clone was handed in; with --at-due, each as it stood at its
// student's due time. Read before any run, as it decides what is graded.
void takeTimes(Grading &gr, const fs::path &folder)
{
    const LatePolicy &p = gr.options.late;
    if (!p.asked())
        return;
    std::size_t i = 0;
    for (Submission &s : gr.roster.submissions) {
        readHandedIn(s);
        const auto own = p.extensions.find(identityOf(s));
        if (p.atDue && (own != p.extensions.end() || p.dueGiven))
            takeAtDue(s, own != p.extensions.end() ? own->second : p.due,
                      folder / std::to_string(i++), s.newerLeftOut);
    }
}

// --only: the rows graded (null) and those an earlier grading gives; a
// student neither named nor there is left out.
std::vector<const Carried *> carriedRows(Grading &gr)
{
    const GradeOptions &o = gr.options;
    std::vector<Submission> &rows = gr.roster.submissions;
    if (o.only.empty())
        return std::vector<const Carried *>(rows.size(), nullptr);
    std::vector<Submission> staying;
    std::vector<const Carried *> carried;
    for (Submission &s : rows) {
        const std::string id = identityOf(s);
        const auto c =
            o.carried ? o.carried->find(id) : std::map<std::string, Carried>::const_iterator{};
        if (o.only.count(id) == 0 && (!o.carried || c == o.carried->end())) {
            gr.notCarried.push_back(s.name);
            continue;
        }
        carried.push_back(o.only.count(id) != 0 ? nullptr : &c->second);
        staying.push_back(std::move(s));
    }
    rows = std::move(staying);
    return carried;
}

// A row as the earlier grading left it, on this grading's inputs.
Graded carriedOver(Grading &gr, const Submission &student, const Carried &c)
{
    Graded s = c.row;
    s.name = student.name;
    s.student = student;
    if (c.sourceDigest != student.digest)
        gr.carriedChanged.push_back(student.name);
    if (s.results.empty())
        return s;
    bool same = c.inputs.size() == gr.inputs.size();
    for (std::size_t i = 0; same && i < c.inputs.size(); ++i)
        same = c.inputs[i] == inputName(gr.inputs[i]);
    if (!same)
        throw Failure("--only: " + shown(student.name) +
                      " sora a korábbi pontozásban más bemeneteken áll, mint amilyeneket ez a "
                      "pontozás készít (más a --random, a --seed vagy a minták); a többiek sorait "
                      "csak ugyanazokon a bemeneteken veszem át: pontozd újra az egész osztályt "
                      "--only nélkül");
    if (c.inputsDigest != inputsDigest(gr.inputs, 0, gr.inputs.size()))
        gr.carriedOtherInputs.push_back(student.name);
    return s;
}

// Every submission on every input, spread over the workers; under --only,
// the rows it carries over are taken as they stand.
void gradeEach(Grading &gr, const Bench &b, const std::vector<const Carried *> &carried)
{
    const std::vector<Submission> &students = gr.roster.submissions;
    gr.graded.resize(students.size());
    std::vector<std::size_t> graded;
    for (std::size_t i = 0; i < students.size(); ++i)
        if (carried[i] != nullptr)
            gr.graded[i] = carriedOver(gr, students[i], *carried[i]);
        else
            graded.push_back(i);
    const auto &progress = gr.options.progress;
    std::atomic<std::size_t> done{0};
    if (progress)
        progress(0, graded.size());
    forEach(graded.size(), gr.options.jobs, [&](std::size_t k) {
        const std::size_t i = graded[k];
        gr.graded[i] =
            gradeOne(students[i], b.scratch / ("submission-" + std::to_string(i)), gr.inputs, b);
        if (progress)
            progress(++done, graded.size());
    });
}

// Each source's bytes for the comparison after grading, read while a
// zip's files are still unpacked.
void keepTexts(std::vector<Submission> &rows)
{
    constexpr std::uintmax_t largest = std::uintmax_t{1} << 20;
    for (Submission &s : rows) {
        std::error_code ec;
        if (s.source.empty())
            continue;
        const std::uintmax_t size = fs::file_size(s.source, ec);
        if (!isSource(s.source))
            s.textProblem = "nem C vagy C++ forrás";
        else if (ec)
            s.textProblem = "nem olvasható";
        else if (size > largest)
            s.textProblem = "nagyobb 1 MiB-nál";
        else
            try {
                s.text = readFile(s.source);
            } catch (const Failure &) {
                s.textProblem = "nem olvasható";
            }
    }
}

} // namespace

Similarity similarityOf(const Grading &g)
{
    std::vector<HandIn> handIns;
    std::vector<std::pair<std::string, std::string>> leftOut;
    for (const Graded &s : g.graded)
        if (!s.student.textProblem.empty())
            leftOut.emplace_back(s.name, s.student.textProblem);
        else if (!s.student.source.empty())
            handIns.push_back({s.name, s.student.text, s.variant});
    std::vector<std::string> templates = {skeletonText()};
    if (isSource(g.options.reference))
        templates.push_back(readFile(g.options.reference));
    Similarity sim = compareHandIns(handIns, templates);
    sim.leftOut.insert(sim.leftOut.begin(), leftOut.begin(), leftOut.end());
    return sim;
}

Grading grade(const GradeOptions &o)
{
    Grading gr;
    gr.options = o;
    gr.sandbox = o.sandboxed ? sandboxProblem() : "a homokozó ki van kapcsolva (--no-sandbox)";
    gr.cache = o.cache ? cacheProblem() : "";
    std::error_code ec;
    for (const std::string &r : {o.reference, o.secondReference})
        if (!r.empty() && fs::is_regular_file(r, ec) && !isSource(r) && !isProgram(r))
            throw Failure("a mintamegoldás " + std::string(notProgram) + ": " + r);
    // A part's results go to the merge through the cache alone.
    if (o.shards > 1 && (!o.cache || cacheFolder().empty()))
        throw Failure("--shard: a rész eredményeit a gyorsítótárba teszem, onnan veszi át őket a "
                      "--merge, de most nincs gyorsítótár (" +
                      (!o.cache            ? std::string("--no-cache, vagy homokozó nélkül")
                       : !gr.cache.empty() ? gr.cache
                                           : std::string("nincs FELADAT_CACHE és HOME sem")) +
                      ")");
    Scratch scratch;
    gr.roster = findSubmissions(o.submissions, scratch.path / "unpacked",
                                o.rosterFile.empty() ? nullptr : &o.listed);
    takeTimes(gr, scratch.path / "at-due");
    leaveOutReferences(gr);
    keepOwnShard(gr);
    if (o.takes) {
        std::vector<Submission> &rows = gr.roster.submissions;
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](Submission &row) { return !o.takes(row); }),
                   rows.end());
    }
    for (Submission &s : gr.roster.submissions)
        s.digest = sourceDigest(s.source);
    const std::vector<const Carried *> carried = carriedRows(gr);
    if (o.similarity)
        keepTexts(gr.roster.submissions);
    if (!o.merged.empty() && !o.cache)
        throw Failure("--merge: a részek eredményeit a gyorsítótárba veszem át, de most nincs "
                      "gyorsítótár (--no-cache, vagy homokozó nélkül)");
    signWith(o.mergeKey);
    for (const std::string &folder : o.merged)
        takeIn(folder, gr.takenIn);

    const std::vector<Submission> &students = gr.roster.submissions;
    const bool sourceSubmitted = std::any_of(
        students.begin(), students.end(), [](const Submission &s) { return isSource(s.source); });
    const bool anySource = isSource(o.reference) || sourceSubmitted ||
                           std::any_of(o.checkers.begin(), o.checkers.end(),
                                       [](const Checker &c) { return isSource(c.file); });
    Bench b(o, scratch.path);
    b.statically = anySource && linksStatically(o.cxx, b.scratch / "probe", buildFor(o));
    b.ref = reference(o, b.scratch / "reference", b.statically);
    b.checkers = checkersOf(o, b.scratch / "checkers", b.statically);
    if (o.secondLook && sourceSubmitted) {
        b.secondCxx = secondLookCompiler(o.cxx, b.scratch / "second-probe", buildFor(o), o.limits,
                                         gr.secondLookProblem);
    }

    makeInputs(gr, b.scratch / "inputs");
    runReference(gr, b);
    reachEveryClass(gr, b);
    gr.random = static_cast<int>(gr.inputs.size()) - gr.samples;
    if (!o.secondReference.empty())
        compareReferences(gr, b);

    for (Input &in : gr.inputs)
        in.digest =
            hashOf(std::to_string(in.expected.size()) + ":" + in.expected + readFile(in.file));
    gradeEach(gr, b, carried);
    gr.doubts = doubtsOf(gr);
    return gr;
}

std::vector<std::string> writeExpected(const GradeOptions &o, const std::string &folder,
                                       std::vector<std::string> &kept)
{
    const Samples found = findSamples(folder);
    Scratch scratch;
    const Program ref = reference(o, scratch.path / "reference",
                                  isSource(o.reference) &&
                                      linksStatically(o.cxx, scratch.path / "probe", buildFor(o)));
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
        // A .out written by hand is the one guard against a wrong reference.
        if (fs::exists(out, ec)) {
            kept.push_back(out.string());
            continue;
        }
        writeFile(out, referenceOutput(ref, in, scratch.path / "reference", o.limits, nullptr));
        written.push_back(out.string());
    }
    return written;
}

} // namespace check
