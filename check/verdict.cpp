#include "verdict.h"

namespace check {

// clang-format off
const VerdictInfo verdicts[] = {
    {Verdict::AC,  "AC",  "elfogadva"},
    {Verdict::PE,  "PE",  "formai hiba"},
    {Verdict::WA,  "WA",  "rossz válasz"},
    {Verdict::TLE, "TLE", "időtúllépés"},
    {Verdict::RE,  "RE",  "futási hiba"},
    {Verdict::CE,  "CE",  "fordítási hiba"},
};
// clang-format on
const std::size_t verdictCount = sizeof verdicts / sizeof verdicts[0];

namespace {

const VerdictInfo &info(Verdict v)
{
    for (const VerdictInfo &row : verdicts)
        if (row.verdict == v)
            return row;
    return verdicts[0];
}

} // namespace

const char *word(Verdict v)
{
    return info(v).word;
}

const char *meaning(Verdict v)
{
    return info(v).meaning;
}

} // namespace check
