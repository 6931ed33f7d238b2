// Grading: submissions against a reference solution, on samples and on
// generated inputs, with a verdict per submission and a column per way of
// comparing.
#ifndef FELADAT_CHECK_GRADE_H
#define FELADAT_CHECK_GRADE_H

#include "generate.h"
#include "process.h"

#include <cstdint>
#include <string>
#include <vector>

namespace check {

struct Options {
    std::string samples; // folder or NAME.in; empty: none
    double seconds = 2;
    double megabytes = 256;
    std::string reference;
    long long random = 200;
    std::uint64_t seed = 0;
    InputKind kind;
    std::string range; // as given, for the replay command
    std::string csv;   // file for the CSV report; empty: none
    std::string writeExpected;
    std::string cxx = "c++";
    unsigned jobs = 1;
    std::vector<std::string> programs;

    Limits limits() const;
};

// Each returns the exit status of feladat-check; both throw Failure.
int grade(const Options &o);
int writeExpected(const Options &o);

} // namespace check

#endif
