// Dates as the teacher's files and Moodle's worksheet write them, read in a
// time zone: the same moment whatever zone the machine is in, summer time
// included, the hour the clocks go through twice taken as the earlier and
// said, the hour they skip never a moment.
#include "dates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Moment {
    const char *name;
    const char *zone; // "+01:00": a fixed offset; else an IANA name
    const char *written;
    std::optional<long long> at; // seconds since the epoch; nothing: no such moment
    bool twice;
};

// 2027-01-10 22:58 UTC is 23:58 in Budapest, in winter.
const long long winter = 1799621880;

// clang-format off
const Moment moments[] = {
    {"a_hungarian_worksheet_in_winter", "Europe/Budapest", "2027. január 10., vasárnap, 23:58", winter, false},
    {"an_english_worksheet_in_winter", "Europe/Budapest", "Sunday, 10 January 2027, 11:58 PM", winter, false},
    {"a_german_worksheet_in_winter", "Europe/Budapest", "Sonntag, 10. Januar 2027, 23:58", winter, false},
    {"a_fixed_offset", "+01:00", "2027. január 10., vasárnap, 23:58", winter, false},
    {"summer_time", "Europe/Budapest", "2026. június 1., hétfő, 12:00", 1780308000, false},
    {"the_hour_gone_through_twice", "Europe/Budapest", "2026. október 25., vasárnap, 2:30", 1792888200, true},
    {"the_hour_skipped", "Europe/Budapest", "2026. március 29., vasárnap, 2:30", std::nullopt, false},
    {"no_summer_time_at_a_fixed_offset", "+01:00", "2026. október 25., vasárnap, 2:30", 1792891800, false},
};
// clang-format on

class Moments : public ::testing::TestWithParam<Moment> {};

TEST_P(Moments, AreReadInTheZoneGiven)
{
    const Moment &m = GetParam();
    if (m.zone[0] == '+')
        check::useFixedOffset(3600);
    else
        ASSERT_EQ(check::useTimeZone(m.zone), "") << "no zone database here (tzdata)";
    bool twice = !m.twice;
    EXPECT_EQ(check::readMoodleDate(m.written, &twice), m.at);
    if (m.at) {
        EXPECT_EQ(twice, m.twice);
    }
}

INSTANTIATE_TEST_SUITE_P(Dates, Moments, ::testing::ValuesIn(moments),
                         [](const ::testing::TestParamInfo<Moment> &p) { return p.param.name; });

TEST(Dates, AZoneThatIsNoNameOfTheDatabaseIsRefused)
{
    for (const char *bad : {"Europe/Budapst", "../../etc/passwd", "/etc/localtime", ""})
        EXPECT_NE(check::useTimeZone(bad), "") << bad;
}

TEST(Dates, AnOffsetWrittenWinsOverTheZone)
{
    ASSERT_EQ(check::useTimeZone("America/New_York"), "");
    std::optional<long long> offset;
    EXPECT_EQ(check::readDateTime("2027-01-10 23:58+01:00", &offset), winter);
    EXPECT_EQ(offset, 3600);
    EXPECT_EQ(check::readDateTime("2027-01-10 17:58", &offset), winter);
    EXPECT_EQ(offset, std::nullopt);
}

} // namespace
