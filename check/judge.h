// One run of a program on one input, and its verdict in the words judges use:
// what the samples check and grading share.
#ifndef FELADAT_CHECK_JUDGE_H
#define FELADAT_CHECK_JUDGE_H

#include "compare.h"
#include "files.h"
#include "process.h"

#include <cstdint>
#include <string>

namespace check {

// What a program may write before it is stopped: far more than any right
// answer, far less than a runaway loop would fill a disk with.
constexpr std::uint64_t outputCap = 16u << 20;

// In order of severity: a submission gets the worst of its inputs' verdicts.
enum class Verdict {
    AC,  // accepted: the expected output, line ends aside
    PE,  // presentation error: the same tokens, other blanks or line ends
    WA,  // wrong answer
    TLE, // time limit exceeded
    RE,  // runtime error: an exit status other than 0, a crash, too much output
    CE   // compile error
};
const char *word(Verdict v);

constexpr int ruleCount = sizeof rules / sizeof rules[0];

struct Ran {
    Outcome outcome;
    std::string output;
};

// Runs command with the input file as standard input and standard error
// discarded, in folder/work, emptied first; the output goes to folder.
Ran runOnce(const std::string &command, const fs::path &input, const fs::path &folder,
            const Limits &limits);

struct Judged {
    Verdict verdict = Verdict::AC;
    bool passes[ruleCount] = {}; // the output is the expected one under rules[r]
    std::string detail;          // why it is not AC, in lines
};
Judged judge(const Ran &ran, const std::string &expected, const Limits &limits);

// The first line where the outputs differ, made visible, in three lines.
std::string differenceText(const std::string &expected, const std::string &actual);

} // namespace check

#endif
