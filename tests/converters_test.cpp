// intToStr and boolToStr, from main.cpp compiled as a library.

#include <gtest/gtest.h>

#include <climits>
#include <string>

// Compares the text that two converters return with fixed expected strings. Both are declared by
// hand outside the unnamed namespace, since inside it they would be other functions, local to this
// file.
std::string boolToStr(bool b);
std::string intToStr(int x);

namespace {

struct IntCase {
    int x;
    const char *text;
};

class IntToStr : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntToStr, GivesPlainDecimal)
{
    EXPECT_EQ(intToStr(GetParam().x), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, IntToStr,
                         ::testing::Values(IntCase{0, "0"}, IntCase{7, "7"}, IntCase{120, "120"},
                                           IntCase{-45, "-45"}, IntCase{INT_MAX, "2147483647"},
                                           IntCase{INT_MIN, "-2147483648"}),
                         [](const ::testing::TestParamInfo<IntCase> &info) {
                             const std::string text = info.param.text;
                             // A test name may not contain a minus sign, so "-45" becomes
                             // "minus_45"; the prefix also keeps it apart from a row for 45.
                             return text[0] == '-' ? "minus_" + text.substr(1) : text;
                         });

TEST(BoolToStr, GivesIgenOrNem)
{
    EXPECT_EQ(boolToStr(true), "IGEN");
    EXPECT_EQ(boolToStr(false), "NEM");
}

} // namespace
