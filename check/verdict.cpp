/*
 * Keeps the verdicts and the program's exit statuses as two constant tables, and answers questions
 * about a verdict from its row. The word, meaning and status lookups all go through one search by
 * enum value, while nothingRan relies on the enum's order instead.
 */
#include "verdict.h"

namespace check {

// clang-format off
const VerdictInfo verdicts[] = {
    {Verdict::AC,  "AC",  "elfogadva",      0,  true},
    {Verdict::PE,  "PE",  "formai hiba",    10, true},
    {Verdict::WA,  "WA",  "rossz válasz",   11, true},
    {Verdict::TLE, "TLE", "időtúllépés",    12, true},
    {Verdict::RE,  "RE",  "futási hiba",    13, true},
    // The grading's own status: the checker must be mended, whatever else the class did.
    {Verdict::JE,  "JE",  "az ellenőrző nem tudott dönteni", 2, false},
    {Verdict::CE,  "CE",  "fordítási hiba", 14, false},
    {Verdict::NS,  "NS",  "nincs mit pontozni", 15, false},
};
// clang-format on
const std::size_t verdictCount = sizeof verdicts / sizeof verdicts[0];

const ExitStatus exitStatuses[] = {
    {0, "a minták mind helyesek, illetve a pontozás lefutott"},
    {1, "egy minta nem helyes"},
    {misuseStatus, "hibás használat, vagy az ellenőrzés nem futhat (például nincs homokozó); "
                   "akkor is, ha a tanár ellenőrzője egy beadásnál nem döntött (JE), vagy egy "
                   "késéssel pontozott beadás ideje nem ismert: ekkor előbb mindenkit pontoz"},
    {internalStatus, "belső hiba, a feladat-check hibája: kérlek, jelentsd"},
};
// Counted here because the header declares the array without a size, so other files cannot apply
// sizeof to it.
const std::size_t exitStatusCount = sizeof exitStatuses / sizeof exitStatuses[0];

namespace {

const VerdictInfo &info(Verdict v)
{
    // Matches on the stored verdict, not on position, so the lookup does not depend on the order
    // of the rows.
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

int exitStatus(Verdict v)
{
    return info(v).status;
}

// Holds for CE and NS, the last two enumerators; JE comes just before them and gives false, since
// there a program did run. A verdict added after CE would count as not run.
bool nothingRan(Verdict v)
{
    return v >= Verdict::CE;
}

} // namespace check
