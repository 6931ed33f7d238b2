// Inputs that the dialogue tests share: how many element prompts each one
// must show, and the d line that the skeleton, whose tasks a to c compute
// nothing, reports for it.
#ifndef FELADAT_TESTS_DIALOGUES_H
#define FELADAT_TESTS_DIALOGUES_H

#include <ostream>
#include <string>

struct Case {
    const char *name;
    std::string input;
    int prompts;
    std::string dLine;
};

// How a failing test names its row.
inline void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// "from from+1 ... to ", each number followed by a blank.
inline std::string upTo(int from, int to)
{
    std::string s;
    for (int v = from; v <= to; ++v)
        s += std::to_string(v) + ' ';
    return s;
}

const Case cases[] = {
    Case{"one_line", "3\n5 -2 7\n", 3, "3 6 -1 8 "},
    Case{"one_value_per_line", "3\n5\n-2\n7\n", 3, "3 6 -1 8 "},
    Case{"count_zero", "0\n", 0, "0 "},
    Case{"count_negative", "-4\n", 0, "-4 "},
    Case{"letters_for_count", "abc\n", 0, "0 "},
    // The failed read stops every later one: 9 is never read.
    Case{"letters_among_elements", "3\n8 abc 9\n", 3, "3 9 1 1 "},
    Case{"empty_input", "", 0, "0 "},
    Case{"input_ends_early", "3\n8\n", 3, "3 9 1 1 "},
    Case{"count_at_capacity", "100\n" + upTo(1, 100), 100, "100 " + upTo(2, 101)},
    // Taken as 100: the first 100 elements, and no loop past the arrays.
    Case{"count_above_capacity", "150\n" + upTo(1, 150), 100, "100 " + upTo(2, 101)},
    // Out of int range: stored neither as 0 nor as the clamped limit.
    Case{"count_out_of_range", "99999999999\n3\n", 0, "0 "},
    Case{"element_out_of_range", "3\n5 99999999999 7\n", 3, "3 6 1 1 "},
    Case{"largest_int_element", "1\n2147483647\n", 1, "1 2147483648 "},
    Case{"smallest_int_element", "1\n-2147483648\n", 1, "1 -2147483647 "},
};

#endif
