// The writers on a class built by hand, with no grading run: each file's
// exact bytes, in milliseconds.

#include "kept_row.h"
#include "progress.h"
#include "report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

using check::Graded;
using check::Grading;
using check::Verdict;

// Fills in what the rows of the class have in common and leaves the rest of Graded at its
// defaults. The name is stored twice, in the row and in its student, so a test that renames one
// has to rename the other too.
Graded row(const std::string &name, const std::string &id, const std::string &shownAs,
           Verdict verdict)
{
    Graded g;
    g.name = name;
    g.student.name = name;
    g.student.id = id;
    g.student.shownAs = shownAs;
    g.verdict = verdict;
    // One entry for each part and each rule, even for a row that never ran. Tests write to
    // partsPassed[2] directly, and that index has to exist.
    g.partsPassed.assign(check::task::partCount, 0);
    g.passes.assign(check::ruleCount, false);
    return g;
}

// One sample and two generated inputs; points 1 each. Anna is right, "=bela"
// (a name a spreadsheet would take for a formula) fails b on the second
// input, "Cili, "C"" does not compile, Dani handed in nothing.
Grading aClass()
{
    // Built anew and returned by value, so a test may change its copy without touching another's.
    // Tests pick students by position in graded: 0 is Anna, 1 is "=bela", 2 is Cili, 3 is Dani. A
    // new student belongs at the end, and even then the whole-file expectations change.
    Grading g;
    // This path is expected in the replay command of the CSV and the JSON, and must be absent from
    // the student's feedback.
    g.options.reference = "/tanar/ref.cpp";
    g.options.points = {1, 1, 1, 1};
    // samples and random have to add up to the number of inputs below: 1 + 2 = 3.
    g.samples = 1;
    g.random = 2;
    g.inputs.resize(3);
    g.inputs[0].name = "pelda";
    g.inputs[0].sample = true;
    // A generated input is named after its seed, so the name and the seed below it have to change
    // together.
    g.inputs[1].name = "7";
    g.inputs[1].seed = 7;
    g.inputs[2].name = "8";
    g.inputs[2].seed = 8;

    Graded anna =
        row("Kiss Anna", "200001", "Kiss Anna_200001_assignsubmission_file_/main.cpp", Verdict::AC);
    // The counts are set by hand and nothing checks them against each other: 1 sample + 2
    // generated = 3 runs, and each part is right on all 3, which makes 4 parts of 1 point each a
    // score of 4.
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
    // Parts a, c and d earn their whole point and b earns 2/3 of one, as it is right on 2 of 3
    // inputs. The sum, 3.666..., is stored unrounded: the writers show it as 3.67, and the VPL
    // grade out of 10 comes to 9.17.
    bela.score = 3 + 2.0 / 3;
    // An index into inputs, counted from 0: 1 is the input with seed 7, which the CSV is expected
    // to show as "seed:7" and the replay command as "--random 1 --seed 7".
    bela.firstFailed = 1;
    // The replay command is expected to end in this path, while the submission column shows
    // student.shownAs.
    bela.student.regrade = "/tanar/=bela.cpp";
    // Anna's row leaves this at its default and reads "yes" in the CSV. Cili and Dani have an
    // empty cell there, since nothing of theirs ran.
    bela.dialogue = false;
    bela.dialogueChange = {"Feladat-tema", "Kupac"};
    bela.firstInput = "3\n5 -2 7\n";
    check::Finding past;
    past.kind = check::Finding::OutOfBounds;
    past.line = 52;
    past.variable = "bek";
    // The index counts from 0 as in C++, but the message counts elements from 1: index 100 of a
    // 100-element array is said as the 101st element.
    past.index = 100;
    past.size = 100;
    // A ready Hungarian phrase that the message puts in brackets as it stands. The input's own
    // content is kept apart in inputText, which the feedback prints below the message.
    past.input = "a --seed 8 bemeneten";
    past.inputText = "100\n7 -3 12\n";
    // This finding has a part but no line, the other a line but no part. The CSV therefore writes
    // "uninitialised:c" beside "out_of_bounds:52", and the JSON has null for whichever is not
    // known.
    check::Finding unset;
    unset.kind = check::Finding::Uninitialised;
    unset.part = 'c';
    unset.input = "a --seed 7 bemeneten";
    // The order matters: the one-line summary quotes the first finding and only counts the rest,
    // here "még 1 helyen".
    bela.findings = {past, unset};

    // The comma and the quote marks in the name make each format escape it its own way: doubled
    // quotes in a quoted CSV cell, backslashes in the JSON, underscores in JUnit's class name.
    Graded cili = row("Cili, \"C\"", "", "cili.cpp", Verdict::CE);
    // Warnings are counted even though the program did not compile. The run counts stay unset, and
    // the writers are expected to leave them blank or null instead of claiming 0 right answers.
    cili.warnings = 2;

    g.graded = {anna, bela, cili, row("Dani", "200004", "", Verdict::NS)};
    return g;
}

// The columns of a class without variants. With variants two more follow undefined_behaviour, as
// the_csv row of variantWriters expects.
const std::string header =
    "name,id,submission,verdict,samples_passed,samples,random_passed,random,inputs_run,a_passed,"
    "b_passed,c_passed,d_passed,exact,line_ends,trailing_blanks,lines,tokens,score,warnings,"
    "first_failed,replay,dialogue,undefined_behaviour\n";

TEST(Csv, HoldsEveryStudentAsASpreadsheetReadsIt)
{
    // The whole file is compared, so a new column or a change of order shows up here. The
    // apostrophe goes before a cell that begins with "=", which is the name and the submission of
    // "=bela"; the replay cell has the same characters further in and stays as it is.
    EXPECT_EQ(
        check::gradingCsv(aClass()),
        header +
            "Kiss Anna,200001,Kiss Anna_200001_assignsubmission_file_/main.cpp,AC,1,1,2,2,3,"
            "3,3,3,3,yes,yes,yes,yes,yes,4.00,0,,,yes,\n"
            "'=bela,,'=bela.cpp,WA,1,1,1,2,3,3,2,3,3,no,no,no,no,no,3.67,0,seed:7,"
            "feladat-check --reference /tanar/ref.cpp --random 1 --seed 7 -- /tanar/=bela.cpp,no,"
            "out_of_bounds:52 uninitialised:c\n"
            "\"Cili, \"\"C\"\"\",,cili.cpp,CE,,1,,2,0,,,,,no,no,no,no,no,0.00,2,compile,,,\n"
            "Dani,200004,,NS,,1,,2,0,,,,,no,no,no,no,no,0.00,0,none,,,\n");
}

// A part's count of inputs, where a checker's points make it a fraction.
TEST(Csv, ACountWithPointsShowsItsShareAndNeverAWholeItIsNot)
{
    // Decimals past the second are cut off, not rounded: 8/3 gives 2,66 and 0.999 gives 0,99,
    // never a 1 that would claim a whole input. 0.29 is here because 0.29 * 100 is slightly below
    // 29 in a double, so a plain cut would show 0,28. Closing zeros are dropped, so 7.5 is 7,5 and
    // 7.0 is 7.
    std::string shown;
    for (const double n : {7.0, 7.5, 8.0 / 3, 0.29, 0.999, 0.0})
        shown += check::counted(n, ',') + " ";
    EXPECT_EQ(shown, "7 7,5 2,66 0,29 0,99 0 ");
    EXPECT_EQ(check::counted(7.5, '.'), "7.5");
}

TEST(Csv, InAHungarianExcelsDialect)
{
    // Dialect 1 is picked by its position in csvDialects. It is expected to have semicolons
    // between cells, a decimal comma, CRLF line ends and a byte order mark in front.
    const std::string csv = check::gradingCsv(aClass(), check::csvDialects[1]);
    // The UTF-8 byte order mark, three bytes long.
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    const std::size_t bela = csv.find("'=bela");
    // An ASSERT, because substr throws when it is given npos as its start.
    ASSERT_NE(bela, std::string::npos) << csv;
    // The slice runs up to and including the line feed, so the carriage return before it is
    // compared too. The score 3,67 needs no quotes here, as the comma separates nothing.
    EXPECT_EQ(csv.substr(bela, csv.find('\n', bela) + 1 - bela),
              "'=bela;;'=bela.cpp;WA;1;1;1;2;3;3;2;3;3;no;no;no;no;no;3,67;0;seed:7;"
              "feladat-check --reference /tanar/ref.cpp --random 1 --seed 7 -- /tanar/=bela.cpp;no;"
              "out_of_bounds:52 uninitialised:c\r\n");
    // A comma is no separator there: the name needs its quotes only for the quote marks.
    EXPECT_NE(csv.find("\r\n\"Cili, \"\"C\"\"\";;cili.cpp;CE;"), std::string::npos) << csv;
}

// The JSON holds one submission a line: each as its reader takes it, with
// null where nothing ran and the changed dialogue as two fields.
struct JsonLine {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores, as
    // GoogleTest requires. The other tables' names are bound by the same rule.
    const char *name;
    // The position in aClass().graded, which is also the order of the JSON's lines.
    std::size_t row;
    // The line as written but without its kept member. The comma after the closing brace is part
    // of it, except for the last student.
    std::string line;
};

// The second row uses the delimiter j because its text contains a bracket followed by a quote
// mark, as in "bemeneten)", which would end a plain R"( literal too early.
const JsonLine
    jsonLines
        [] =
            {
                {"right", 0,
                 R"({"name":"Kiss Anna","id":"200001","identity":"200001","submission":"Kiss Anna_200001_assignsubmission_file_/main.cpp","verdict":"AC","samples_passed":1,"random_passed":2,"inputs_run":3,"parts_passed":{"a":3,"b":3,"c":3,"d":3},"rules":{"exact":true,"line_ends":true,"trailing_blanks":true,"lines":true,"tokens":true},"score":4.00,"warnings":0,"compiler":"","statically_linked":false,"compiled_before":false,"runs_before":0,"replay":null,"dialogue":true,"undefined_behaviour":[],"inputs":[]},)"},
                {"wrong_b_and_its_dialogue", 1, R"j({"name":"=bela","id":null,"identity":"=bela","submission":"=bela.cpp","verdict":"WA","samples_passed":1,"random_passed":1,"inputs_run":3,"parts_passed":{"a":3,"b":2,"c":3,"d":3},"rules":{"exact":false,"line_ends":false,"trailing_blanks":false,"lines":false,"tokens":false},"score":3.67,"warnings":0,"compiler":"","statically_linked":false,"compiled_before":false,"runs_before":0,"replay":"feladat-check --reference /tanar/ref.cpp --random 1 --seed 7 -- /tanar/=bela.cpp","dialogue":false,"dialogue_change":{"expected":"Feladat-tema","actual":"Kupac"},"undefined_behaviour":[{"kind":"out_of_bounds","line":52,"part":null,"variable":"bek","input":"a --seed 8 bemeneten","said":"az 52. sorban a bek tömb 101. elemét használod, pedig csak 100 eleme van (a --seed 8 bemeneten)"},{"kind":"uninitialised","line":null,"part":"c","variable":null,"input":"a --seed 7 bemeneten","said":"a c) részfeladat eredménye megváltozik, ha a helyi változók más kezdőértékkel indulnak: valamelyiket azelőtt olvasod, hogy értéket adtál volna neki (a --seed 7 bemeneten)"}],"inputs":[]},)j"},
                {"compile_error", 2,
                 R"({"name":"Cili, \"C\"","id":null,"identity":"Cili, \"C\"","submission":"cili.cpp","verdict":"CE","samples_passed":null,"random_passed":null,"inputs_run":0,"parts_passed":{"a":null,"b":null,"c":null,"d":null},"rules":{"exact":false,"line_ends":false,"trailing_blanks":false,"lines":false,"tokens":false},"score":0.00,"warnings":2,"compiler":"","statically_linked":false,"compiled_before":false,"runs_before":0,"replay":null,"dialogue":null,"undefined_behaviour":[],"inputs":[]},)"},
                {"nothing_handed_in", 3,
                 R"({"name":"Dani","id":"200004","identity":"200004","submission":"","verdict":"NS","samples_passed":null,"random_passed":null,"inputs_run":0,"parts_passed":{"a":null,"b":null,"c":null,"d":null},"rules":{"exact":false,"line_ends":false,"trailing_blanks":false,"lines":false,"tokens":false},"score":0.00,"warnings":0,"compiler":"","statically_linked":false,"compiled_before":false,"runs_before":0,"replay":null,"dialogue":null,"undefined_behaviour":[],"inputs":[]})"},
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// JsonLine. Without it a failing test would print the struct as raw bytes.
void PrintTo(const JsonLine &l, std::ostream *os)
{
    *os << l.name;
}

// Holds no state; it only gives TEST_P its parameter. The other fixtures derived from
// TestWithParam are the same.
class Json : public ::testing::TestWithParam<JsonLine> {};

TEST_P(Json, HoldsEachSubmissionOnALineOfItsOwn)
{
    std::istringstream json(check::gradingJson(aClass()));
    std::string line;
    std::getline(json, line); // the grading's own fields
    // Reads row + 1 lines and keeps the last of them: for row 1 the loop passes Anna's line and
    // stops with that of "=bela" in line.
    for (std::size_t i = 0; i <= GetParam().row; ++i)
        ASSERT_TRUE(std::getline(json, line));
    // The row kept whole for a later --only, last: its reading back is
    // KeptRows's to test.
    const std::size_t kept = line.find(",\"kept\":{");
    // An ASSERT, because erase throws when its position is npos.
    ASSERT_NE(kept, std::string::npos) << line;
    // Erases from the comma before "kept" up to, but not including, the line's last brace, which
    // closes the submission. This works only while kept is the last member: anything written after
    // it would be erased as well.
    line.erase(kept, line.rfind('}') - kept);
    EXPECT_EQ(line, GetParam().line);
}

// The lambda names each case after its row, so a failure reads
// Class/Json.HoldsEachSubmissionOnALineOfItsOwn/compile_error instead of ending in a number.
INSTANTIATE_TEST_SUITE_P(Class, Json, ::testing::ValuesIn(jsonLines),
                         [](const ::testing::TestParamInfo<JsonLine> &p) { return p.param.name; });

TEST(Vpl, GradesTheOneSubmissionOnItsScaleAndNamesEachPart)
{
    Grading one = aClass();
    // The braces copy the element before the vector is overwritten, so assigning from the vector's
    // own content works.
    one.graded = {one.graded[1]};
    // The scale is 0 to 10: 3.666... of 4 points gives 9.17. Part c is still called right although
    // a finding names it, because findings have a block of their own and take nothing off the
    // grade.
    EXPECT_EQ(
        check::gradingVpl(one, 0, 10, "homokozó nélkül"),
        "Comment :=>> homokozó nélkül\n"
        "<|--\n-a) részfeladat: helyes (3 bemenetből 3 helyes)\n--|>\n"
        "<|--\n-b) részfeladat: hibás (3 bemenetből 2 helyes)\nÍtélet: WA (rossz "
        "válasz)\n--|>\n"
        "<|--\n-c) részfeladat: helyes (3 bemenetből 3 helyes)\n--|>\n"
        "<|--\n-d) részfeladat: helyes (3 bemenetből 3 helyes)\n--|>\n"
        "<|--\n-Nem definiált viselkedés: ahol helyes, ott is csak szerencséből\n"
        "az 52. sorban a bek tömb 101. elemét használod, pedig csak 100 eleme van (a --seed 8 "
        "bemeneten)\n"
        "a c) részfeladat eredménye megváltozik, ha a helyi változók más kezdőértékkel "
        "indulnak: valamelyiket azelőtt olvasod, hogy értéket adtál volna neki (a --seed 7 "
        "bemeneten)\n--|>\n"
        "Grade :=>> 9.17\n");
}

// Stopped after its time-outs, a submission's counts are over fewer inputs
// than the others': each writer a student reads says so.
TEST(Vpl, AndTheFeedbackSayWhereRunsWereCut)
{
    Grading one = aClass();
    // A reference into one.graded, so the changes below are made in the class itself.
    Graded &s = one.graded[1];
    s.verdict = Verdict::TLE;
    // One of 3 inputs ran, which leaves the 2 that the sentence below speaks of. The 3 in that
    // sentence is timeOuts, not the number of inputs.
    s.ran = 1;
    s.timeOuts = 3;
    s.partsPassed = {1, 0, 0, 0};
    // The braces copy s first, then the vector shrinks to that one row. The element s referred to
    // is gone after this line, so the code below has to use one.graded[0].
    one.graded = {s};
    const std::string said = "3 időtúllépés után a maradék 2 bemeneten már nem futtatta";
    const std::string vpl = check::gradingVpl(one, 0, 10, "");
    // rfind with position 0 can match only at the very start, so this checks that the notice comes
    // before the block of part a.
    EXPECT_EQ(vpl.rfind("<|--\n-" + said + "\n--|>\n<|--\n-a) részfeladat", 0), 0u) << vpl;
    // The same sentence is expected in the feedback, where the heading of the parts must also give
    // the number of inputs that ran, 1, and not the class's 3.
    const std::string text = check::studentFeedback(one, one.graded[0]);
    EXPECT_NE(text.find("\n" + said + ".\n\nA részfeladatok (1 bemeneten):\n"), std::string::npos)
        << text;
}

TEST(Feedback, TellsTheStudentWhatFailedAndWhatToTry)
{
    const Grading g = aClass();
    // The summary has to fit in one cell of a worksheet, so it is one line with no line breaks,
    // and its score has a decimal comma.
    EXPECT_EQ(check::feedbackSummary(g, g.graded[1]),
              "WA, rossz válasz. a) helyes, b) hibás, c) helyes, d) helyes. 3,67 pont. Nem "
              "definiált viselkedés: az 52. sorban a bek tömb 101. elemét használod, pedig csak "
              "100 eleme van (a --seed 8 bemeneten), és még 1 helyen.");
    const std::string text = check::studentFeedback(g, g.graded[1]);
    // Only these fragments are pinned down, each looked up on its own. The text between them and
    // their order can change without breaking this test.
    for (const char *said :
         {"Az eredmény: WA (rossz válasz), 3,67 / 4,00 pont\n",
          "  b) hibás (3 bemenetből 2 esetben helyes)\n",
          "A kérdések vagy a címkék szövege eltér a feladatban megadottól: várt: „Feladat-tema”, "
          "kapott: „Kupac”\n",
          "meghatározott eredménye: itt ez is hiba, egy másik gépen vagy fordítóval más lehet a "
          "kimenete:\n  az 52. sorban a bek tömb 101. elemét használod",
          // The input itself, which the student can run: "--seed 8" says nothing to them.
          "(a --seed 8 bemeneten)\n  a bemenet:\n    100\n    7 -3 12\n"})
        EXPECT_NE(text.find(said), std::string::npos) << text;
    // The replay command in the CSV and the JSON contains this path, so the feedback cannot simply
    // quote that command.
    EXPECT_EQ(text.find("ref.cpp"), std::string::npos) << "a path of the teacher's: " << text;
}

// How much of a failing input a student sees, as the teacher chose: each
// failing part's, the smallest alone, or none (which part and how often only).
struct Shown {
    const char *name;
    // Copied into the grading's options before the feedback is written.
    check::ShowInputs show;
    bool smallest, other; // the smallest (b's) input shown; c's shown
};

const Shown showns[] = {
    {"all", check::ShowInputs::All, true, true},
    {"smallest", check::ShowInputs::Smallest, true, false},
    {"none", check::ShowInputs::None, false, false},
};

class ShownInputs : public ::testing::TestWithParam<Shown> {};

TEST_P(ShownInputs, AreAsTheTeacherChose)
{
    // The three inputs that are looked for have different texts, so the one found tells which was
    // shown: "1 0" is the smallest, "-5 6" is c's, and "7 -3 12" belongs to the out-of-bounds
    // finding.
    Grading g = aClass();
    g.options.showInputs = GetParam().show;
    Graded &bela = g.graded[1];
    check::PartFailure b, c;
    b.part = 'b';
    b.input = "4\n1 2 3 4\n";
    c.part = 'c';
    c.input = "2\n-5 6\n";
    c.expected = "IGEN";
    c.actual = "NEM";
    bela.failures = {b, c};
    // aClass has c right on all 3 inputs. The count has to go down along with the failure added
    // above, so that c is reported as wrong, 2 of 3.
    bela.partsPassed[2] = 2;
    bela.smallest.part = 'b';
    bela.smallest.input = "1\n0\n";
    bela.findings[0].inputText = "100\n7 -3 12\n";
    const std::string text = check::studentFeedback(g, bela);
    // Both sides are truth values, so one line checks that the text is there when it should be and
    // missing when it should not. The four spaces are the feedback's indent for an input's lines.
    EXPECT_EQ(text.find("    1\n    0\n") != std::string::npos, GetParam().smallest) << text;
    EXPECT_EQ(text.find("-5 6") != std::string::npos, GetParam().other) << text;
    // A finding's input follows its own rule: it stays in both All and Smallest, and only None
    // hides it.
    EXPECT_EQ(text.find("7 -3 12") != std::string::npos, GetParam().show != check::ShowInputs::None)
        << text;
    EXPECT_EQ(text.find("nem mutatja meg") != std::string::npos,
              GetParam().show == check::ShowInputs::None)
        << text;
    // Checked under all three settings: hiding the inputs must not hide which part failed and how
    // often.
    EXPECT_NE(text.find("  c) hibás (3 bemenetből 2 esetben helyes)"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Feedback, ShownInputs, ::testing::ValuesIn(showns),
                         [](const ::testing::TestParamInfo<Shown> &p) { return p.param.name; });

// A part the teacher's checker could not decide on is neither right nor
// wrong in any writer, while a part wrong elsewhere stays wrong.
TEST(Feedback, APartTheCheckerLeftUndecidedIsNotCalledWrong)
{
    Grading g = aClass();
    Graded &s = g.graded[0];
    s.verdict = Verdict::JE;
    // b and d have the same count, 2 of 3, so the count alone cannot tell them apart. Only
    // checkerFailed.part below makes b undecided, while d stays wrong.
    s.partsPassed = {3, 2, 3, 2};
    // The writers show this stored score and do not work it out again: the counts above would give
    // 3.33, but 3,00 is expected.
    s.score = 3;
    s.checkerFailed.part = 'b';
    s.checkerFailed.reason = "kilépési kód 3";
    s.checkerFailed.checker = "/tanar/ellenorzo.cpp";
    s.checkerFailedOn = 2;
    s.checkerFailedInput = "3\n5 -2 7\n";
    check::PartFailure d;
    d.part = 'd';
    s.failures = {d};
    EXPECT_EQ(check::feedbackSummary(g, s),
              "JE, az ellenőrző nem tudott dönteni. a) helyes, b) nem dőlt el, c) helyes, d) "
              "hibás. 3,00 pont.");
    const std::string text = check::studentFeedback(g, s);
    EXPECT_NE(text.find("  b) az ellenőrző nem tudott dönteni\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Ez nem a te hibád"), std::string::npos) << text;
    // Neither the checker's path nor the reference's, both under /tanar/, may appear in what the
    // student reads.
    EXPECT_EQ(text.find("/tanar/"), std::string::npos) << text;
    const std::string page = check::gradingHtml(g);
    // The link's target is made of the student's position and the part, t0-b for the first
    // student's b. An undecided part has the class none and a question mark, a wrong one bad and a
    // cross, with the same 2/3 in both.
    EXPECT_NE(page.find("<td class=\"none\"><a href=\"#t0-b\">? 2/3</a></td>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"bad\"><a href=\"#t0-d\">✗ 2/3</a></td>"), std::string::npos);
}

// The class page's bars of the scores' spread: the tallest bin the whole
// width, the others in proportion to it; nothing handed in is in none.
TEST(Page, ShowsTheSpreadOfTheScores)
{
    // Scores run from 0 to 4 in bins one point wide, and the last one includes its upper end, so
    // Anna's 4 is counted with the 3.67 of "=bela". Those 2 make the tallest bin, 20em wide, and
    // Cili's single 0 gets half of that. If Dani were counted, the first bin would hold 2 as well.
    const std::string page = check::gradingHtml(aClass());
    EXPECT_NE(page.find("<tr><th>0–&lt;1</th><td><span class=\"sav\" style=\"width:10em\"></span> "
                        "1</td></tr>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<tr><th>3–4</th><td><span class=\"sav\" style=\"width:20em\"></span> "
                        "2</td></tr>"),
              std::string::npos)
        << page;
}

// Canvas's gradebook: the task's column scaled to its points possible, a
// grade typed in by hand there named before it is written over, a student
// who handed in nothing left as they were, every other cell as it came.
TEST(Worksheet, CanvasGradebookGetsTheTasksColumn)
{
    Grading g = aClass();
    // The column is found by this name, although the gradebook's heading has a number in brackets
    // after it.
    g.taskName = "Tömbök";
    g.graded[0].previousScore = 4; // Kiss Anna: graded 4 of 4 before, 7.00 typed since
    // Anna is matched by her ID, since the gradebook writes her name differently. Her 4 of 4 is
    // scaled to the 10.00 in the points row. The earlier 4 scales to 10.00 too, and because the
    // cell holds 7.00 instead, the grade counts as typed in by hand.
    const check::Worksheet w = check::fillWorksheet(
        "Student,ID,SIS User ID,SIS Login ID,Section,Tömbök (555),Keresés (556)\r\n"
        "    Points Possible,,,,,10.00,5.00\r\n"
        "\"Kiss, Anna\",200001,,kiss.anna,9.A,7.00,4.00\r\n"
        "\"Dani, D\",200004,,dani,9.A,,\r\n"
        "\"Tóth, Ödön\",200009,,toth,9.A,,\r\n",
        g);
    // Compared whole: beyond Anna's one cell, the quotes, the empty cells, the other task's column
    // and the CRLF line ends must all come back unchanged.
    EXPECT_EQ(w.text, "Student,ID,SIS User ID,SIS Login ID,Section,Tömbök (555),Keresés (556)\r\n"
                      "    Points Possible,,,,,10.00,5.00\r\n"
                      "\"Kiss, Anna\",200001,,kiss.anna,9.A,10.00,4.00\r\n"
                      "\"Dani, D\",200004,,dani,9.A,,\r\n"
                      "\"Tóth, Ödön\",200009,,toth,9.A,,\r\n");
    EXPECT_EQ(w.filled, 1);
    EXPECT_EQ(w.handTyped, std::vector<std::string>{"Kiss Anna: a jegytáblában 7.00, a korábbi "
                                                    "pontozás 10.00 pontot adott, most 10.00 áll "
                                                    "helyette"});
    EXPECT_EQ(w.leftAsItWas, std::vector<std::string>{"Dani"});
    // A student who is in the gradebook but not in the grading is named here, and their row stays
    // as it was.
    EXPECT_EQ(w.notInClass, std::vector<std::string>{"Tóth, Ödön"});
}

// Nothing handed in is no score: the worksheet leaves that grade as it was,
// and the feedback says none either.
TEST(Feedback, NothingToGradeHasNoScore)
{
    const Grading g = aClass();
    const std::string text = check::studentFeedback(g, g.graded[3]);
    EXPECT_NE(text.find("Az eredmény: NS (nincs mit pontozni)\n"), std::string::npos) << text;
    // The score at the end of the result line would be followed by "pont" and a line break, as in
    // "3,67 / 4,00 pont", so its absence shows that no score was given.
    EXPECT_EQ(text.find("pont\n"), std::string::npos) << text;
}

// The one line a worksheet's comment has for a program that did not run:
// the compiler's first error, not the line that only says where it was.
struct Summary {
    const char *name;
    Verdict verdict;
    // Goes into compileLog. For an NS row the same field holds the reason why there was nothing to
    // grade.
    const char *log;
    const char *line;
};

// The line wanted is not always the first, nor the first that says "error:". In the linker's log
// the undefined reference is chosen, though only the collect2 line after it has that word. Where
// no line looks like an error, the log's own text is used.
const Summary summaries[] = {
    {"gcc_names_the_function_first", Verdict::CE,
     "main.cpp: In function 'int main()':\n"
     "main.cpp:66:12: error: expected ';' before 'for'\n"
     "   66 |     dDb = 0\n",
     "CE, fordítási hiba: main.cpp:66:12: error: expected ';' before 'for'"},
    {"a_header_it_cannot_find", Verdict::CE,
     "main.cpp:1:10: fatal error: conio.h: No such file or directory\n"
     "compilation terminated.\n",
     "CE, fordítási hiba: main.cpp:1:10: fatal error: conio.h: No such file or directory"},
    {"the_linker_misses_a_function", Verdict::CE,
     "/usr/bin/ld: /tmp/ccQ1.o: in function `main':\n"
     "main.cpp:(.text+0x9): undefined reference to `osszeg(int)'\n"
     "collect2: error: ld returned 1 exit status\n",
     "CE, fordítási hiba: main.cpp:(.text+0x9): undefined reference to `osszeg(int)'"},
    {"visual_cpp", Verdict::CE, "main.cpp(66): error C2143: syntax error: missing ';'\n",
     "CE, fordítási hiba: main.cpp(66): error C2143: syntax error: missing ';'"},
    {"no_error_line_at_all", Verdict::CE, "a fordító 60 s alatt sem végzett\n",
     "CE, fordítási hiba: a fordító 60 s alatt sem végzett"},
    {"only_online_text", Verdict::NS, "csak online szöveget adott be, C++ forrást nem",
     "NS, nincs mit pontozni: csak online szöveget adott be, C++ forrást nem"},
};

class Summaries : public ::testing::TestWithParam<Summary> {};

TEST_P(Summaries, SayWhyNothingRan)
{
    const Grading g = aClass();
    // This row is not part of g; the class is passed along for its options and inputs.
    Graded s = row("Cili", "200003", "cili.cpp", GetParam().verdict);
    s.compileLog = GetParam().log;
    EXPECT_EQ(check::feedbackSummary(g, s), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Class, Summaries, ::testing::ValuesIn(summaries),
                         [](const ::testing::TestParamInfo<Summary> &p) { return p.param.name; });

// A failure's body opens with its message: GitLab shows the body alone.
TEST(Junit, EveryFailureSaysWhyInItsBody)
{
    const std::string xml = check::gradingJunit(aClass());
    // The delimiter x is needed because the XML has a bracket followed by a quote mark, as in
    // (WA)">. In the first fragment, the 6 tests are the compilation, the four parts and
    // undefined_behaviour; only part b fails. When a program does not compile, its parts are
    // reported as failures too, not left out.
    for (const char *suite :
         {R"x(  <testsuite name="_bela" tests="6" failures="1" errors="0" time="0.000">
    <testcase classname="_bela" name="compile"/>
    <testcase classname="_bela" name="part_a"/>
    <testcase classname="_bela" name="part_b">
      <failure message="a b) részfeladat 3 bemenetből 2 esetben helyes (WA)">a b) részfeladat 3 bemenetből 2 esetben helyes (WA)</failure>
    </testcase>
)x",
          R"x(    <testcase classname="Cili___C_" name="compile">
      <failure message="a forrás nem fordul le">a forrás nem fordul le</failure>
    </testcase>
    <testcase classname="Cili___C_" name="part_a">
      <failure message="nem fordult le">nem fordult le</failure>
)x",
          R"x(    <testcase classname="Dani" name="part_d">
      <failure message="nincs mit pontozni">nincs mit pontozni</failure>
)x",
          // The second look's findings pass: they are no verdict.
          R"x(    <testcase classname="_bela" name="undefined_behaviour">
      <system-out>nem definiált viselkedés (ahol helyes, ott is csak szerencséből):
az 52. sorban a bek tömb 101. elemét használod, pedig csak 100 eleme van (a --seed 8 bemeneten)
)x"})
        EXPECT_NE(xml.find(suite), std::string::npos) << xml;
}

// How a run stopped is a fact until a writer says it.
struct StopRow {
    const char *name;
    check::Stop stop;
    std::string said;
};

// Builds a Stop that did stop. A run that reached its end is written as check::Stop{} in the table
// instead, with stopped left unset.
check::Stop stopped(check::Outcome::Kind kind, int code, bool outOfMemory)
{
    check::Stop s;
    s.stopped = true;
    s.outcome.kind = kind;
    s.outcome.code = code;
    s.outOfMemory = outOfMemory;
    return s;
}

// Running out of memory is not a kind of its own: the program exits with a code, and outOfMemory
// adds the second half of the sentence to it.
const StopRow stops[] = {
    {"ran_to_its_end", check::Stop{}, ""},
    {"timed_out", stopped(check::Outcome::TimedOut, 0, false), "túllépte az időkorlátot"},
    {"out_of_memory", stopped(check::Outcome::Exited, 3, true),
     "a program hibakóddal ért véget (kilépési kód: 3); elfogyott a memóriája "
     "(std::bad_alloc): elérte a 256 MiB-os memóriakorlátot"},
};

void PrintTo(const StopRow &r, std::ostream *os)
{
    *os << r.name;
}

class Stops : public ::testing::TestWithParam<StopRow> {};

TEST_P(Stops, AreSaidByTheWriters)
{
    check::Limits limits;
    // 256 shifted left by 20 is 256 MiB in bytes, the figure the message has to show again. The
    // table's text changes if this does.
    limits.memoryBytes = std::uint64_t{256} << 20;
    EXPECT_EQ(check::howItEnded(GetParam().stop, limits), GetParam().said);
    Grading g = aClass();
    // The feedback takes its limits from the options, so they must be the same ones that
    // howItEnded was given above.
    g.options.limits = limits;
    check::PartFailure f;
    f.part = 'b';
    f.input = "1\n0\n";
    f.stop = GetParam().stop;
    g.graded[1].failures = {f};
    const std::string feedback = check::studentFeedback(g, g.graded[1]);
    // The line about how the run ended is expected exactly when the run was stopped; a run that
    // reached its end must not leave the label behind with nothing after it.
    EXPECT_EQ(feedback.find("  a program ezen: " + GetParam().said + "\n") != std::string::npos,
              GetParam().stop.stopped)
        << feedback;
}

INSTANTIATE_TEST_SUITE_P(Runs, Stops, ::testing::ValuesIn(stops),
                         [](const ::testing::TestParamInfo<StopRow> &p) { return p.param.name; });

// The samples check's report after its second look: a finding on samples
// that pass says the program is right by luck, and a second look that could
// not run says so once, with the samples' result untouched.
struct SamplesLook {
    const char *name;
    bool found;
    std::string problem;
    std::string said; // the report after the samples' lines
};

// The order of the closing lines depends on the case. After a finding the count comes last and the
// note on the teacher's other inputs is left out. When the second look could not run, its reason
// comes first, then the count and the note as usual.
const SamplesLook samplesLooks[] = {
    {"nothing_found", false, "",
     "1 mintából 1 helyes\n"
     "a pontozáskor a tanár a mintákon kívül még sok (alapesetben 200) másik bemeneten is "
     "kipróbálja minden részfeladatodat: a helyes minták még nem jelentik, hogy mindegyik "
     "helyes\n"},
    {"right_by_luck", true, "",
     "a hibakeresőkkel másodszor is lefordított program szerint:\n"
     "  az 52. sorban a bek tömb 101. elemét használod, pedig csak 100 eleme van (a legtöbb "
     "elemű, szélső értékekből álló bemeneten)\n"
     "  (a legtöbb elemű, szélső értékekből álló bemenet 100 elemből áll: az első 50 mind 1000, "
     "a többi -1000)\n"
     "a minták így is helyesek, de csak szerencsével: egy másik gépen, egy másik fordítóval "
     "vagy egy másik bemeneten a program hibás lehet. Javítsd ki, mielőtt beadod.\n"
     "1 mintából 1 helyes\n"},
    {"no_sanitizers_here", false,
     "a fordító (g++) nem fordít a hibakeresőkkel (cannot find -lasan)",
     "a második fordítás, a szerencsés helyesség keresése itt nem futott: a fordító (g++) nem "
     "fordít a hibakeresőkkel (cannot find -lasan). MinGW-vel és MSVC-vel nem is futhat, nincs "
     "hozzá könyvtáruk. A minták eredményét ez nem érinti.\n"
     "1 mintából 1 helyes\n"
     "a pontozáskor a tanár a mintákon kívül még sok (alapesetben 200) másik bemeneten is "
     "kipróbálja minden részfeladatodat: a helyes minták még nem jelentik, hogy mindegyik "
     "helyes\n"},
};

void PrintTo(const SamplesLook &r, std::ostream *os)
{
    *os << r.name;
}

class SamplesSecondLook : public ::testing::TestWithParam<SamplesLook> {};

TEST_P(SamplesSecondLook, IsSaidAfterTheSamples)
{
    const SamplesLook &r = GetParam();
    check::SamplesCheck c;
    check::SampleResult s;
    s.sample.name = "pelda";
    s.checked = true;
    // With every part right the sample is reported as AC in all three cases, so the rows differ
    // only in what the second look adds.
    s.judged.parts.assign(check::task::partCount, true);
    c.results = {s};
    if (r.found) {
        check::Finding f;
        f.kind = check::Finding::OutOfBounds;
        f.line = 52;
        f.variable = "bek";
        f.index = 100;
        f.size = 100;
        f.input = "a legtöbb elemű, szélső értékekből álló bemeneten";
        c.findings = {f};
        // Describes the input that the finding's bracket only names, so the two are set together.
        c.extremes = "100 elemből áll: az első 50 mind 1000, a többi -1000";
    }
    c.secondLookProblem = r.problem;
    std::ostringstream out;
    check::writeSamplesText(out, c, check::Limits(), "./feladat");
    EXPECT_EQ(out.str(), "ellenőrzött program: ./feladat\nAC   pelda (0,00 s)\n" + r.said);
}

INSTANTIATE_TEST_SUITE_P(Report, SamplesSecondLook, ::testing::ValuesIn(samplesLooks),
                         [](const ::testing::TestParamInfo<SamplesLook> &p) {
                             return p.param.name;
                         });

// The progress line: the rest estimated at the pace so far, none before the
// first one is done or after the last.
TEST(Progress, EstimatesTheRestAtThePaceSoFar)
{
    // The arguments are the number done, the total and the seconds gone by. With 12 of 30 done in
    // 8 s, the other 18 take 8 / 12 * 18 = 12 s. At 29 of 30 in 2 s the rest is about 0.07 s and
    // is shown as 1 s, not 0. The 5940 s left at 1 of 100 are shown as 99 minutes.
    EXPECT_EQ(check::progressLine(0, 30, 5), "0/30 beadás");
    EXPECT_EQ(check::progressLine(12, 30, 8), "12/30 beadás · ~12 s van hátra");
    EXPECT_EQ(check::progressLine(29, 30, 2), "29/30 beadás · ~1 s van hátra");
    EXPECT_EQ(check::progressLine(1, 100, 60), "1/100 beadás · ~99 perc van hátra");
    EXPECT_EQ(check::progressLine(30, 30, 40), "30/30 beadás");
}

} // namespace

// A class over variants: Anna has A and solved it, "=bela" has A and solved
// B's task. Every writer names each one's variant, and the classmate's.
struct VariantWriter {
    const char *name;
    // Wraps writers with different signatures as one kind of call: some take the class, some a
    // single student as well, and the report writes to a stream.
    std::function<std::string(const Grading &)> write;
    std::vector<std::string> said;
};

// Each fragment is looked for on its own. On the page, 2 / 2 and 1 / 2 count the students of
// variant A who are right on all inputs in a part: both in a, only Anna in b.
const VariantWriter variantWriters[] = {
    {"the_report",
     [](const Grading &g) {
         std::ostringstream out;
         check::writeGradingText(out, g);
         return out.str();
     },
     {"2 változat (valtozatok.csv): A, B; a húzás feladatneve: tombok\n",
      "\n=bela: WA\n  FIGYELEM: a B változat feladatát oldotta meg, az övé az A\n"}},
    {"the_csv",
     [](const Grading &g) { return check::gradingCsv(g); },
     {",variant,other_variant\n", ",A,\n", ",A,B\n"}},
    {"the_json",
     [](const Grading &g) { return check::gradingJson(g); },
     {R"("variants":["A","B"])", R"("variant":"A","other_variant":null)",
      R"("variant":"A","other_variant":"B")"}},
    {"the_feedback",
     [](const Grading &g) { return check::studentFeedback(g, g.graded[1]); },
     {"A te változatod: A. A megoldásod a B változat feladatára helyes, de a tiéd az A."}},
    {"the_worksheets_comment",
     [](const Grading &g) { return check::feedbackSummary(g, g.graded[0]); },
     {"A te változatod: A."}},
    {"junit",
     [](const Grading &g) { return check::gradingJunit(g); },
     {"    <properties>\n      <property name=\"variant\" value=\"A\"/>\n      <property "
      "name=\"other_variant\" value=\"B\"/>\n    </properties>\n"}},
    {"the_page",
     [](const Grading &g) { return check::gradingHtml(g); },
     {"<th>azonosító</th><th>változat</th><th>ítélet</th>", "<td>200001</td><td>A</td>",
      "<tr><th colspan=\"4\">az A változatban minden bemeneten helyes</th><td>2 / 2</td><td>1 / "
      "2</td>"}},
};

class VariantWriters : public ::testing::TestWithParam<VariantWriter> {};

TEST_P(VariantWriters, NameEachStudentsVariant)
{
    Grading g = aClass();
    g.options.variantsFile = "valtozatok.csv";
    g.variants = {"A", "B"};
    g.taskName = "tombok";
    // Keeps Anna and "=bela" only, which is what the page's "/ 2" totals count.
    g.graded.resize(2);
    g.graded[0].variant = g.graded[1].variant = "A";
    g.graded[1].otherVariant = "B";
    g.graded[1].firstFailed = -1; // its runs are not in this class built by hand
    const std::string written = GetParam().write(g);
    // An EXPECT inside the loop, so one run reports all the missing fragments, each with the whole
    // output after it.
    for (const std::string &s : GetParam().said)
        EXPECT_NE(written.find(s), std::string::npos) << s << "\n---\n" << written;
}

INSTANTIATE_TEST_SUITE_P(Writers, VariantWriters, ::testing::ValuesIn(variantWriters),
                         [](const ::testing::TestParamInfo<VariantWriter> &p) {
                             return std::string(p.param.name);
                         });

namespace {

// Bela's runs as a grading leaves them: a wrong b whose line is bytes no
// text holds, its smallest input, a crash on the last input.
Grading aClassWithRuns()
{
    // Extends aClass with the details that a kept row has to carry through the JSON: results for
    // each input, failures, the smallest input and a compiler log.
    Grading g = aClass();
    Graded &bela = g.graded[1];
    bela.results.resize(3);
    // Starts all three results as fully right runs with one entry for each rule and part; the
    // second and third are then changed below.
    for (check::InputResult &r : bela.results) {
        r.ran = true;
        r.judged.passes.assign(check::ruleCount, true);
        r.judged.parts.assign(check::task::partCount, true);
        r.wrongLines.assign(check::task::partCount, "");
        r.judged.outcome.kind = check::Outcome::Exited;
        // Has more digits than the writers' two decimals, so a time shortened on its way through
        // the file would not be the same number afterwards.
        r.judged.outcome.seconds = 0.0123456789;
    }
    // The second input, the same one that firstFailed points to in aClass.
    check::InputResult &wrong = bela.results[1];
    wrong.judged.verdict = Verdict::WA;
    wrong.judged.parts[1] = false;
    // Bytes no text holds: a stray byte, a surrogate, an overlong slash.
    wrong.wrongLines[1] = "\xff\xfe \xed\xa0\x80\xc0\xaf 7\n";
    // The values are given by position, so they depend on the order of the fields in Difference.
    wrong.judged.difference = {
        check::Difference::Tokens, 2, true, true, "7\n", "\xff\xfe 7\n", 5, 2};
    check::InputResult &crash = bela.results[2];
    crash.judged.verdict = Verdict::RE;
    crash.judged.outcome.kind = check::Outcome::Killed;
    crash.judged.outcome.code = 11;
    crash.judged.outcome.detail = "SIGSEGV";
    check::PartFailure b;
    b.part = 'b';
    b.input = "3\n5 -2 7\n";
    b.expected = "7\n";
    b.actual = "\xff\xfe 7\n";
    // Lengths in bytes, line feed included: "7\n" is 2, and the two stray bytes, the space, the 7
    // and the line feed are 5.
    b.expectedLength = 2;
    b.actualLength = 5;
    bela.failures = {b};
    bela.smallest.part = 'b';
    bela.smallest.input = "1\n7\n";
    bela.smallest.expected = "7\n";
    bela.smallest.actual = "\xff\n";
    bela.smallest.stop.stopped = true;
    bela.smallest.stop.outcome.kind = check::Outcome::Killed;
    bela.smallest.stop.outcome.detail = "SIGSEGV";
    // Text outside ASCII that is valid UTF-8, in contrast to the bytes above, so both kinds have
    // to survive the round trip.
    g.graded[2].compileLog = "cili.cpp:3:1: hiba: „}” hiányzik\n";
    return g;
}

} // namespace

// The rows a later --only carries over come back from the JSON as the
// grading left them: every writer writes the same bytes of them.
TEST(KeptRows, ComeBackFromTheJsonAsEveryWriterWroteThem)
{
    const Grading g = aClassWithRuns();
    const std::string file = testing::TempDir() + "kept_rows.json";
    {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before keptRows opens it. Binary mode keeps line feeds as they are on Windows too.
        std::ofstream(file, std::ios::binary) << check::gradingJson(g);
    }
    const std::map<std::string, check::Carried> kept = check::keptRows(file);
    // Removed before the first ASSERT, so a failing test leaves no file behind.
    std::remove(file.c_str());
    // The map is keyed by identity, so two students with the same one would make it smaller than
    // the class. Stopping here also keeps kept.at below from throwing over a missing row.
    ASSERT_EQ(kept.size(), g.graded.size());
    Grading again = g;
    for (Graded &s : again.graded) {
        // The key is the ID where the student has one and otherwise the name, as the identity
        // fields in jsonLines show.
        const check::Carried &c = kept.at(check::identityOf(s.student));
        EXPECT_EQ(c.inputs.size(), s.results.size()) << s.name;
        Graded carried = c.row;
        // The name and the student come from the present class, not from the file; only the
        // results are carried over. Both must be set before the row replaces s.
        carried.name = s.name;
        carried.student = s.student;
        s = carried;
    }
    std::ostringstream report, reportAgain;
    check::writeGradingText(report, g);
    check::writeGradingText(reportAgain, again);
    EXPECT_EQ(reportAgain.str(), report.str());
    EXPECT_EQ(check::gradingCsv(again), check::gradingCsv(g));
    EXPECT_EQ(check::gradingHtml(again), check::gradingHtml(g));
    const std::string json = check::gradingJson(g);
    std::string jsonAgain = check::gradingJson(again);
    // Rows read back are marked as carried, the one difference allowed here. The loop takes out
    // each mark, and the 15 is the length of the text searched for, so the two have to change
    // together.
    for (std::size_t at; (at = jsonAgain.find(",\"carried\":true")) != std::string::npos;)
        jsonAgain.erase(at, 15);
    EXPECT_EQ(jsonAgain, json);
    const auto feedback = check::feedbackFiles(g), feedbackAgain = check::feedbackFiles(again);
    // An ASSERT, because the loop below uses the same index in both lists.
    ASSERT_EQ(feedbackAgain.size(), feedback.size());
    for (std::size_t i = 0; i < feedback.size(); ++i)
        EXPECT_EQ(feedbackAgain[i].content, feedback[i].content) << feedback[i].path;
}
