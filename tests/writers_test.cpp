// The writers on a class built by hand, with no grading run: each file's
// exact bytes, in milliseconds.

#include "report.h"

#include <gtest/gtest.h>

namespace {

using check::Graded;
using check::Grading;
using check::Verdict;

Graded row(const std::string &name, const std::string &id, const std::string &shownAs,
           Verdict verdict)
{
    Graded g;
    g.name = name;
    g.student.name = name;
    g.student.id = id;
    g.student.shownAs = shownAs;
    g.verdict = verdict;
    g.partsPassed.assign(check::task::partCount, 0);
    g.passes.assign(check::ruleCount, false);
    return g;
}

// One sample and two generated inputs; points 1 each. Anna is right, "=bela"
// (a name a spreadsheet would take for a formula) fails b on the second
// input, "Cili, "C"" does not compile, Dani handed in nothing.
Grading aClass()
{
    Grading g;
    g.options.reference = "ref.cpp";
    g.options.points = {1, 1, 1, 1};
    g.samples = 1;
    g.random = 2;
    g.inputs.resize(3);
    g.inputs[0].name = "pelda";
    g.inputs[0].sample = true;
    g.inputs[1].name = "7";
    g.inputs[1].seed = 7;
    g.inputs[2].name = "8";
    g.inputs[2].seed = 8;

    Graded anna =
        row("Kiss Anna", "200001", "Kiss Anna_200001_assignsubmission_file_/main.cpp", Verdict::AC);
    anna.samplesPassed = 1;
    anna.randomPassed = 2;
    anna.ran = 3;
    anna.partsPassed = {3, 3, 3, 3};
    anna.passes.assign(check::ruleCount, true);
    anna.score = 4;

    Graded bela = row("=bela", "", "=bela.cpp", Verdict::WA);
    bela.samplesPassed = 1;
    bela.randomPassed = 1;
    bela.ran = 3;
    bela.partsPassed = {3, 2, 3, 3};
    bela.score = 3 + 2.0 / 3;
    bela.firstFailed = 1;
    bela.replay = "feladat-check --reference ref.cpp --random 1 --seed 7 -- =bela.cpp";
    bela.dialogue = false;

    Graded cili = row("Cili, \"C\"", "", "cili.cpp", Verdict::CE);
    cili.warnings = 2;

    g.graded = {anna, bela, cili, row("Dani", "200004", "", Verdict::NS)};
    return g;
}

const std::string header =
    "name,id,submission,verdict,samples_passed,samples,random_passed,random,inputs_run,a_passed,"
    "b_passed,c_passed,d_passed,exact,line_ends,trailing_blanks,lines,tokens,score,warnings,"
    "first_failed,replay,dialogue\n";

TEST(Csv, HoldsEveryStudentAsASpreadsheetReadsIt)
{
    EXPECT_EQ(check::gradingCsv(aClass()),
              header +
                  "Kiss Anna,200001,Kiss Anna_200001_assignsubmission_file_/main.cpp,AC,1,1,2,2,3,"
                  "3,3,3,3,yes,yes,yes,yes,yes,4.00,0,,,yes\n"
                  "'=bela,,'=bela.cpp,WA,1,1,1,2,3,3,2,3,3,no,no,no,no,no,3.67,0,seed:7,"
                  "feladat-check --reference ref.cpp --random 1 --seed 7 -- =bela.cpp,no\n"
                  "\"Cili, \"\"C\"\"\",,cili.cpp,CE,,1,,2,0,,,,,no,no,no,no,no,0.00,2,compile,,\n"
                  "Dani,200004,,NS,,1,,2,0,,,,,no,no,no,no,no,0.00,0,none,,\n");
}

TEST(Csv, InAHungarianExcelsDialect)
{
    const std::string csv = check::gradingCsv(aClass(), check::csvDialects[1]);
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    const std::size_t bela = csv.find("'=bela");
    ASSERT_NE(bela, std::string::npos) << csv;
    EXPECT_EQ(csv.substr(bela, csv.find('\n', bela) + 1 - bela),
              "'=bela;;'=bela.cpp;WA;1;1;1;2;3;3;2;3;3;no;no;no;no;no;3,67;0;seed:7;"
              "feladat-check --reference ref.cpp --random 1 --seed 7 -- =bela.cpp;no\r\n");
    // A comma is no separator there: the name needs its quotes only for the quote marks.
    EXPECT_NE(csv.find("\r\n\"Cili, \"\"C\"\"\";;cili.cpp;CE;"), std::string::npos) << csv;
}

} // namespace
