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

// A known-wrong solution's mistake with the teacher's sentence for it
// (NAME.txt, or NAME.VARIANT.txt, beside its source): per part, each
// input's wrong line, "" where that part was right.
struct KnownMistake {
    std::string sentence;
    std::vector<std::vector<std::string>> wrong;
};

// Grades them under `o` (its variant's macros, inputs and samples) before
// any student; throws Failure naming the first that passes. The mistakes of
// those with a sentence come back.
std::vector<KnownMistake> checkMustFail(const GradeOptions &o,
                                        const std::vector<std::string> &variants);

// Each graded row's hints: a known mistake's sentence for a part the row
// got wrong on exactly that mistake's inputs, with exactly its lines, so
// that a student who does not make that mistake never sees it. The rows
// must have been graded on the inputs the mistakes were.
void giveHints(Grading &g, const std::vector<KnownMistake> &mistakes);

} // namespace check

#endif
