/*
 * Turns single run results into a submission's totals, then reads those totals back. tally() must
 * have been called for the runs first, because scoreOf() and doubtsOf() rest on the ran and
 * partsPassed it accumulates. partFailures() and doubtsOf() go back to the stored results, where
 * results[i] belongs to inputs[i]. doubtsOf() alone looks across submissions.
 */
#include "tally.h"

#include <algorithm>
#include <map>

namespace check {

void tally(Graded &g, const InputResult &res, const Input &in, std::size_t i,
           const InputText &textOf)
{
    const Judged &j = res.judged;
    // Only the first change is kept, as clearing g.dialogue closes this branch for later runs.
    if (!res.dialogueSame && g.dialogue) {
        g.dialogue = false;
        g.dialogueChange = res.dialogueChange;
    }
    g.errorsCut = g.errorsCut || res.errorsCut;
    ++g.ran;
    if (j.verdict == Verdict::AC)
        ++(in.sample ? g.samplesPassed : g.randomPassed);
    for (std::size_t r = 0; r < ruleCount; ++r)
        g.passes[r] = g.passes[r] && j.passes[r];
    // A non-empty credit holds a share for each part; otherwise a part counts as 1 or 0.
    for (std::size_t k = 0; k < task::partCount; ++k)
        g.partsPassed[k] += j.credit.empty() ? (j.parts[k] ? 1 : 0) : j.credit[k];
    // std::max finds the worst verdict only because the enum is declared in order of severity.
    g.verdict = std::max(g.verdict, j.verdict);
    // A negative index means no such input yet, so the first one stays. A JE is not AC either, so
    // it can set firstFailed below as well.
    if (j.verdict == Verdict::JE && g.checkerFailedOn < 0) {
        g.checkerFailed = j.checkerFailed;
        g.checkerFailedOn = static_cast<int>(i);
        g.checkerFailedInput = textOf(i);
    }
    if (j.verdict != Verdict::AC && g.firstFailed < 0) {
        g.firstFailed = static_cast<int>(i);
        g.firstInput = textOf(i);
    }
    g.timeOuts += j.verdict == Verdict::TLE ? 1 : 0;
    g.floods += j.outcome.kind == Outcome::OutputLimit ? 1 : 0;
}

std::vector<PartFailure> partFailures(const Graded &g, const std::vector<Input> &inputs,
                                      const InputText &textOf)
{
    std::vector<PartFailure> failures;
    for (std::size_t k = 0; k < task::partCount; ++k)
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const InputResult &res = g.results[i];
            // Where the checker decided nothing, nothing is known to be wrong.
            if (!res.ran || res.judged.parts[k] || res.judged.verdict == Verdict::JE)
                continue;
            PartFailure f;
            f.part = task::parts[k];
            f.input = textOf(i);
            const std::string expected = task::split(inputs[i].expected).lines[k];
            f.expected = expected.substr(0, 200);
            f.expectedLength = expected.size();
            f.actual = res.wrongLines[k];
            f.actualLength = f.actual.size();
            const Verdict v = res.judged.verdict;
            // Only these two verdicts mark a stop; for the others f.stop keeps its default.
            if (v == Verdict::RE || v == Verdict::TLE)
                f.stop = {true, res.judged.outcome, res.judged.outOfMemory};
            if (!res.judged.said.empty())
                f.said = res.judged.said[k];
            failures.push_back(f);
            // One input is enough for a part, so the search moves on to the next part.
            break;
        }
    return failures;
}

double scoreOf(const Graded &g, const GradeOptions &o)
{
    double score = 0;
    for (std::size_t k = 0; k < o.points.size() && k < task::partCount; ++k) {
        // Guards the division below.
        if (g.ran == 0)
            continue;
        const double share = g.partsPassed[k] / static_cast<double>(g.ran);
        // The share is taken over the inputs that ran, but whole also requires that all of them
        // ran. With 2 points and 3 of 4 runs right, the share gives 1.5 and allOrNothing gives 0.
        const bool whole = g.partsPassed[k] == g.ran && g.ran == static_cast<int>(g.results.size());
        score += o.points[k] * (o.allOrNothing ? (whole ? 1.0 : 0.0) : share);
    }
    return score;
}

std::vector<Doubt> doubtsOf(const Grading &gr)
{
    std::vector<Doubt> doubts;
    std::vector<const Graded *> ran;
    for (const Graded &g : gr.graded)
        if (!nothingRan(g.verdict) && g.ran > 0)
            ran.push_back(&g);
    // With one or two submissions, more than half would mean all of them, which says little about
    // the reference.
    if (ran.size() < 3)
        return doubts;
    const int most = static_cast<int>(ran.size());
    for (std::size_t k = 0; k < task::partCount; ++k) {
        const auto failing = std::count_if(
            ran.begin(), ran.end(), [k](const Graded *g) { return g->partsPassed[k] < g->ran; });
        // Strictly more than half: 3 of 5 go on (6 > 5), 2 of 4 do not (4 <= 4).
        if (2 * failing <= most)
            continue;
        Doubt d;
        d.part = task::parts[k];
        d.ran = most;
        for (std::size_t i = 0; i < gr.inputs.size(); ++i) {
            std::map<std::string, int> same;
            for (const Graded *g : ran) {
                const InputResult &r = g->results[i];
                // A run that was stopped, crashed or could not be judged has no wrong answer to
                // compare.
                if (r.ran && !r.judged.parts[k] && r.judged.verdict != Verdict::TLE &&
                    r.judged.verdict != Verdict::RE && r.judged.verdict != Verdict::JE)
                    ++same[r.wrongLines[k]];
            }
            // At most one line can hold more than half, so an input is listed at most once for a
            // part.
            for (const auto &line : same)
                if (2 * line.second > most) {
                    d.agreeing = std::max(d.agreeing, line.second);
                    d.inputs.push_back(i);
                }
        }
        if (!d.inputs.empty())
            doubts.push_back(d);
    }
    return doubts;
}

} // namespace check
