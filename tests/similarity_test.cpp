// The comparison of a class's hand-ins: tokens, the fixed order, and a class
// written by hand with five disguised copies among independent work.
#include "similarity.h"

#include "sentences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path fixtures = fs::path(FIXTURES_DIR) / "similarity";

std::string readFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string texts(const std::vector<check::Token> &tokens)
{
    std::string t;
    for (const check::Token &x : tokens)
        t += (t.empty() ? "" : " ") + x.text;
    return t;
}

struct TokenCase {
    const char *name, *source, *tokens;
};

const TokenCase tokenCases[] = {
    {"NamesAndNumbersLookAlike", "int total = 10; long x2 = 0x1F'00 + 1.5e-3f;",
     "int N = 0 ; long N = 0 + 0 ;"},
    {"CommentsAndDirectivesAreGone",
     "#include <iostream>\n#define N \\\n 100\n/* a\n b */ x = 1; // c\n", "N = 0 ;"},
    {"StringsAndCharactersWhateverTheyHold", "s = \"a\\\"b\" + 'x' + u8\"y\" + L'z';",
     "N = \"\" + '' + \"\" + '' ;"},
    {"ARawStringRunsToItsOwnEnd", "s = R\"x(a)\" \"b\n)x\"; t;", "N = \"\" ; N ;"},
    {"LongestMarksFirst", "a <<= b >> c->d; e <=> f;", "N <<= N >> N -> N ; N <=> N ;"},
    {"ALineSpliceJoinsAWord", "in\\\nt x;", "int N ;"},
    {"OneSpellingOfAStep", "++i; i += 1; i = i + 1; for (;; --j) k -= 1;",
     "N ++ ; N ++ ; N ++ ; for ( ; ; N -- ) N -- ;"},
    {"AStepOfAnotherSizeStays", "i += 2; i = j + 1; x = ++i;", "N += 0 ; N = N + 0 ; N = ++ N ;"},
    {"ParenthesesAroundAWholeValueGo", "c = (j < n); return (x); f = (a) + (b);",
     "N = N < N ; return N ; N = ( N ) + ( N ) ;"},
    {"AnUnclosedCommentOrStringEndsTheSource", "x = \"open\n/* never", "N = \"\""},
    {"ALeadingByteOrderMarkIsNoName", "\xEF\xBB\xBFint x;", "int N ;"},
};

class Tokens : public testing::TestWithParam<TokenCase> {};

TEST_P(Tokens, AreAsCompared)
{
    EXPECT_EQ(texts(check::tokensOf(GetParam().source)), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(Similarity, Tokens, testing::ValuesIn(tokenCases),
                         [](const testing::TestParamInfo<TokenCase> &i) { return i.param.name; });

TEST(Similarity, TokensKeepTheirLines)
{
    const std::vector<check::Token> t = check::tokensOf("a\n/*\n*/ \"x\\\ny\" b\\\n\nc");
    std::vector<int> lines;
    for (const check::Token &x : t)
        lines.push_back(x.line);
    EXPECT_EQ(lines, (std::vector<int>{1, 3, 4, 6}));
}

struct OrderCase {
    const char *name, *one, *other;
};

const OrderCase sameOrder[] = {
    {"StatementsMoved", "void f() { a = 1; b = 2; if (a) { c(); } }",
     "void f() { if (a) c(); b = 2; a = 1; }"},
    {"FunctionsMoved", "int f() { return 1; }\nint g() { return 2; }",
     "int g() { return 2; }\nint f() { return 1; }"},
    {"BracesAroundOneStatement", "while (i < n) { if (b[i]) { k++; } i++; }",
     "while (i < n) { i++; if (b[i]) k++; }"},
    {"ADoLoopAndAnElseStayWhole", "do { x(); } while (y); if (a) b(); else c();",
     "if (a) b(); else c(); do x(); while (y);"},
};

class FixedOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(FixedOrder, IsTheSame)
{
    EXPECT_EQ(texts(check::inFixedOrder(check::tokensOf(GetParam().one))),
              texts(check::inFixedOrder(check::tokensOf(GetParam().other))));
}

INSTANTIATE_TEST_SUITE_P(Similarity, FixedOrder, testing::ValuesIn(sameOrder),
                         [](const testing::TestParamInfo<OrderCase> &i) { return i.param.name; });

TEST(Similarity, AnUnbalancedBraceIsAPlainToken)
{
    EXPECT_EQ(texts(check::inFixedOrder(check::tokensOf("} b; { a; x"))), "N { N ; } N ;");
}

// The class: 20 students working alone (four of them in the one textbook
// form, two more in it for three parts of four), five who copied one of
// them and disguised it, two who handed in the skeleton untouched and two
// who handed in the teacher's own solution.
const std::set<std::pair<std::string, std::string>> copies = {{"gabor", "zoltan"},
                                                              {"hanna", "tamas"},
                                                              {"judit", "vivien"},
                                                              {"laszlo", "zsofi"},
                                                              {"peter", "xenia"}};

check::Similarity classCompared()
{
    std::vector<fs::path> files;
    for (const fs::directory_entry &e : fs::directory_iterator(fixtures / "class"))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<check::HandIn> handIns;
    for (const fs::path &f : files)
        handIns.push_back({f.stem().string(), readFile(f), ""});
    return check::compareHandIns(
        handIns, {readFile(fixtures / "skeleton.cpp"), readFile(fixtures / "reference.cpp")});
}

std::pair<std::string, std::string> names(const check::Similarity &s, const check::SimilarPair &p)
{
    return {s.handIns[p.a].name, s.handIns[p.b].name};
}

TEST(Similarity, EveryDisguisedCopyAndNothingElseIsListed)
{
    const check::Similarity s = classCompared();
    ASSERT_EQ(s.handIns.size(), 29u);
    EXPECT_EQ(s.pairs, 29u * 28 / 2);
    std::set<std::pair<std::string, std::string>> listed;
    for (const check::SimilarPair &p : s.listed)
        listed.insert(names(s, p));
    // Above the threshold are the copies alone: each outranks every pair of
    // independent work, the textbook pairs and the untouched skeletons among them.
    EXPECT_EQ(listed, copies);
    for (std::size_t i = 1; i < s.listed.size(); ++i)
        EXPECT_GE(s.listed[i - 1].score, s.listed[i].score);
}

int lineOf(const std::string &student, const std::string &text)
{
    const std::string source = readFile(fixtures / "class" / (student + ".cpp"));
    const std::size_t at = source.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return 1 + static_cast<int>(std::count(source.begin(), source.begin() + at, '\n'));
}

bool holds(const std::vector<check::LineRange> &lines, int line)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const check::LineRange &r) { return r.from <= line && line <= r.to; });
}

// judit's search, copied by vivien with other names and one bound made wrong.
TEST(Similarity, ACopysPassagesAreNamedByTheirLinesInBoth)
{
    const check::Similarity s = classCompared();
    const auto p = std::find_if(s.listed.begin(), s.listed.end(), [&](const check::SimilarPair &x) {
        return names(s, x) == std::make_pair(std::string("judit"), std::string("vivien"));
    });
    ASSERT_NE(p, s.listed.end());
    const int judit = lineOf("judit", "while (m < n && bek[m] >= 0)");
    const int vivien = lineOf("vivien", "while (h < n && bek[h] >= 0)");
    const auto found =
        std::find_if(p->shared.begin(), p->shared.end(), [&](const check::Passage &x) {
            return holds(x.linesA, judit) && holds(x.linesB, vivien);
        });
    ASSERT_NE(found, p->shared.end());
    EXPECT_EQ(found->others, 0);
    // The rarest first: what nobody else has.
    EXPECT_EQ(p->shared.front().others, 0);
}

// How alike two are, beside how rare what they share is: a copy handed in
// twice over is wholly alike to both others, though three of a class
// sharing it make it rarer.
TEST(Similarity, ACopyIsWhollyAlikeHoweverManyHoldIt)
{
    std::vector<check::HandIn> handIns = classCompared().handIns;
    handIns.push_back({"gabor_ujra", readFile(fixtures / "class" / "gabor.cpp"), ""});
    const check::Similarity s = check::compareHandIns(
        handIns, {readFile(fixtures / "skeleton.cpp"), readFile(fixtures / "reference.cpp")});
    const auto alike = [&](const std::string &a, const std::string &b) {
        for (const check::SimilarPair &p : s.listed)
            if (names(s, p) == std::make_pair(a, b))
                return p.alike;
        return -1.0;
    };
    EXPECT_EQ(alike("gabor", "gabor_ujra"), 1.0);
    EXPECT_EQ(alike("laszlo", "zsofi"), 1.0);
    EXPECT_GE(alike("gabor", "zoltan"), 0.9);
}

TEST(Similarity, WhatIsNoSourceIsLeftOutWithAWord)
{
    const std::string source = readFile(fixtures / "class" / "gabor.cpp");
    const check::Similarity s = check::compareHandIns({{"gabor", source, ""},
                                                       {"ures", " \n\t\n", ""},
                                                       {"bin",
                                                        std::string("\x7f"
                                                                    "ELF\0\0",
                                                                    6),
                                                        ""},
                                                       {"masik", source, ""}},
                                                      {});
    ASSERT_EQ(s.leftOut.size(), 2u);
    EXPECT_EQ(s.leftOut[0], std::make_pair(std::string("ures"), std::string("üres")));
    EXPECT_EQ(s.leftOut[1],
              std::make_pair(std::string("bin"), std::string("nem szöveg, hanem bináris fájl")));
    EXPECT_EQ(s.handIns.size(), 2u);
    EXPECT_EQ(s.pairs, 1u);
}

// A hostile hand-in: a megabyte of nested braces is compared in the time of
// its length, on the grader's own stack.
TEST(Similarity, BracesNestedAMillionDeepAreCompared)
{
    const std::string deep = std::string(500000, '{') + "x;" + std::string(500000, '}');
    const check::Similarity s = check::compareHandIns({{"a", deep, ""}, {"b", deep, ""}}, {});
    EXPECT_EQ(s.handIns.size(), 2u);
    EXPECT_EQ(s.pairs, 1u);
}

TEST(Similarity, NoHandInOrOneIsNoPair)
{
    EXPECT_EQ(check::compareHandIns({}, {}).pairs, 0u);
    const check::Similarity one = check::compareHandIns({{"a", "int main() {}", ""}}, {});
    EXPECT_EQ(one.pairs, 0u);
    EXPECT_TRUE(one.listed.empty());
    EXPECT_EQ(one.threshold, 0.0);
}

// Two that share nothing: no pair, and a threshold a JSON number holds (no
// infinity), said as nothing shared.
TEST(Similarity, APairThatSharesNothingHasAThresholdOfZero)
{
    const check::Similarity s = check::compareHandIns(
        {{"a", "int f() { return g(h); }", ""}, {"b", "while (x < y) z[x] = 7 * x;", ""}}, {});
    EXPECT_EQ(s.pairs, 1u);
    EXPECT_EQ(s.threshold, 0.0);
    EXPECT_EQ(check::similarityHead(s),
              "hasonló beadások (--similarity): 2 beadás 1 párja közül egyik párnak sincs közös "
              "része a vázon és a mintamegoldáson kívül");
}

} // namespace
