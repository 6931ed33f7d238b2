#include "grading.h"

#include "words.h"

namespace check {

std::string inputName(const Input &in)
{
    return in.sample ? withArticle(in.name) + " mintán"
                     : "a --seed " + std::to_string(in.seed) + " bemeneten";
}

} // namespace check
