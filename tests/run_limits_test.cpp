// The limits' one spelling and the one rule for how a run ended against them.
#include "run_limits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 2 seconds, 256 MiB of memory, 16 MiB of output and 64 processes; treeBytes is not given and
// keeps its default.
const check::Limits usual{2, 256u << 20, 16u << 20, 64};

// The rows of endings fill these fields by position, so a change of order here must be made in
// every row too.
struct Ending {
    const char *name;
    check::Limits limits;
    // Enough by itself for Past::Output, even with 0 bytes written, and it wins when
    // stoppedForTime is set as well.
    bool stoppedForOutput;
    std::uint64_t written;
    bool stoppedForTime;
    // Either clock alone can pass the limit of 2 seconds: 2.1 in one is Past::Time, while exactly
    // 2 in both is still Past::None.
    double wall, cpu;
    check::Past past;
};

class Ended : public ::testing::TestWithParam<Ending> {};

TEST_P(Ended, PastTheLimitItWentPast)
{
    const Ending &e = GetParam();
    EXPECT_EQ(
        check::pastLimits(e.limits, e.stoppedForOutput, e.written, e.stoppedForTime, e.wall, e.cpu),
        e.past);
}

using P = check::Past;
// clang-format off
const Ending endings[] = {
    {"within_every_limit",            usual,      false, 1000,             false, 1.9, 1.5, P::None},
    {"at_the_limits_exactly",         usual,      false, 16u << 20,        false, 2,   2,   P::None},
    {"stopped_for_its_output",        usual,      true,  0,                false, 0.1, 0.1, P::Output},
    {"found_past_the_cap_after",      usual,      false, (16u << 20) + 1,  false, 0.1, 0.1, P::Output},
    {"a_flood_that_ran_out_of_time",  usual,      true,  0,                true,  2.5, 2.5, P::Output},
    {"stopped_for_its_time",          usual,      false, 0,                true,  2.0, 0.1, P::Time},
    {"past_it_by_the_wall_clock",     usual,      false, 0,                false, 2.1, 0.1, P::Time},
    {"past_it_by_processor_time",     usual,      false, 0,                false, 1.0, 2.1, P::Time},
    {"no_limits_none_past",           {0, 0, 0, 0}, false, 1u << 30,       false, 1e4, 1e4, P::None},
};
// clang-format on

std::string endingName(const ::testing::TestParamInfo<Ending> &p)
{
    // GoogleTest builds the test's name from this, so each row needs a unique name of letters,
    // digits and underscores.
    return p.param.name;
}

INSTANTIATE_TEST_SUITE_P(Runs, Ended, ::testing::ValuesIn(endings), endingName);

// The sandbox reads the limits back from this text, and the cache keys hold
// it: a limit below a millionth of a second once came back as none.
TEST(Limits, ReadBackAsTheyWereSpelled)
{
    // Four numbers, as no treeBytes was set; a fifth that is 0 is refused below, which keeps one
    // spelling for one set of limits.
    EXPECT_EQ(check::spelled(usual), "2 268435456 16777216 64");
    for (const check::Limits &l :
         {usual, check::Limits{1e-7, 0, 0, 0}, check::Limits{0.1, 1ull << 40, 1, 1},
          check::Limits{3, 0, 0, 64, 4429185024ull}, check::Limits{}}) {
        // No limit above holds a 9, so a field that readSpelled leaves untouched fails its
        // comparison.
        check::Limits back{9, 9, 9, 9, 9};
        ASSERT_TRUE(check::readSpelled(check::spelled(l), back)) << check::spelled(l);
        // Compared exactly, with no tolerance: the text must carry enough digits to give back the
        // same double for 0.1 and 1e-7.
        EXPECT_EQ(back.seconds, l.seconds);
        EXPECT_EQ(back.memoryBytes, l.memoryBytes);
        EXPECT_EQ(back.outputBytes, l.outputBytes);
        EXPECT_EQ(back.processes, l.processes);
        EXPECT_EQ(back.treeBytes, l.treeBytes);
    }
    check::Limits back;
    // In turn: no numbers, too few, a fifth that is zero, a sixth, and a word in place of a
    // number.
    for (const char *bad : {"", "2 3", "2 3 4 5 0", "2 3 4 5 6 7", "2 3 4 x"})
        EXPECT_FALSE(check::readSpelled(bad, back)) << bad;
}

} // namespace
