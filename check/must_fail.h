// The teacher's known-wrong solutions (--must-fail), each of which must
// fail: one that passes says the inputs are too weak, or a variant too easy.
#ifndef FELADAT_CHECK_MUST_FAIL_H
#define FELADAT_CHECK_MUST_FAIL_H

#include "grading.h"

#include <string>
#include <vector>

namespace check {

// The folder's files that are tried in a variant ("" where there are
// none): "NAME.VARIANT.cpp" in that variant alone, any other in each.
std::vector<std::string> mustFailIn(const std::string &folder, const std::string &variant,
                                    const std::vector<std::string> &variants);

// Grades them under `o` (its variant's macros, inputs and samples) before
// any student; throws Failure naming the first that passes.
void checkMustFail(const GradeOptions &o, const std::vector<std::string> &variants);

} // namespace check

#endif
