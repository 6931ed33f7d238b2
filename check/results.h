// A submission's results kept for the next grading: what the reports need of
// each run on each input, and the smallest failing input found, in the cache
// under a key of everything that decides them (the checker itself, the
// program, the input, the expected output and dialogue, the limits, the
// rule, the teacher's checkers). A grading again after one late submission
// runs only that one, and a grading stopped halfway goes on where it was.
#ifndef FELADAT_CHECK_RESULTS_H
#define FELADAT_CHECK_RESULTS_H

#include "grading.h"

#include <optional>
#include <string>
#include <vector>

namespace check {

// A run's flags (which rules it passes, which parts) as kept: "10110".
std::string bitsOf(const std::vector<bool> &v);
std::vector<bool> bitsFrom(const std::string &s);

// Empty where nothing can be kept: a program or a checker of unknown identity.
std::string runKey(const Program &program, const Input &in, const GradeOptions &o,
                   const std::vector<Checker> &checkers);
std::optional<InputResult> keptRun(const std::string &key);
// Only a run that ended as the program made it end: not one the machine
// cut short or slowed past the time limit, nor one that slept past it.
void keepRun(const std::string &key, const InputResult &res, const Limits &limits);

// The teacher's checkers accepted a reference's output on an input: kept, so
// that grading again asks no checker of it. Empty where something that
// decides it has no known identity.
std::string acceptedKey(const Input &in, const std::string &output, const GradeOptions &o,
                        const std::vector<Checker> &checkers);

// For shrinking the input `elements` on which the submission failed part k so.
std::string shrinkKey(const Program &reference, const Program &submission,
                      const std::vector<long long> &elements, std::size_t k, Verdict verdict,
                      const GradeOptions &o, const std::vector<Checker> &checkers);
std::optional<Shrunk> keptShrink(const std::string &key);
void keepShrink(const std::string &key, const Shrunk &s);

} // namespace check

#endif
