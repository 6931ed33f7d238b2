#include "judge.h"

#include <sstream>

namespace check {

const char *word(Verdict v)
{
    static const char *const words[] = {"AC", "PE", "WA", "TLE", "RE", "CE"};
    return words[static_cast<int>(v)];
}

Ran runOnce(const std::string &command, const fs::path &input, const fs::path &folder,
            const Limits &limits)
{
    const fs::path work = folder / "work", output = folder / "output.txt";
    emptyFolder(work);
    std::error_code ec;
    Run r;
    r.command = {command};
    r.input = fs::absolute(input, ec).string();
    r.output = output.string();
    r.folder = work.string();
    r.limits = limits;
    Ran ran;
    ran.outcome = run(r);
    if (fs::exists(output, ec))
        ran.output = readFile(output);
    return ran;
}

std::string differenceText(const std::string &expected, const std::string &actual)
{
    const Difference d = firstDifference(expected, actual);
    if (d.line == 0)
        return "csak a sorvégek térnek el (CR LF vagy LF)\n";
    return "első eltérés: " + std::to_string(d.line) + ". sor\nvárt:   " + d.expected +
           "\nkapott: " + d.actual + "\n";
}

Judged judge(const Ran &ran, const std::string &expected, const Limits &limits)
{
    Judged j;
    const Outcome &out = ran.outcome;
    if (out.kind == Outcome::TimedOut) {
        j.verdict = Verdict::TLE;
        std::ostringstream s;
        s << "túllépte az időkorlátot (" << limits.seconds << " s)\n";
        j.detail = s.str();
    } else if (out.kind == Outcome::OutputLimit) {
        j.verdict = Verdict::RE;
        j.detail = "túl sok kimenetet írt (több mint " + std::to_string(limits.outputBytes >> 20) +
                   " MiB)\n";
    } else if (out.kind != Outcome::Exited || out.code != 0) {
        j.verdict = Verdict::RE;
        j.detail = describe(out) + "\n";
    } else {
        for (int r = 0; r < ruleCount; ++r)
            j.passes[r] = sameUnder(rules[r], expected, ran.output);
        j.verdict = j.passes[static_cast<int>(Rule::LineEnds)] ? Verdict::AC
                    : j.passes[static_cast<int>(Rule::Tokens)] ? Verdict::PE
                                                               : Verdict::WA;
        if (j.verdict != Verdict::AC)
            j.detail = differenceText(expected, ran.output);
    }
    return j;
}

} // namespace check
