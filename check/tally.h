// A submission's runs counted into its row, its score, the parts it failed,
// and what the class's rows together say of the reference. Pure: over the
// data of grading.h, with an input's text asked for where a row keeps it.
#ifndef FELADAT_CHECK_TALLY_H
#define FELADAT_CHECK_TALLY_H

#include "grading.h"

#include <functional>
#include <string>
#include <vector>

namespace check {

// An input's text by its place among the inputs (grading reads its file).
using InputText = std::function<std::string(std::size_t)>;

// One run's result counted into its submission's row: i is the input's
// place. The row starts as a Graded made for the task: passes for every
// rule, partsPassed for every part.
void tally(Graded &g, const InputResult &res, const Input &in, std::size_t i,
           const InputText &textOf);

// Over the inputs that ran: those after the time-out budget say nothing. A
// share of a part's points per input, or all of them only for every input
// right. Writers round it, once, where they show it.
double scoreOf(const Graded &g, const GradeOptions &o);

// Each part it failed, with the first input that shows it.
std::vector<PartFailure> partFailures(const Graded &g, const std::vector<Input> &inputs,
                                      const InputText &textOf);

// Where more than half of the submissions that ran fail a part, and more than
// half write the same line for it on an input.
std::vector<Doubt> doubtsOf(const Grading &gr);

} // namespace check

#endif
