// A submission's counting from hand-built runs: its row, its score, the
// parts it failed, and the class's doubts about the reference.
#include "tally.h"

#include "compare.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using check::Verdict;

// A run as the table writes it: where it came from, its verdict, which parts
// it answered right ("1011": b wrong), and how it ended.
struct Ran {
    // Decides which side of the "passed" pair a right run lands on: rightSample adds to the number
    // before the plus, right to the number after it.
    bool sample;
    Verdict verdict;
    // One character for each part, a first. resultOf reads partCount characters by index, so a
    // shorter string would be read past its end.
    const char *parts;
    // Stays Exited even in the timeOut run, whose row still expects "stopped 3+0": time-outs are
    // counted by the TLE verdict, while a flood is told from other RE runs by OutputLimit here.
    check::Outcome::Kind ended = check::Outcome::Exited;
    std::vector<double> credit = {}; // a checker's points per part
};

// Builds the result a real run would have left, already judged, so that the counting is tested
// without a compiler, a process or a comparison. Only AC passes the comparison rules; any other
// verdict fails them all, which is why only rows made up wholly of AC runs end in "exact".
check::InputResult resultOf(const Ran &r)
{
    check::InputResult res;
    res.ran = true;
    res.judged.verdict = r.verdict;
    res.judged.outcome.kind = r.ended;
    res.judged.passes.assign(check::ruleCount, r.verdict == Verdict::AC);
    res.judged.credit = r.credit;
    // Sized before the loop because wrong lines are stored by part index; the line of a part
    // answered right stays empty.
    res.wrongLines.resize(check::task::partCount);
    for (std::size_t k = 0; k < check::task::partCount; ++k) {
        res.judged.parts.push_back(r.parts[k] == '1');
        if (r.parts[k] != '1')
            res.wrongLines[k] = "wrong";
    }
    return res;
}

// Stands in for the input's text. The index in it lets an expected string prove which input was
// remembered, as in "first 2 (input 2)".
std::string textOf(std::size_t i)
{
    return "input " + std::to_string(i);
}

// The row counted as grading counts it: inputs past `ran` were not run
// (the time-out budget was spent).
check::Graded counted(const std::vector<Ran> &runs, std::size_t inputs)
{
    check::Graded g;
    // The rules start as passed and a failing run takes them away, so a row without runs keeps
    // them: nothing_ran expects "exact". The part counts start at zero and grow.
    g.passes.assign(check::ruleCount, true);
    g.partsPassed.assign(check::task::partCount, 0);
    for (std::size_t i = 0; i < inputs; ++i) {
        check::InputResult res;
        if (i < runs.size()) {
            res = resultOf(runs[i]);
            check::Input in;
            in.sample = runs[i].sample;
            // Called in input order and only for inputs that ran, so the first failure is the one
            // with the lowest index.
            check::tally(g, res, in, i, textOf);
        }
        // Pushed for inputs that did not run as well, with ran left unset, so results[i] belongs
        // to input i. With four runs and six inputs, results has six entries while g.ran is 4.
        g.results.push_back(res);
    }
    return g;
}

// Puts all the counts into one line, so that a row of the table is a single string and a mismatch
// shows every number at once.
std::string summary(const check::Graded &g, double score)
{
    std::string s = std::string(check::word(g.verdict)) + " ran " + std::to_string(g.ran) +
                    " passed " + std::to_string(g.samplesPassed) + "+" +
                    std::to_string(g.randomPassed) + " parts";
    for (double p : g.partsPassed) {
        // A stream prints a whole double without decimals, so 3.0 reads "3" in the expected
        // strings; std::to_string would give "3.000000".
        std::ostringstream part;
        part << p;
        s += " " + part.str();
    }
    // firstFailed is -1 when nothing failed, and then there is no input text to show. The last
    // pair is time-outs, then floods.
    s += " first " + std::to_string(g.firstFailed) +
         (g.firstFailed >= 0 ? " (" + g.firstInput + ")" : "") + " stopped " +
         std::to_string(g.timeOuts) + "+" + std::to_string(g.floods);
    char scoreText[32];
    std::snprintf(scoreText, sizeof scoreText, " score %.2f", score);
    return s + scoreText + (g.passes[0] ? " exact" : "");
}

// One submission: its runs, the grading options and the summary expected of them.
struct Row {
    const char *name;
    std::vector<Ran> runs;
    // May exceed runs.size(). The cut_short rows have 4 runs for 6 inputs: as shares, each part
    // earns 1 × 1/4 and the score is 1.00; as all or nothing it is 0.00.
    std::size_t inputs; // runs.size() and those not run after them
    // The worth of parts a to d. Left empty, no part is worth anything and the score is 0.00
    // whatever passed.
    std::vector<double> points;
    bool allOrNothing;
    const char *expected;
};

const Ran rightSample{true, Verdict::AC, "1111"};
const Ran right{false, Verdict::AC, "1111"};
const Ran wrongB{false, Verdict::WA, "1011"};
const Ran timeOut{false, Verdict::TLE, "0000"};
// The checker gives b half its points while the part still counts as wrong. Two of these around a
// right run give b 0.5 + 1 + 0.5 = 2 of 3 inputs, yet only the right run counts as passed.
const Ran halfB{false, Verdict::WA, "1011", check::Outcome::Exited, {1, 0.5, 1, 1}};

class Tally : public ::testing::TestWithParam<Row> {};

// Checks the counts and the score together, since scoreOf works from the counts that tally left in
// the row.
TEST_P(Tally, CountsTheRowAndItsScore)
{
    const Row &r = GetParam();
    check::GradeOptions o;
    o.points = r.points;
    o.allOrNothing = r.allOrNothing;
    const check::Graded g = counted(r.runs, r.inputs);
    EXPECT_EQ(summary(g, check::scoreOf(g, o)), r.expected);
}

// clang-format off
const Row rows[] = {
    {"every_part_right", {rightSample, right, right}, 3, {1, 2, 3, 4}, false,
     "AC ran 3 passed 1+2 parts 3 3 3 3 first -1 stopped 0+0 score 10.00 exact"},
    // b's 2 points lost whole: 1 + 3 + 4.
    {"b_wrong_everywhere", {wrongB, wrongB, wrongB, wrongB}, 4, {1, 2, 3, 4}, false,
     "WA ran 4 passed 0+0 parts 4 0 4 4 first 0 (input 0) stopped 0+0 score 8.00"},
    {"b_wrong_once_costs_a_share", {right, right, wrongB, right}, 4, {1, 2, 3, 4}, false,
     "WA ran 4 passed 0+3 parts 4 3 4 4 first 2 (input 2) stopped 0+0 score 9.50"},
    {"b_wrong_once_all_or_nothing", {right, right, wrongB, right}, 4, {1, 2, 3, 4}, true,
     "WA ran 4 passed 0+3 parts 4 3 4 4 first 2 (input 2) stopped 0+0 score 8.00"},
    // Shares over the inputs that ran; all or nothing asks for every input.
    // 1 + 2 × 2/3 + 3 + 4, or b's 2 lost whole.
    {"a_checkers_points_count_their_share", {halfB, right, halfB}, 3, {1, 2, 3, 4}, false,
     "WA ran 3 passed 0+1 parts 3 2 3 3 first 0 (input 0) stopped 0+0 score 9.33"},
    {"a_checkers_points_all_or_nothing", {halfB, right, halfB}, 3, {1, 2, 3, 4}, true,
     "WA ran 3 passed 0+1 parts 3 2 3 3 first 0 (input 0) stopped 0+0 score 8.00"},
    {"cut_short_by_time_outs", {right, timeOut, timeOut, timeOut}, 6, {1, 1, 1, 1}, false,
     "TLE ran 4 passed 0+1 parts 1 1 1 1 first 1 (input 1) stopped 3+0 score 1.00"},
    {"cut_short_all_or_nothing", {right, timeOut, timeOut, timeOut}, 6, {1, 1, 1, 1}, true,
     "TLE ran 4 passed 0+1 parts 1 1 1 1 first 1 (input 1) stopped 3+0 score 0.00"},
    {"the_worst_verdict_the_first_failure",
     {rightSample, {true, Verdict::WA, "1110"}, {false, Verdict::RE, "0000"}}, 3, {}, false,
     "RE ran 3 passed 1+0 parts 2 2 2 1 first 1 (input 1) stopped 0+0 score 0.00"},
    {"a_flood_is_counted_apart",
     {{false, Verdict::RE, "0000", check::Outcome::OutputLimit}, right}, 2, {1, 1, 1, 1}, false,
     "RE ran 2 passed 0+1 parts 1 1 1 1 first 0 (input 0) stopped 0+1 score 2.00"},
    {"nothing_ran", {}, 0, {1, 1, 1, 1}, false,
     "AC ran 0 passed 0+0 parts 0 0 0 0 first -1 stopped 0+0 score 0.00 exact"},
};
// clang-format on

std::string nameOf(const ::testing::TestParamInfo<Row> &p)
{
    // Becomes part of the test's name, so each row's name must be unique and made of letters,
    // digits and underscores.
    return p.param.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, Tally, ::testing::ValuesIn(rows), nameOf);

// The first input showing each failed part, its line, and how a run that
// stopped there ended; where the checker decided nothing, nothing is wrong.
TEST(Tally, EachFailedPartIsShownOnTheFirstInputThatShowsIt)
{
    // Input 1 is undecided, so its zeros for b, c and d show nothing. Input 2 shows b first, and
    // the time-out on input 3 shows a, c and d; b is not shown again there.
    std::vector<Ran> runs = {
        right, {false, Verdict::JE, "1000"}, wrongB, {false, Verdict::TLE, "0000"}};
    // Five inputs for four runs: the last did not run and must not appear as a failure.
    const check::Graded g = counted(runs, 5);
    std::vector<check::Input> inputs(5);
    for (check::Input &in : inputs)
        in.expected = "1\n2\n3\n0 \n";
    std::string shown;
    for (const check::PartFailure &f : check::partFailures(g, inputs, textOf))
        shown += std::string(1, f.part) + " on " + f.input + ": " + f.expected + "/" + f.actual +
                 (f.stop.stopped ? " stopped" : "") + "; ";
    EXPECT_EQ(shown, "a on input 3: 1\n/wrong stopped; b on input 2: 2\n/wrong; "
                     "c on input 3: 3\n/wrong stopped; d on input 3: 0 \n/wrong stopped; ");
}

// A class whose rows ran the inputs with these parts' lines for b.
check::Grading classWritingB(const std::vector<std::vector<const char *>> &students)
{
    // Turns each student's lines for b into a graded row. Every student needs as many lines as the
    // first, whose count sets the number of inputs.
    check::Grading gr;
    gr.inputs.resize(students.empty() ? 0 : students[0].size());
    for (const std::vector<const char *> &lines : students) {
        std::vector<Ran> runs;
        for (const char *line : lines)
            runs.push_back(line == nullptr ? right : wrongB);
        check::Graded g = counted(runs, runs.size());
        // Replaces the "wrong" that resultOf wrote for b, index 1, with the student's own line,
        // since the doubt depends on students giving the same wrong answer and not merely failing.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i] != nullptr)
                g.results[i].wrongLines[1] = lines[i];
        gr.graded.push_back(g);
    }
    return gr;
}

struct DoubtRow {
    const char *name;
    std::vector<std::vector<const char *>> students; // b's line per input; null: right
    const char *expected;
};

class Doubts : public ::testing::TestWithParam<DoubtRow> {};

// A doubt needs more than half the class to write the same wrong line. In the first row "7" comes
// from 3 of 4 on input 0, while on input 1 a single "2" is no agreement, so only input 0 is
// listed. Two of four is too few, and so is a class of two that agrees fully.
TEST_P(Doubts, NameAPartMostOfTheClassAgreesOnAgainstTheReference)
{
    std::string shown;
    for (const check::Doubt &d : check::doubtsOf(classWritingB(GetParam().students))) {
        shown += std::string(1, d.part) + ": " + std::to_string(d.agreeing) + " of " +
                 std::to_string(d.ran) + " on";
        for (std::size_t i : d.inputs)
            shown += " " + std::to_string(i);
    }
    EXPECT_EQ(shown, GetParam().expected);
}

// clang-format off
const DoubtRow doubtRows[] = {
    {"three_of_four_agree", {{"7", nullptr}, {"7", nullptr}, {"7", "2"}, {nullptr, nullptr}},
     "b: 3 of 4 on 0"},
    {"most_fail_but_each_its_own_way", {{"7"}, {"8"}, {"9"}, {nullptr}}, ""},
    {"half_is_no_majority", {{"7"}, {"7"}, {nullptr}, {nullptr}}, ""},
    {"two_are_too_few_to_tell", {{"7"}, {"7"}}, ""},
};
// clang-format on

std::string doubtName(const ::testing::TestParamInfo<DoubtRow> &p)
{
    return p.param.name;
}

INSTANTIATE_TEST_SUITE_P(Classes, Doubts, ::testing::ValuesIn(doubtRows), doubtName);

} // namespace
