// What the checker knows of the task: the input's domain and the output's
// parts. The generator, the judge and the tests take both from here.
#ifndef FELADAT_CHECK_TASK_H
#define FELADAT_CHECK_TASK_H

#include <cstddef>
#include <string>
#include <vector>

namespace check::task {

// The capacity of the sequence, and so the largest count the prompt offers.
constexpr int capacity = 100;

// The inputs a right program must answer: a count from countLo to countHi,
// then that many elements from lo to hi.
struct Domain {
    long long countLo = 1, countHi = capacity;
    long long lo = -1000, hi = 1000;
};

// The output holds one line per part: a, b and c a single value each, d a
// count followed by that many positions, each followed by a blank.
constexpr char parts[] = {'a', 'b', 'c', 'd'};
constexpr std::size_t partCount = sizeof parts;
// A part's index in parts; partCount for none.
constexpr std::size_t partIndex(char part)
{
    std::size_t k = 0;
    while (k < partCount && parts[k] != part)
        ++k;
    return k;
}
constexpr std::size_t listPart = 3; // d: a count, then the positions

// The part that line `line` (counted from 1) of the output answers; 0 past them.
char partOfLine(std::size_t line);

// An output cut into its parts' lines, CR LF taken as LF: entry k is part
// parts[k]'s line with its line end, or empty when the output has no such
// line. The last part is judged with whatever follows its line: `lastPart`,
// kept once, as that may be megabytes.
struct Split {
    std::vector<std::string> lines;
    std::string lastPart;
    // Part k's text as it is judged.
    const std::string &part(std::size_t k) const
    {
        return k + 1 == lines.size() ? lastPart : lines[k];
    }
    // Nothing follows the last part's line.
    bool endsWithLastLine() const { return lastPart.size() == lines.back().size(); }
};
Split split(const std::string &output);

// What the skeleton as it is handed out, no task filled, writes for an
// input: a and b 1, c NEM, d the count and every element plus one. A sample
// whose expected output is this is one of the skeleton's own placeholders.
std::string skeletonOutput(const std::string &input);

// The kinds of answer a task can give, which the inputs of a grading should
// all reach: a: none, the first, the last, elsewhere; b: the first, the last,
// elsewhere, with and without a tie; c: IGEN, NEM; d: none, all, some.
const std::vector<std::string> &resultClasses();

// The classes that the right output for these elements falls into.
std::vector<std::string> classesOf(const std::vector<long long> &elements,
                                   const std::string &output);

} // namespace check::task

#endif
