// Hungarian grammar that the messages need: the article before a word the
// program only knows when it runs (a sample's name, a number, a letter).
#ifndef FELADAT_CHECK_WORDS_H
#define FELADAT_CHECK_WORDS_H

#include <string>

namespace check {

// "az egy_elem", "a pelda", "az 5", "a 10", "az a)", "a b)": the word with
// the definite article its first sound takes.
std::string withArticle(const std::string &word);

// A task part's name as the messages write it: "a)" to "d)".
std::string partName(char part);

} // namespace check

#endif
