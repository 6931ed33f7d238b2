#include "samples.h"

#include "second_look.h"
#include "words.h"

#include <chrono>
#include <ctime>
#include <filesystem>

namespace check {

namespace {

bool endsWithLineBreak(const std::string &text)
{
    return !text.empty() && text.back() == '\n';
}

// When the program file was last written, in local time: a student sees
// that the check ran on the build just made.
std::string builtAt(const std::string &program)
{
    std::error_code ec;
    const auto written = fs::last_write_time(program, ec);
    if (ec)
        return "";
    // The file clock may count from another epoch than the system clock, so only the file's age is
    // carried over: written 90 s ago gives -90 s, added to the system clock's now.
    const auto since = written - fs::file_time_type::clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::system_clock::now() +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
    char text[32] = {};
    const std::tm *local = std::localtime(&t);
    if (local == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local) == 0)
        return "";
    return text;
}

} // namespace

// Samples with a missing half are passed over, and a placeholder that is still AC doesn't count as
// filling.
bool SamplesCheck::filling() const
{
    for (const SampleResult &r : results)
        if (r.checked && r.placeholder && r.judged.verdict != Verdict::AC)
            return true;
    return false;
}

// A sample with a missing half makes this false, while an empty list of results gives true.
bool SamplesCheck::allRight() const
{
    for (const SampleResult &r : results)
        if (!r.checked || r.judged.verdict != Verdict::AC)
            return false;
    return true;
}

SamplesCheck checkSamples(const std::string &program, const std::string &where,
                          const Limits &limits, std::size_t acRule, std::size_t part)
{
    const Samples found = findSamples(where);
    // A program named by its path that is not there: not built, most often.
    std::error_code ec;
    const std::filesystem::path named(program);
    // A bare name has no parent path and skips this test. Otherwise both the name as given and the
    // name with the executable suffix must be absent.
    if (named.has_parent_path() && !std::filesystem::exists(named, ec) &&
        !std::filesystem::exists(program + executableSuffix, ec))
        throw Failure("nincs ilyen program: " + program +
                      " (ha a fordító hibát jelzett, előbb azt javítsd ki, és fordítsd le "
                      "újra)");
    Scratch scratch;
    Program p;
    p.command = programPath(program);
    p.sandboxed = false;

    SamplesCheck c;
    c.stray = found.stray;
    c.built = builtAt(p.command);
    for (const Sample &s : found.samples) {
        SampleResult r;
        r.sample = s;
        // An incomplete sample is still added to the results, unchecked and unjudged.
        r.checked = !s.in.empty() && !s.out.empty();
        if (r.checked) {
            const std::string expected = readFile(s.out), input = readFile(s.in);
            std::string errors;
            const Outcome ran = runOnce(p, s.in, scratch.path, limits, nullptr, &errors);
            if (ran.kind == Outcome::NotStarted)
                throw Failure("a program nem indítható: " + describe(ran));
            r.judged = judge(ran, expected, acRule);
            r.judged.outOfMemory = ranOutOfMemory(r.judged, errors);
            // Compared under the default rule, not acRule, so the rule chosen for grading doesn't
            // change which samples count as placeholders.
            r.placeholder =
                rules[ruleIndex(defaultRule)].same(expected, task::skeletonOutput(input));
            r.inputBom = startsWithBom(input);
            r.expectedBom = startsWithBom(expected);
            r.onlyExpectedEndsLine = r.judged.verdict == Verdict::PE &&
                                     endsWithLineBreak(unixLineEnds(expected)) &&
                                     !endsWithLineBreak(ran.output);
            r.bothEndLine =
                r.judged.verdict == Verdict::AC && endsWithLineBreak(unixLineEnds(ran.output));
            // The judge accepted this output, so AC is lowered to PE here, after bothEndLine was
            // taken from it.
            if (r.bothEndLine)
                r.judged.verdict = Verdict::PE;
            // One part alone (a Classroom step per part): its line decides.
            if (part < task::partCount && r.judged.parts[part]) {
                // Overrides the PE set just above and mistakes in the other parts.
                r.judged.verdict = Verdict::AC;
            } else if (part < task::partCount && r.judged.outcome.kind == Outcome::Exited) {
                // The difference shown is that part's own line.
                const task::Split e = task::split(expected), a = task::split(ran.output);
                Difference d = firstDifference(e.lines[part], a.lines[part]);
                d.line = part + 1;
                r.judged.difference = d;
            }
        }
        c.results.push_back(r);
    }
    return c;
}

void lookAtSamples(SamplesCheck &c, const std::string &source, const std::string &cxx,
                   const Limits &limits, std::size_t acRule)
{
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        throw Failure("nincs ilyen forrás: " + source);
    Scratch scratch;
    // The compiler in the sandbox where there is one: then its build is
    // kept, and the next check starts at the runs.
    Build b;
    b.sandboxed = sandboxProblem().empty();
    b.cached = b.sandboxed;
    // As grading does: no memory limit (0) is none for the compiler either.
    b.memoryLimit = limits.memoryBytes > 0;
    const std::string second =
        secondLookCompiler(cxx, scratch.path / "probe", b, limits, c.secondLookProblem);
    if (second.empty())
        return;
    SecondBuild build(source, scratch.path / "second", {second, cxx}, b, limits, false);
    for (const SampleResult &r : c.results)
        if (r.checked)
            build.lookAt(r.sample.in, withArticle(r.sample.name) + " mintán", &r.judged,
                         readFile(r.sample.out), acRule, true);
    build.lookAtExtremes(task::Domain());
    c.findings = build.findings;
    c.extremes = build.extremes;
    // A source the compiler refused the second time is a finding, said as one.
    if (c.findings.empty())
        c.secondLookProblem = build.problem;
}

} // namespace check
