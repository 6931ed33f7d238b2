#include "words.h"

#include <cstring>

namespace check {

namespace {

// A number read aloud starts with a vowel when it starts with egy (1, 1000,
// 1000000, but not 10 or 100: tíz, száz), öt (5, 50, 500…) or ezer (1xxx).
bool numberStartsWithVowel(const std::string &digits)
{
    const std::size_t n = digits.size();
    if (digits[0] == '5')
        return true;
    return digits[0] == '1' && (n % 3 == 1);
}

} // namespace

std::string withArticle(const std::string &word)
{
    if (word.empty())
        return "a";
    const unsigned char c = static_cast<unsigned char>(word[0]);
    if (c >= '0' && c <= '9')
        return (numberStartsWithVowel(word.substr(0, word.find_first_not_of("0123456789")))
                    ? "az "
                    : "a ") +
               word;
    // A letter alone is read by its name: ef, el, em, en, er, es, iksz, ipszilon.
    const bool letterName = std::strchr("flmnrsxyFLMNRSXY", c) != nullptr &&
                            (word.size() == 1 || std::strchr("._- 0123456789", word[1]) != nullptr);
    bool vowel = letterName || std::strchr("aeiouAEIOU", c) != nullptr;
    // á é í ó ö ő ú ü ű and their capitals, in UTF-8.
    static const char *const accented[] = {"á", "é", "í", "ó", "ö", "ő", "ú", "ü", "ű",
                                           "Á", "É", "Í", "Ó", "Ö", "Ő", "Ú", "Ü", "Ű"};
    for (const char *v : accented)
        vowel = vowel || word.compare(0, std::strlen(v), v) == 0;
    return (vowel ? "az " : "a ") + word;
}

std::string partName(char part)
{
    return std::string(1, part) + ")";
}

} // namespace check
