// Shrinking: from an input on which a submission fails a task, a smaller one
// on which it still fails that task the same way, for the report to show.
#ifndef FELADAT_CHECK_SHRINK_H
#define FELADAT_CHECK_SHRINK_H

#include "checker.h"
#include "judge.h"

#include <string>
#include <vector>

namespace check {

// The smallest input found on which a submission still fails a task the same way.
struct Shrunk {
    char part = '\0'; // none found
    std::string input;
    std::string expected, actual; // that part's line of each output, cut at 200 bytes
    std::size_t expectedLength = 0, actualLength = 0; // before the cut
    Stop stop;        // for a run that ends in a fault there: how it ended
    std::string said; // the checker's message on it, where a checker judged it
};

// What bounds the inputs tried: the runs' limits, the fewest elements an
// input may have, and the compare rule a part is judged by.
struct ShrinkWithin {
    Limits limits;
    long long fewestElements = 0;
    std::size_t acRule = 0;
};

// The inputs shrink() tries at most for one submission.
constexpr int shrinkSteps = 150;

// Shrinks `elements`, on which `sub` fails part k with `verdict`, while it
// fails part k so, trying at most shrinkSteps inputs; the reference runs in
// a box of its own in folder/reference. No part: nothing smaller, or it did
// not fail so on `elements` itself.
Shrunk shrink(const Program &ref, const Program &sub, Box &subBox, Checking &checking,
              std::vector<long long> elements, std::size_t k, Verdict verdict,
              const fs::path &folder, const ShrinkWithin &within);

} // namespace check

#endif
