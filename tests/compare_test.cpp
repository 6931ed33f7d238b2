// The compare rules on outputs that real programs write: blanks, line ends,
// CR, tabs, vertical tabs, form feeds, NUL bytes, an empty output, a missing
// or an extra final line break; and the first difference as the report
// shows it.

#include "compare.h"
#include "judge.h"
#include "task.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Each row of three tables becomes one named test. The first table puts two outputs through the
// whole of check::rules and compares the answers, gathered as a string of y and n. The second
// hands the line that firstDifference finds on to partOfLine, and the third holds a program's
// standard error against one shared reference text. Names serve as test names, so within a table
// they must be unique and made of letters, digits and underscores.
struct Row {
    const char *name;
    // Strings with a length, so that a row can hold a NUL: "1\0\n"s has three characters, while
    // the plain literal would end after the 1.
    std::string expected, actual;
    const char *passes; // exact, line_ends, trailing_blanks, lines, tokens: y or n each
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Row;
// without it a failure would print the raw bytes of the row.
void PrintTo(const Row &r, std::ostream *os)
{
    *os << r.name;
}

// clang-format off
const Row rows[] = {
    {"same",                     "1\n1\nNEM\n3 6 ",      "1\n1\nNEM\n3 6 ",       "yyyyy"},
    {"crlf",                     "1\n1\nNEM\n3 6 ",      "1\r\n1\r\nNEM\r\n3 6 ", "nyyyy"},
    {"lone_cr",                  "1\n1\n",               "1\r1\n",                "nnnny"},
    {"crlf_after_a_blank",       "1\n3 6",               "1\r\n3 6 \r\n",          "nnyyy"},
    {"cr_before_a_blank",        "1\n",                  "1\r \n",                "nnnyy"},
    {"empty_lines_in_crlf",      "1\n\n2\n",             "1\r\n\r\n2\r\n",        "nyyyy"},
    {"trailing_blank_missing",   "1\n3 6 ",              "1\n3 6",                "nnyyy"},
    {"final_line_break_extra",   "1\n3 6 ",              "1\n3 6 \n",             "nnyyy"},
    {"final_line_break_missing", "1\n3 6 \n",            "1\n3 6 ",               "nnyyy"},
    {"blank_lines_at_the_end",   "1\n3 6 ",              "1\n3 6 \n\n\n",         "nnyyy"},
    {"blank_line_inside",        "1\n3 6 ",              "1\n\n3 6 ",             "nnnny"},
    {"d_split_over_two_lines",   "1\n3 6 ",              "1\n3\n6 ",              "nnnny"},
    {"all_on_one_line",          "1\n1\nNEM\n",          "1 1 NEM",               "nnnny"},
    {"tab_for_blank",            "3 6 ",                 "3\t6\t",                "nnnyy"},
    {"blanks_doubled",           "3 6 ",                 "3  6  ",                "nnnyy"},
    {"leading_blank",            "1\n",                  " 1\n",                  "nnnyy"},
    {"vertical_tab_and_form_feed", "3 6 ",               "3\v6\f",                "nnnyy"},
    {"nul_byte",                 "1\n"s,                 "1\0\n"s,                "nnnnn"},
    {"empty_output",             "1\n",                  "",                      "nnnnn"},
    {"both_empty",               "",                     "",                      "yyyyy"},
    {"letter_case",              "NEM\n",                "nem\n",                 "nnnnn"},
    {"other_number",             "1\n2\n",               "1\n3\n",                "nnnnn"},
    // The expected output ends first, then the actual one; or the other way round.
    {"blank_lines_at_the_end_expected", "1\n3 6 \n\n\n",     "1\n3 6 ",               "nnyyy"},
    {"words_after_blank_lines",  "1\n",                  "1\n\n\n\nx\n",          "nnnnn"},
    {"blanks_only_after_the_end", "1\n",                 "1\n \t\n\n",            "nnyyy"},
};
// clang-format on

class Rules : public ::testing::TestWithParam<Row> {};

TEST_P(Rules, PassOrFailAsGradersDo)
{
    const Row &r = GetParam();
    std::string got;
    // Letter k belongs to rules[k], so a new order of the rules changes the meaning of every row.
    // For "crlf" only the first rule, exact, says no, which gives "nyyyy".
    for (std::size_t k = 0; k < check::ruleCount; ++k)
        got += check::rules[k].same(r.expected, r.actual) ? 'y' : 'n';
    // One comparison for all rules: a failure shows every answer at once, and a rule added without
    // a letter in the rows fails here too.
    EXPECT_EQ(got, r.passes);
}

INSTANTIATE_TEST_SUITE_P(Outputs, Rules, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row> &p) { return p.param.name; });

TEST(Rules, EachHasItsOwnName)
{
    // Stops the test at once, as the five letters of each row rest on this count.
    ASSERT_EQ(check::ruleCount, 5u);
    // Two rules of the same name would get the same index back, so at least one of them would
    // fail.
    for (std::size_t k = 0; k < check::ruleCount; ++k)
        EXPECT_EQ(check::ruleIndex(check::rules[k].name), k);
    // An unknown name gives the count, one past the last valid index; a caller must test for it
    // before indexing rules.
    EXPECT_EQ(check::ruleIndex("fuzzy"), check::ruleCount);
}

struct Diff {
    const char *name;
    std::string expected, actual;
    std::size_t line;
    check::Difference::Kind kind;
    // The task whose result stands on that line: 2 gives b, 4 gives d, and a line after that of d,
    // such as 5, gives '\0'.
    char part;
};

const Diff diffs[] = {
    {"other_number_in_b", "0\n3\nIGEN\n1 2 ", "0\n2\nIGEN\n1 2 ", 2, check::Difference::Tokens,
     'b'},
    {"only_blanks_in_d", "0\n3\nIGEN\n1 2 ", "0\n3\nIGEN\n1  2 ", 4, check::Difference::Blanks,
     'd'},
    {"only_a_line_break", "0\n3\nIGEN\n1 2 ", "0\n3\nIGEN\n1 2 \n", 4, check::Difference::LineEnd,
     'd'},
    {"crlf_then_other_number", "0\r\n3\r\n", "0\n2\n", 2, check::Difference::Tokens, 'b'},
    {"crlf_then_no_line_end", "0\r\n3\r\n", "0\n3", 2, check::Difference::LineEnd, 'b'},
    {"more_after_d", "0\n3\nIGEN\n1 2 \n", "0\n3\nIGEN\n1 2 \nx", 5, check::Difference::Tokens,
     '\0'},
};

void PrintTo(const Diff &d, std::ostream *os)
{
    *os << d.name;
}

class FirstDifference : public ::testing::TestWithParam<Diff> {};

TEST_P(FirstDifference, NamesTheLineItsKindAndItsTask)
{
    const Diff &d = GetParam();
    const check::Difference got = check::firstDifference(d.expected, d.actual);
    EXPECT_EQ(got.line, d.line);
    EXPECT_EQ(got.kind, d.kind);
    // Takes the line found, not the one in the row, so a wrong line can make this check fail as
    // well.
    EXPECT_EQ(check::task::partOfLine(got.line), d.part);
}

INSTANTIATE_TEST_SUITE_P(Outputs, FirstDifference, ::testing::ValuesIn(diffs),
                         [](const ::testing::TestParamInfo<Diff> &p) { return p.param.name; });

TEST(FirstDifference, CutsALongLineAndKeepsItsLength)
{
    // 1048576 digits without a line break. The first digit equals the expected one, so the
    // difference lies in what follows it.
    const std::string longLine(1 << 20, '1');
    const check::Difference d = check::firstDifference("1\n", longLine);
    // The text is cut to 200 characters, so the full length has to come from actualLength.
    EXPECT_EQ(d.actual.size(), 200u);
    EXPECT_EQ(d.actualLength, longLine.size());
}

// The dialogue on standard error against the reference's: a task's own
// debug lines may come in anywhere; a changed prompt may not.
struct DialogueRow {
    const char *name;
    std::string actual;
    bool same;
};

// Must stay above dialogueRows, which copies it while the globals are initialised, in order of
// definition.
const std::string reference =
    "Feladat-tema\n\nElemszam (1..100):Sorozat-elemek:\n1.:2.:Eredmenyek:\n"
    "a: b: c: d: ";

// clang-format off
const DialogueRow dialogueRows[] = {
    {"the_same", reference, true},
    {"crlf", "Feladat-tema\r\n\r\nElemszam (1..100):Sorozat-elemek:\r\n1.:2.:Eredmenyek:\r\n"
             "a: b: c: d: ", true},
    {"debug_line_after_a_label", "Feladat-tema\n\nElemszam (1..100):Sorozat-elemek:\n1.:2.:"
                                 "Eredmenyek:\na: i = 3\nb: c: d: ", true},
    // The debug line begins as the next label does.
    {"debug_line_like_a_label", "Feladat-tema\n\nElemszam (1..100):Sorozat-elemek:\n1.:2.:"
                                "Eredmenyek:\na: b=2\nb: c: d: ", true},
    {"debug_lines_first", "start\nn?\n" + reference, true},
    {"debug_after_the_end", reference + "kész\n", true},
    {"title_changed", "Kupac\n\nElemszam (1..100):Sorozat-elemek:\n1.:2.:Eredmenyek:\n"
                      "a: b: c: d: ", false},
    {"prompt_with_a_blank", "Feladat-tema\n\nElemszam (1..100): Sorozat-elemek:\n1.:2.:"
                            "Eredmenyek:\na: b: c: d: ", false},
    {"label_missing", "Feladat-tema\n\nElemszam (1..100):Sorozat-elemek:\n1.:2.:Eredmenyek:\n"
                      "a: b: d: ", false},
    {"debug_without_a_line_break", "Feladat-tema\n\nElemszam (1..100):Sorozat-elemek:\n1.:2.:"
                                   "Eredmenyek:\na: i = 3b: c: d: ", false},
    {"nothing", "", false},
};
// clang-format on

class Dialogue : public ::testing::TestWithParam<DialogueRow> {};

TEST_P(Dialogue, IsTheReferencesButForLinesOfItsOwn)
{
    // The reference goes first, as only the second text may have extra lines. After "a: ", the
    // text "i = 3\n" is accepted, but "i = 3" running straight into "b: " is not. In "a: b=2\nb: "
    // the first b only looks like the label, so the match must still find the real one on the next
    // line.
    EXPECT_EQ(check::sameDialogue(reference, GetParam().actual), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Errors, Dialogue, ::testing::ValuesIn(dialogueRows),
                         [](const ::testing::TestParamInfo<DialogueRow> &p) {
                             return std::string(p.param.name);
                         });

} // namespace
