// The second look's reading of the sanitizers' reports, and the sentences
// a student reads of them, from reports written as the tools print them.
#include "report.h"
#include "second_look.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using check::Finding;

// One case for the report reader: the inputs to check::readReports first, then the fields expected
// in the single finding it returns. The name becomes part of the test's name.
struct Report {
    const char *name;
    // It may hold the program's own output too: in the first row "a: b: " stands before the report
    // on the same line.
    const char *errors; // the run's standard error
    const char *text;   // the source, where a line of it is asked
    Finding::Kind kind;
    int line;
    const char *variable;
    // Counted in elements, not bytes. The local array spans [32, 52) and is written at offset 52
    // with 4 bytes, so index (52 - 32) / 4 = 5 and size 20 / 4 = 5. With both at -1 there is no
    // index to tell; -1 beside size 100 is a real index, 4 bytes before the array.
    long long index, size;
    bool written;
};

// clang-format off
const Report reports[] = {
    {"a_read_one_past_a_global_array",
     "a: b: x.cpp:3:23: runtime error: index 100 out of bounds for type 'int [100]'\n"
     "    #0 0x55d1 in main x.cpp:3\n",
     "int bek[100];\nint main() {\n    std::cerr << bek[n];\n",
     Finding::OutOfBounds, 3, "bek", 100, 100, false},
    {"a_signed_overflow",
     "x.cpp:17:13: runtime error: signed integer overflow: 2147483647 + 1 cannot be represented "
     "in type 'int'\n",
     "", Finding::Overflow, 17, "", -1, -1, false},
    {"a_fault_in_a_header_is_placed_at_the_sources_frame",
     "/usr/include/c++/12/bits/stl_algobase.h:230:7: runtime error: division by zero\n"
     "    #0 0x55 in std::max<int>(int const&, int const&) /usr/include/c++/12/bits/stl_algobase.h:230\n"
     "    #1 0x55 in main x.cpp:40\n",
     "", Finding::DivisionByZero, 40, "", -1, -1, false},
    {"a_bool_never_given_a_value",
     "x.cpp:2:13: runtime error: load of value 170, which is not a valid value for type 'bool'\n",
     "bool van;\n    cVanE = van;\n", Finding::Uninitialised, 2, "van", -1, -1, false},
    {"a_function_without_its_return",
     "x.cpp:9:1: runtime error: execution reached the end of a value-returning function without "
     "returning a value\n",
     "", Finding::NoReturn, 9, "", -1, -1, false},
    {"a_write_one_past_a_local_array",
     "=================================================================\n"
     "==12==ERROR: AddressSanitizer: stack-buffer-overflow on address 0x7ffd4 at pc 0x55 bp 0x7ff sp 0x7ff\n"
     "WRITE of size 4 at 0x7ffd4 thread T0\n"
     "    #0 0x55 in main x.cpp:12\n"
     "\n"
     "Address 0x7ffd4 is located in stack of thread T0 at offset 52 in frame\n"
     "    #0 0x55 in main x.cpp:5\n"
     "\n"
     "  This frame has 1 object(s):\n"
     "    [32, 52) 'seged' (line 6) <== Memory access at offset 52 overflows this variable\n",
     "", Finding::OutOfBounds, 12, "seged", 5, 5, true},
    {"a_read_before_a_global_array",
     "==7==ERROR: AddressSanitizer: global-buffer-overflow on address 0x55 at pc 0x55 bp 0x7f sp 0x7f\n"
     "READ of size 4 at 0x55 thread T0\n"
     "    #0 0x55 in main x.cpp:9\n"
     "0x55 is located 4 bytes to the left of global variable 'bek' defined in 'x.cpp:3:5' (0x55) of size 400\n",
     "", Finding::OutOfBounds, 9, "bek", -1, 100, false},
};
// clang-format on

class Reports : public ::testing::TestWithParam<Report> {};

TEST_P(Reports, AreReadAsAFindingWithItsLine)
{
    const Report &r = GetParam();
    const std::vector<Finding> found = check::readReports(r.errors, "x.cpp", r.text);
    // Fatal on purpose: with an empty result, found[0] below would be out of range. It also holds
    // a report with several frames to one finding.
    ASSERT_EQ(found.size(), 1u);
    const Finding &f = found[0];
    // The std::string on one side makes this a comparison of text, never of two pointers, and a
    // failure prints the kinds by name.
    EXPECT_EQ(check::kindName(f.kind), std::string(check::kindName(r.kind)));
    EXPECT_EQ(f.line, r.line);
    EXPECT_EQ(f.variable, r.variable);
    EXPECT_EQ(f.index, r.index);
    EXPECT_EQ(f.size, r.size);
    EXPECT_EQ(f.written, r.written);
}

// GoogleTest accepts only letters, digits and underscores in these names, and no duplicates, so a
// new row's name must keep to that.
INSTANTIATE_TEST_SUITE_P(SecondLook, Reports, ::testing::ValuesIn(reports),
                         [](const ::testing::TestParamInfo<Report> &p) { return p.param.name; });

// A program's own standard error, however alarming, is no report.
TEST(SecondLook, ADebugLineIsNoFinding)
{
    // The line has the words "runtime error" and "ERROR:", but no x.cpp position before them and
    // no AddressSanitizer header.
    EXPECT_TRUE(
        check::readReports("Elemszam (1..100):debug: runtime error? ERROR: nem\n", "x.cpp", "")
            .empty());
}

struct Sentence {
    const char *name;
    Finding finding;
    const char *said;
};

// The defaults stand for "not known": no variable, -1 for index and size, '\0' for no part. A row
// thus spells out only what its sentence depends on.
Finding finding(Finding::Kind kind, int line, const char *variable = "", long long index = -1,
                long long size = -1, char part = '\0', const char *said = "")
{
    Finding f;
    f.kind = kind;
    f.line = line;
    f.variable = variable;
    f.index = index;
    f.size = size;
    f.part = part;
    // The sanitizer's own message. The overflow row needs it, since "2147483647 + 1" and the type
    // "int" in its sentence are found nowhere else in the finding.
    f.said = said;
    // The same input for every row, which is why each expected sentence ends with it in brackets.
    f.input = "a --seed 5 bemeneten";
    return f;
}

// clang-format off
const Sentence sentences[] = {
    {"one_past_a_named_array", finding(Finding::OutOfBounds, 82, "bek", 100, 100),
     "a 82. sorban a bek tömb 101. elemét használod, pedig csak 100 eleme van (a --seed 5 bemeneten)"},
    {"an_index_that_started_as_garbage", finding(Finding::OutOfBounds, 5, "dkI", -1431655766, 100),
     "az 5. sorban a dkI tömb első eleme előtti helyet használod, pedig csak 100 eleme van: az "
     "index nagyon messze van a tömbtől, talán egy változó, amellyel indexelsz, nem kapott "
     "kezdőértéket (a --seed 5 bemeneten)"},
    {"an_overflow", finding(Finding::Overflow, 17, "", -1, -1, '\0',
                            "signed integer overflow: 2147483647 + 1 cannot be represented in type 'int'"),
     "a 17. sorban túlcsordul egy egész szám: 2147483647 + 1 nem fér el az int típusban (a --seed 5 bemeneten)"},
    {"a_part_that_changed", finding(Finding::Uninitialised, 0, "", -1, -1, 'a'),
     "az a) részfeladat eredménye megváltozik, ha a helyi változók más kezdőértékkel indulnak: "
     "valamelyiket azelőtt olvasod, hogy értéket adtál volna neki (a --seed 5 bemeneten)"},
    {"a_named_variable_never_given_a_value", finding(Finding::Uninitialised, 1, "van"),
     "az 1. sorban a van változót azelőtt olvasod, hogy értéket adtál volna neki (a --seed 5 bemeneten)"},
};
// clang-format on

class Sentences : public ::testing::TestWithParam<Sentence> {};

TEST_P(Sentences, SayTheFindingAsABeginnerReadsIt)
{
    // The whole sentence must match, down to the Hungarian article: "a 82." but "az 5." and "az
    // 1.". Elements are counted from one, so index 100 is said as the 101st, and a hugely negative
    // index adds the hint about a variable without a starting value.
    EXPECT_EQ(check::findingSaid(GetParam().finding), GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(SecondLook, Sentences, ::testing::ValuesIn(sentences),
                         [](const ::testing::TestParamInfo<Sentence> &p) { return p.param.name; });

} // namespace
