/*
 * Answers questions about a finished grading from its stored counts, running nothing. A part's
 * standing comes from comparing its passes with the inputs run and the results held; the tables
 * pair enum values with the names used for them outside the code.
 */
#include "grading.h"

#include "words.h"

#include <algorithm>

namespace check {

std::string inputName(const Input &in)
{
    return in.sample ? withArticle(in.name) + " mintán"
                     : "a --seed " + std::to_string(in.seed) + " bemeneten";
}

bool undecidedPart(const Graded &s, std::size_t k)
{
    const char part = task::parts[k];
    // A checker failure with part '\0' names no single part, so it leaves every part open.
    if (s.checkerFailedOn < 0 || (s.checkerFailed.part != '\0' && s.checkerFailed.part != part))
        return false;
    // Wrong on another input is wrong, whatever the checker left undecided.
    return std::none_of(s.failures.begin(), s.failures.end(),
                        [part](const PartFailure &f) { return f.part == part; });
}

bool partRight(const Graded &s, std::size_t k)
{
    // Passes may be fractions, so equality needs full marks on each input: 9.5 of 10 is not right.
    // Where results are held, ran must also match their number.
    return !nothingRan(s.verdict) && s.ran > 0 && k < s.partsPassed.size() &&
           s.partsPassed[k] == s.ran &&
           (s.results.empty() || s.ran == static_cast<int>(s.results.size()));
}

bool rightWhereRan(const Graded &s, std::size_t k)
{
    // With 200 results, 50 run and 50 passed, this holds and partRight does not.
    return !nothingRan(s.verdict) && s.ran > 0 && k < s.partsPassed.size() &&
           s.partsPassed[k] == s.ran && !partRight(s, k);
}

const ShowInputsRow showInputsRows[3] = {
    {ShowInputs::All, "all", "minden hibás részfeladatnál egy bemenetet, a várt és a kapott sort"},
    {ShowInputs::Smallest, "smallest", "csak a legkisebb hibás bemenetet"},
    {ShowInputs::None, "none", "egyet sem: csak azt, melyik részfeladat és hányszor hibás"},
};

const FindingKind findingKinds[] = {
    {Finding::Uninitialised, "uninitialised"}, {Finding::OutOfBounds, "out_of_bounds"},
    {Finding::Overflow, "signed_overflow"},    {Finding::DivisionByZero, "division_by_zero"},
    {Finding::NoReturn, "no_return_value"},    {Finding::Crash, "crash"},
    {Finding::NotBuilt, "not_built"},          {Finding::Other, "other"},
};

const char *kindName(Finding::Kind kind)
{
    // A kind without a row in the table reads as "other".
    for (const FindingKind &k : findingKinds)
        if (k.kind == kind)
            return k.name;
    return "other";
}

const Input &inputOf(const Grading &g, const Graded &s, std::size_t i)
{
    // The index i counts from the submission's own first input: with inputsFrom 40, i = 2 is input
    // 42.
    return g.inputs.at(s.inputsFrom + i);
}

} // namespace check
