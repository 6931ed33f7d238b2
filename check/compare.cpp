#include "compare.h"

#include <vector>

namespace check {

std::string unixLineEnds(const std::string &text)
{
    if (text.find('\r') == std::string::npos)
        return text;
    std::string s;
    s.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            s += text[i];
    return s;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

namespace {

// The line that starts at pos, with its "\n" if it has one; pos moves past
// it. False at the end of the text.
bool nextLine(const std::string &text, std::size_t &pos, std::string &line)
{
    if (pos >= text.size())
        return false;
    std::size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    line = text.substr(pos, end - pos);
    pos = end;
    return true;
}

// The words of a text, split at white space.
std::vector<std::string> tokens(const std::string &text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (!isBlank(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The text with CR LF as LF, each line's trailing blanks and tabs removed,
// and the line ends after the last text removed.
std::string trimmed(const std::string &text)
{
    std::string s;
    std::string line;
    std::size_t pos = 0;
    const std::string plain = unixLineEnds(text);
    while (nextLine(plain, pos, line)) {
        const bool ends = line.back() == '\n';
        std::size_t keep = line.size() - (ends ? 1 : 0);
        while (keep > 0 && (line[keep - 1] == ' ' || line[keep - 1] == '\t'))
            --keep;
        s += line.substr(0, keep);
        if (ends)
            s += '\n';
    }
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

// Each line's words, with the empty lines at the end left out.
std::vector<std::vector<std::string>> lineWords(const std::string &text)
{
    std::vector<std::vector<std::string>> lines;
    std::string line;
    std::size_t pos = 0;
    while (nextLine(text, pos, line))
        lines.push_back(tokens(line));
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

bool sameBytes(const std::string &e, const std::string &a)
{
    return e == a;
}

bool sameLineEnds(const std::string &e, const std::string &a)
{
    return unixLineEnds(e) == unixLineEnds(a);
}

bool sameTrimmed(const std::string &e, const std::string &a)
{
    return trimmed(e) == trimmed(a);
}

bool sameLines(const std::string &e, const std::string &a)
{
    return lineWords(e) == lineWords(a);
}

bool sameTokens(const std::string &e, const std::string &a)
{
    return tokens(e) == tokens(a);
}

std::string cut(const std::string &line, std::size_t most)
{
    return line.size() <= most ? line : line.substr(0, most);
}

} // namespace

// clang-format off
const Rule rules[] = {
    {"exact",           sameBytes},    // the same bytes
    {"line_ends",       sameLineEnds}, // CR LF taken as LF
    {"trailing_blanks", sameTrimmed},  // and blanks at line ends, and line ends at the end, ignored
    {"lines",           sameLines},    // line by line, runs of white space as one blank,
                                       // empty lines at the end ignored (CMS, testlib's lcmp)
    {"tokens",          sameTokens},   // the same words, however the white space runs
};
// clang-format on
const std::size_t ruleCount = sizeof rules / sizeof rules[0];

std::size_t ruleIndex(const std::string &name)
{
    for (std::size_t r = 0; r < ruleCount; ++r)
        if (name == rules[r].name)
            return r;
    return ruleCount;
}

Difference firstDifference(const std::string &expected, const std::string &actual, std::size_t most)
{
    const std::string e = unixLineEnds(expected), a = unixLineEnds(actual);
    Difference d;
    if (e == a)
        return d;
    std::size_t pe = 0, pa = 0;
    for (std::size_t k = 1;; ++k) {
        std::string le, la;
        const bool he = nextLine(e, pe, le), ha = nextLine(a, pa, la);
        if (he == ha && le == la)
            continue;
        d.line = k;
        d.expectedHas = he;
        d.actualHas = ha;
        d.expectedLength = le.size();
        d.actualLength = la.size();
        const auto bare = [](const std::string &l) {
            return !l.empty() && l.back() == '\n' ? l.substr(0, l.size() - 1) : l;
        };
        if (he && ha && bare(le) == bare(la))
            d.kind = Difference::LineEnd;
        else if (he && ha && tokens(le) == tokens(la))
            d.kind = Difference::Blanks;
        else
            d.kind = Difference::Tokens;
        d.expected = cut(le, most);
        d.actual = cut(la, most);
        return d;
    }
}

} // namespace check
