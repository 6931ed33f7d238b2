// Inputs for the program, made from a seed: the same seed gives the same
// input on every platform, so one input replays alone.
#ifndef FELADAT_CHECK_GENERATE_H
#define FELADAT_CHECK_GENERATE_H

#include <cstdint>
#include <string>

namespace check {

struct InputKind {
    // The task's domain: a count from 1 to 100, then that many elements from
    // lo to hi, the count on a line and the elements on the next.
    long long lo = -1000, hi = 1000;
    // Beyond it, what a careless user or a hostile one types: counts outside
    // 1..100 and outside the int range, elements across the whole int range
    // and just outside it, signs, leading zeros, junk, every kind of white
    // space, input that ends early or runs on.
    bool hostile = false;
};

std::string generateInput(std::uint64_t seed, const InputKind &kind);

} // namespace check

#endif
