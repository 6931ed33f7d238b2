// The article the checker's Hungarian messages put before a word they only
// know when they run: a sample's name, a number, a task part's letter.

#include "words.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    const char *word, *withArticle;
};

// clang-format off
const Row rows[] = {
    {"pelda",    "a pelda"},
    {"egy_elem", "az egy_elem"},
    {"Ödön",     "az Ödön"},
    {"árvíz",    "az árvíz"},
    {"5",        "az 5"},    // öt
    {"1",        "az 1"},    // egy
    {"10",       "a 10"},    // tíz
    {"100",      "a 100"},   // száz
    {"1000",     "az 1000"}, // ezer
    {"52",       "az 52"},   // ötvenkettő
    {"a)",       "az a)"},
    {"b)",       "a b)"},
    {"x",        "az x"},    // iksz
    {"s1",       "az s1"},   // es-egy
    {"sor",      "a sor"},
};
// clang-format on

TEST(Article, FitsTheFirstSound)
{
    for (const Row &r : rows)
        EXPECT_EQ(check::withArticle(r.word), r.withArticle);
}

} // namespace
