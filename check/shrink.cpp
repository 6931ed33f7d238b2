/*
 * Searches greedily for a smaller input that still fails part k the same way. smaller() lists
 * candidates derived from the current elements, and failsSo runs first the reference, then the
 * submission on one of them through the shared file smaller.in. The first candidate that still
 * fails becomes the new start, until a round finds none or the budget is spent. Whatever failsSo
 * accepted last also left its lines, stop and message in the captured locals, which fill the
 * result.
 */
#include "shrink.h"

#include "generate.h"

#include <memory>

namespace check {

namespace {

// Smaller inputs made from one: the first or the last half of it, an
// element fewer, every element or one of them nearer zero.
std::vector<std::vector<long long>> smaller(const std::vector<long long> &e)
{
    std::vector<std::vector<long long>> c;
    const auto half = static_cast<std::ptrdiff_t>(e.size() / 2);
    // Big cuts come first, since the caller takes the first candidate that fails. Ten elements
    // give the first five, the last five and the first eight.
    if (e.size() > 3) {
        c.emplace_back(e.begin(), e.begin() + half);
        c.emplace_back(e.begin() + half, e.end());
        c.emplace_back(e.begin(), e.end() - half / 2);
    }
    std::vector<long long> halved = e;
    for (long long &v : halved)
        v /= 2;
    // An unchanged copy would fail just as its original did and pass for progress, so it is left
    // out; so is a value equal to e[i] below.
    if (halved != e)
        c.push_back(halved);
    for (std::size_t i = 0; i < e.size(); ++i) {
        std::vector<long long> fewer = e;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
        c.push_back(fewer);
    }
    // Division truncates toward zero, so 7 tries 0, 3 and 6, and -7 tries 0, -3 and -6.
    for (std::size_t i = 0; i < e.size(); ++i)
        for (long long v : {0LL, e[i] / 2, e[i] > 0 ? e[i] - 1 : e[i] + 1}) {
            if (v == e[i])
                continue;
            std::vector<long long> nearer = e;
            nearer[i] = v;
            c.push_back(nearer);
        }
    return c;
}

} // namespace

Shrunk shrink(const Program &ref, const Program &sub, Box &subBox, Checking &checking,
              std::vector<long long> elements, std::size_t k, Verdict verdict,
              const fs::path &folder, const ShrinkWithin &within)
{
    const fs::path file = folder / "smaller.in";
    const std::unique_ptr<Box> refBox = boxFor(ref, folder / "reference", within.limits.processes);
    std::string expected, actual, said;
    Stop stop;
    const auto failsSo = [&](const std::vector<long long> &e) {
        if (static_cast<long long>(e.size()) < within.fewestElements)
            return false;
        writeFile(file, inputOf(e));
        // Without a clean exit of the reference there is no right answer to compare with, so the
        // candidate is refused.
        const Outcome r = runOnce(ref, file, folder / "reference", within.limits, refBox.get());
        if (r.kind != Outcome::Exited || r.code != 0)
            return false;
        const Judged j = checking.judge(runOnce(sub, file, folder, within.limits, &subBox),
                                        r.output, within.acRule, file);
        // WA and PE count as the same failure; a runtime error must stay a runtime error.
        const bool same = verdict == Verdict::RE
                              ? j.verdict == Verdict::RE
                              : j.verdict == Verdict::WA || j.verdict == Verdict::PE;
        if (!same || j.parts[k])
            return false;
        // Written only once the candidate is accepted, so a refused one leaves the last accepted
        // lines in place.
        expected = task::split(r.output).lines[k];
        actual = task::split(j.outcome.output).lines[k];
        stop = {j.verdict == Verdict::RE, j.outcome, j.outOfMemory};
        said = j.said.empty() ? "" : j.said[k];
        return true;
    };
    Shrunk s;
    // This first run is not charged to the budget, and it fills expected and actual even if no
    // candidate is ever accepted.
    if (!failsSo(elements))
        return s;
    // Bounded by inputs tried, never by time: the same class graded on any
    // machine, at any load, shows every student the same input.
    int budget = shrinkSteps;
    for (bool smallerFound = true; smallerFound && budget > 0;) {
        smallerFound = false;
        for (const std::vector<long long> &c : smaller(elements)) {
            if (--budget < 0)
                break;
            if (failsSo(c)) {
                elements = c;
                smallerFound = true;
                break;
            }
        }
    }
    // expected and actual hold the lines of the last input that failed so.
    s.part = task::parts[k];
    s.input = inputOf(elements);
    s.expectedLength = expected.size();
    s.actualLength = actual.size();
    s.expected = expected.substr(0, 200);
    s.actual = actual.substr(0, 200);
    s.stop = stop;
    s.said = said;
    return s;
}

} // namespace check
