// What the skeleton's placeholder results show: tasks a to c compute nothing,
// so every run reports 1, 1 and NEM, and task d lists the whole sequence plus
// one, which is where the reading rule becomes visible. A filled-in task
// changes these results; its own samples take their place.

#include "dialogues.h"
#include "program.h"

namespace {

TEST(Skeleton, WorkedExampleAsConsoleAndGraderSeeIt)
{
    Transcript t = converse("3\n5 -2 7\n");
    EXPECT_EQ(t.out, eol("1\n"
                         "1\n"
                         "NEM\n"
                         "3 6 -1 8 "));
    EXPECT_EQ(t.err, eol("Feladat-tema\n"
                         "\n"
                         "Elemszam (1..100):Sorozat-elemek:\n"
                         "1.:2.:3.:Eredmenyek:\n"
                         "a: b: c: d: "));
    EXPECT_EQ(t.both, eol("Feladat-tema\n"
                          "\n"
                          "Elemszam (1..100):Sorozat-elemek:\n"
                          "1.:2.:3.:Eredmenyek:\n"
                          "a: 1\n"
                          "b: 1\n"
                          "c: NEM\n"
                          "d: 3 6 -1 8 "));
    EXPECT_EQ(t.status, 0);
}

class SkeletonResults : public ::testing::TestWithParam<Case> {};

TEST_P(SkeletonResults, OneOneNemAndTheSequencePlusOneAndNothingElse)
{
    const Case &c = GetParam();
    Transcript t = converse(c.input);
    EXPECT_EQ(t.out, eol("1\n1\nNEM\n" + c.dLine));
    EXPECT_EQ(t.err, eol(dialogue(c.prompts) + "Eredmenyek:\na: b: c: d: "));
    EXPECT_EQ(t.both, eol(dialogue(c.prompts) + "Eredmenyek:\na: 1\nb: 1\nc: NEM\nd: " + c.dLine));
}

INSTANTIATE_TEST_SUITE_P(Inputs, SkeletonResults, ::testing::ValuesIn(cases), nameOf<Case>);

// main.cpp inside a program that reads and writes with C's stdio before and
// after it, as a task that adds scanf and printf does. Piped or on files, the
// bytes must come out in the order they were written, and each read must take
// the input where the one before left it.
TEST(Skeleton, MixesWithCStdio)
{
    TempFile in("7\n3\n5 -2 7\n42\n"), out, err;
    ASSERT_EQ(runCommand({STDIO_MIX_PATH}, in.path, out.path, err.path), 0);
    EXPECT_EQ(out.read(), "scanf 7\n"
                          "printf before\n"
                          "1\n"
                          "1\n"
                          "NEM\n"
                          "3 6 -1 8 |printf after\n"
                          "scanf 42\n");
    EXPECT_EQ(err.read(), dialogue(3) + "Eredmenyek:\na: b: c: d: ");
}

} // namespace
