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
    if (s.checkerFailedOn < 0 || (s.checkerFailed.part != '\0' && s.checkerFailed.part != part))
        return false;
    // Wrong on another input is wrong, whatever the checker left undecided.
    return std::none_of(s.failures.begin(), s.failures.end(),
                        [part](const PartFailure &f) { return f.part == part; });
}

} // namespace check
