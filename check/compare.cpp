#include "compare.h"

#include <cstdio>

namespace check {

std::string unixLineEnds(const std::string &text)
{
    std::string s;
    s.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            s += text[i];
    return s;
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

const char *const blankMark = "\xc2\xb7";           // middle dot
const char *const tabMark = "\xe2\x86\x92";         // rightwards arrow
const char *const lineEndMark = "\xe2\x86\xb5";     // downwards arrow with corner leftwards
const char *const noLineEndMark = "[nincs sorvég]"; // "no line end"

} // namespace

std::string visible(const std::string &line)
{
    std::string s;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == '\n' && i + 1 == line.size())
            return s + lineEndMark;
        if (c == ' ') {
            s += blankMark;
        } else if (c == '\t') {
            s += tabMark;
        } else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        } else {
            s += static_cast<char>(c);
        }
    }
    return s + noLineEndMark;
}

std::string noSuchLine()
{
    return "[nincs ilyen sor]"; // "no such line": the output ended before it
}

std::string legend()
{
    return std::string(blankMark) + " szóköz, " + tabMark + " tabulátor, " + lineEndMark +
           " sorvég";
}

namespace {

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

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool sameTokens(const std::string &a, const std::string &b)
{
    std::size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && isBlank(a[i]))
            ++i;
        while (j < b.size() && isBlank(b[j]))
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        while (i < a.size() && j < b.size() && !isBlank(a[i]) && a[i] == b[j]) {
            ++i;
            ++j;
        }
        const bool endA = i == a.size() || isBlank(a[i]);
        const bool endB = j == b.size() || isBlank(b[j]);
        if (!endA || !endB)
            return false;
    }
}

} // namespace

bool sameUnder(Rule rule, const std::string &expected, const std::string &actual)
{
    switch (rule) {
    case Rule::Exact:
        return expected == actual;
    case Rule::LineEnds:
        return unixLineEnds(expected) == unixLineEnds(actual);
    case Rule::TrailingBlanks:
        return trimmed(expected) == trimmed(actual);
    case Rule::Tokens:
        break;
    }
    return sameTokens(expected, actual);
}

Difference firstDifference(const std::string &expected, const std::string &actual)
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
        d.expected = he ? visible(le) : noSuchLine();
        d.actual = ha ? visible(la) : noSuchLine();
        return d;
    }
}

} // namespace check
