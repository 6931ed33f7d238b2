// Inputs for the program, made from a seed: the same seed gives the same
// input on every platform, so one input replays alone.
#ifndef FELADAT_CHECK_GENERATE_H
#define FELADAT_CHECK_GENERATE_H

#include "task.h"

#include <cstdint>
#include <string>
#include <vector>

namespace check {

struct InputKind {
    task::Domain domain;
    // Beyond the domain, what a careless user or a hostile one types: counts
    // outside it and outside the int range, elements across the whole int
    // range and just outside it, signs, leading zeros, junk, every kind of
    // white space, input that ends early or runs on.
    bool hostile = false;
    // Values a task turns on (a variant's parameters): some inputs are made
    // of each, its neighbours and little else, so that `>=` for `>` shows.
    std::vector<long long> near;
};

std::string generateInput(std::uint64_t seed, const InputKind &kind);

// An input of the domain with these elements: the count on a line, the
// elements on the next.
std::string inputOf(const std::vector<long long> &elements);

// The elements of an input that inputOf made; false for any other text.
bool elementsOf(const std::string &input, std::vector<long long> &elements);

// The elements the program's dialogue reads from any input, as it reads
// them (int extraction; the first failed read ends the reading; at most the
// capacity); false when a read fails before the count's elements are in.
bool readsAs(const std::string &input, std::vector<long long> &elements);

} // namespace check

#endif
