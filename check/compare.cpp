#include "compare.h"

#include <string_view>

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

using View = std::string_view;

// The line that starts at pos, with its "\n" if it has one; pos moves past
// it. False at the end of the text. Views, not copies: an output may be one
// line of megabytes, judged by every rule.
bool nextLine(View text, std::size_t &pos, View &line)
{
    if (pos >= text.size())
        return false;
    std::size_t end = text.find('\n', pos);
    end = end == View::npos ? text.size() : end + 1;
    line = text.substr(pos, end - pos);
    pos = end;
    return true;
}

// A line without its line end, CR LF or LF, and whether it had one.
View body(View line, bool &ended)
{
    ended = !line.empty() && line.back() == '\n';
    if (ended)
        line.remove_suffix(line.size() >= 2 && line[line.size() - 2] == '\r' ? 2 : 1);
    return line;
}

// The words of a text one at a time, split at white space.
struct Words {
    View text;
    std::size_t pos = 0;
    bool next(View &word)
    {
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
        if (pos >= text.size())
            return false;
        const std::size_t from = pos;
        while (pos < text.size() && !isBlank(text[pos]))
            ++pos;
        word = text.substr(from, pos - from);
        return true;
    }
};

bool sameWords(View e, View a)
{
    Words we{e}, wa{a};
    View x, y;
    for (;;) {
        const bool he = we.next(x), ha = wa.next(y);
        if (he != ha || (he && x != y))
            return false;
        if (!he)
            return true;
    }
}

bool noWords(View line)
{
    View w;
    return !Words{line}.next(w);
}

bool onlyBlanksAndBreaks(View text)
{
    for (const char c : text)
        if (c != '\n' && c != ' ' && c != '\t')
            return false;
    return true;
}

// Line by line, each by `shape` and compared by `same`, the lines at the end
// that `empty` finds empty left out on either side. One pass and no copies:
// an output may be millions of blank lines.
bool sameLinesBy(View e, View a, View (*shape)(View), bool (*empty)(View), bool (*same)(View, View))
{
    std::size_t pe = 0, pa = 0;
    for (;;) {
        View le, la;
        const bool he = nextLine(e, pe, le), ha = nextLine(a, pa, la);
        if (he && ha) {
            if (!same(shape(le), shape(la)))
                return false;
            continue;
        }
        if (!he && !ha)
            return true;
        // One has ended: the rest of the other must be empty lines. Blanks,
        // tabs and line breaks alone are, under every rule, at memchr's pace.
        const View rest = he ? e : a;
        std::size_t pos = he ? pe : pa;
        View line = he ? le : la;
        if (onlyBlanksAndBreaks(rest.substr(pos - line.size())))
            return true;
        do
            if (!empty(shape(line)))
                return false;
        while (nextLine(rest, pos, line));
        return true;
    }
}

// A line with CR LF as LF and its trailing blanks and tabs removed, its
// line end too.
View trimmedLine(View line)
{
    bool ended = false;
    line = body(line, ended);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

View asIs(View line)
{
    return line;
}

bool isEmpty(View line)
{
    return line.empty();
}

bool sameBytes(View e, View a)
{
    return e == a;
}

bool sameLineEnds(View e, View a)
{
    std::size_t pe = 0, pa = 0;
    View le, la;
    for (;;) {
        const bool he = nextLine(e, pe, le), ha = nextLine(a, pa, la);
        if (he != ha)
            return false;
        if (!he)
            return true;
        bool ee = false, ea = false;
        if (body(le, ee) != body(la, ea) || ee != ea)
            return false;
    }
}

// Trailing blanks and tabs of each line ignored, and the line ends after
// the last text.
bool sameTrimmed(View e, View a)
{
    return sameLinesBy(e, a, trimmedLine, isEmpty, sameBytes);
}

bool sameLines(View e, View a)
{
    return sameLinesBy(e, a, asIs, noWords, sameWords);
}

bool sameTokens(View e, View a)
{
    return sameWords(e, a);
}

// A line as the reports show it: CR LF as LF, at most `most` bytes.
std::string shownLine(View line, std::size_t most, std::size_t &length)
{
    bool ended = false;
    const View b = body(line, ended);
    length = b.size() + (ended ? 1 : 0);
    std::string s(b.substr(0, most));
    if (ended && s.size() < most)
        s += '\n';
    return s;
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
    Difference d;
    if (sameLineEnds(expected, actual))
        return d;
    std::size_t pe = 0, pa = 0;
    for (std::size_t k = 1;; ++k) {
        View le, la;
        const bool he = nextLine(expected, pe, le), ha = nextLine(actual, pa, la);
        bool ee = false, ea = false;
        const View be = body(le, ee), ba = body(la, ea);
        if (he == ha && be == ba && ee == ea)
            continue;
        d.line = k;
        d.expectedHas = he;
        d.actualHas = ha;
        if (he && ha && be == ba)
            d.kind = Difference::LineEnd;
        else if (he && ha && sameWords(le, la))
            d.kind = Difference::Blanks;
        else
            d.kind = Difference::Tokens;
        d.expected = shownLine(le, most, d.expectedLength);
        d.actual = shownLine(la, most, d.actualLength);
        return d;
    }
}

} // namespace check
