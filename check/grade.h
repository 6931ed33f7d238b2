// Grading: submissions against a reference solution, on samples and on
// generated inputs. grade() conducts it and gives the data (grading.h);
// report.h presents it.
#ifndef FELADAT_CHECK_GRADE_H
#define FELADAT_CHECK_GRADE_H

#include "grading.h"

#include <string>
#include <vector>

namespace check {

Grading grade(const GradeOptions &o); // throws Failure

// The class's hand-ins compared pair by pair (--similarity), against the
// skeleton and the reference; the rows as named now.
Similarity similarityOf(const Grading &g);

// Runs the reference on each NAME.in of the folder that has no NAME.out yet
// and writes one; returns the files written, and in `kept` those already there.
std::vector<std::string> writeExpected(const GradeOptions &o, const std::string &folder,
                                       std::vector<std::string> &kept);

} // namespace check

#endif
