// How the class did, from a grading's rows: the scores' spread, each
// variant's and each part's share passed, and the wrong answers most of
// the class gave. Rows with nothing handed in (NS) are not counted.
#ifndef FELADAT_CHECK_STATISTICS_H
#define FELADAT_CHECK_STATISTICS_H

#include "grading.h"

#include <string>
#include <utility>
#include <vector>

namespace check {

struct Spread {
    int count = 0;
    double mean = 0, median = 0;
    std::vector<double> partsPassed; // per part, the share of them right on every input
};

struct Statistics {
    // Scores in bins a point wide, the last holding the maximum too: bin k
    // is [k, k + 1); empty without points.
    std::vector<int> histogram;
    Spread all;
    std::vector<std::pair<std::string, Spread>> variants; // in the table's order
    // Per part, the three lines most often given where the part was wrong
    // (each student's first), with how many gave each.
    std::vector<std::vector<std::pair<std::string, int>>> wrong;
};

Statistics statisticsOf(const Grading &g);

} // namespace check

#endif
