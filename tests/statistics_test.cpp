// How the class did, from hand-built rows: the spread of the scores in bins
// a point wide (the maximum in the last), mean and median, each part's and
// each variant's share right, the wrong lines most given; nothing handed
// in counts for none of it.
#include "statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using check::Graded;
using check::Verdict;

// A row: its variant, verdict, score, each part's inputs passed of 10, and
// the line it gave first where b was wrong ("": right).
Graded row(const std::string &variant, Verdict v, double score, std::vector<double> passed,
           const std::string &wrongB)
{
    Graded g;
    g.variant = variant;
    g.verdict = v;
    g.score = score;
    g.ran = v == Verdict::NS ? 0 : 10;
    g.partsPassed = std::move(passed);
    if (!wrongB.empty()) {
        check::PartFailure f;
        f.part = 'b';
        f.actual = wrongB;
        g.failures = {f};
    }
    return g;
}

TEST(Statistics, SayHowTheClassDid)
{
    check::Grading g;
    g.options.points = {1, 1, 1, 1};
    g.variants = {"A", "B"};
    g.graded = {row("A", Verdict::AC, 4, {10, 10, 10, 10}, ""),
                row("A", Verdict::WA, 3, {10, 0, 10, 10}, "3"),
                row("B", Verdict::WA, 2.5, {10, 5, 10, 0}, "3"),
                row("B", Verdict::CE, 0, {0, 0, 0, 0}, ""),
                row("B", Verdict::NS, 0, {0, 0, 0, 0}, "")};
    g.graded[3].ran = 0;
    const check::Statistics st = check::statisticsOf(g);
    EXPECT_EQ(st.histogram, (std::vector<int>{1, 0, 1, 2}));
    EXPECT_EQ(st.all.count, 4);
    EXPECT_DOUBLE_EQ(st.all.mean, 2.375);
    EXPECT_DOUBLE_EQ(st.all.median, 2.75);
    EXPECT_EQ(st.all.partsPassed, (std::vector<double>{0.75, 0.25, 0.75, 0.5}));
    ASSERT_EQ(st.variants.size(), 2u);
    EXPECT_EQ(st.variants[1].first, "B");
    EXPECT_EQ(st.variants[1].second.count, 2) << "the NS row is nobody's work";
    EXPECT_DOUBLE_EQ(st.variants[1].second.mean, 1.25);
    EXPECT_EQ(st.wrong[1], (std::vector<std::pair<std::string, int>>{{"3", 2}}));
    EXPECT_TRUE(st.wrong[0].empty());
}

} // namespace
