#include "similarity.h"

// Made by CMake from main.cpp; a build without it (all of check/*.cpp at
// once) knows the skeleton through the reference alone.
#if __has_include("skeleton_text.h")
#include "skeleton_text.h"
#else
namespace check {
constexpr const char *skeletonSource = "";
}
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace check {

namespace {

// Tokens a copy cannot rename: the language's own words. Everything else
// that looks like a name is one to it.
const std::set<std::string> keywords = {
    "alignas",      "alignof",  "and",       "and_eq",   "asm",       "auto",
    "bitand",       "bitor",    "bool",      "break",    "case",      "catch",
    "char",         "class",    "compl",     "const",    "constexpr", "const_cast",
    "continue",     "decltype", "default",   "delete",   "do",        "double",
    "dynamic_cast", "else",     "enum",      "explicit", "export",    "extern",
    "false",        "float",    "for",       "friend",   "goto",      "if",
    "inline",       "int",      "long",      "mutable",  "namespace", "new",
    "noexcept",     "not",      "not_eq",    "nullptr",  "operator",  "or",
    "or_eq",        "private",  "protected", "public",   "register",  "reinterpret_cast",
    "return",       "short",    "signed",    "sizeof",   "static",    "static_assert",
    "static_cast",  "struct",   "switch",    "template", "this",      "throw",
    "true",         "try",      "typedef",   "typeid",   "typename",  "union",
    "unsigned",     "using",    "virtual",   "void",     "volatile",  "wchar_t",
    "while",        "xor",      "xor_eq",    "NULL",
};

// Longest first: each is taken whole where it stands.
const char *const marks[] = {"<<=", ">>=", "->*", "...", "<=>", "::", "->", "++", "--",
                             "<<",  ">>",  "<=",  ">=",  "==",  "!=", "&&", "||", "+=",
                             "-=",  "*=",  "/=",  "%=",  "&=",  "|=", "^=", ".*", "##"};

bool nameStart(unsigned char c)
{
    return std::isalpha(c) != 0 || c == '_' || c == '$' || c >= 0x80;
}

bool nameByte(unsigned char c)
{
    return nameStart(c) || std::isdigit(c) != 0;
}

// Reads a source byte by byte, line splices skipped, the line counted.
struct Reader {
    const std::string &s;
    std::size_t at = 0;
    int line = 1;

    void skipSplices()
    {
        while (
            at + 1 < s.size() && s[at] == '\\' &&
            (s[at + 1] == '\n' || (s[at + 1] == '\r' && at + 2 < s.size() && s[at + 2] == '\n'))) {
            at += s[at + 1] == '\n' ? 2 : 3;
            ++line;
        }
    }
    bool done()
    {
        skipSplices();
        return at >= s.size();
    }
    char peek(std::size_t ahead = 0) const { return at + ahead < s.size() ? s[at + ahead] : '\0'; }
    char take()
    {
        skipSplices();
        const char c = s[at++];
        if (c == '\n')
            ++line;
        return c;
    }
};

// A quoted literal after its opening quote, to its closing one or the line's end.
void skipQuoted(Reader &r, char quote)
{
    while (!r.done() && r.peek() != '\n') {
        const char c = r.take();
        if (c == '\\' && !r.done() && r.peek() != '\n')
            r.take();
        else if (c == quote)
            return;
    }
}

// R"delimiter( … )delimiter", after the R's quote: no escapes, lines and all.
void skipRaw(Reader &r)
{
    std::string delimiter;
    while (!r.done() && r.peek() != '(' && r.peek() != '\n' && delimiter.size() < 16)
        delimiter += r.take();
    if (r.done() || r.peek() != '(') {
        skipQuoted(r, '"');
        return;
    }
    const std::string end = ")" + delimiter + "\"";
    const std::size_t close = r.s.find(end, r.at);
    const std::size_t stop = close == std::string::npos ? r.s.size() : close + end.size();
    r.line += static_cast<int>(std::count(r.s.begin() + static_cast<std::ptrdiff_t>(r.at),
                                          r.s.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
    r.at = stop;
}

bool literalPrefix(const std::string &w)
{
    return w == "L" || w == "u" || w == "U" || w == "u8";
}

bool rawPrefix(const std::string &w)
{
    return w == "R" || w == "LR" || w == "uR" || w == "UR" || w == "u8R";
}

bool isName(const std::string &t)
{
    return nameStart(static_cast<unsigned char>(t[0])) && keywords.count(t) == 0;
}

bool isNumber(const std::string &t)
{
    return std::isdigit(static_cast<unsigned char>(t[0])) != 0 || t[0] == '.';
}

// One spelling for what students write in several: i++ for ++i, i += 1 and
// i = i + 1 (and their -- forms) as a statement or a loop's step, x = y for
// x = (y); then every name "N" and every number "0".
std::vector<Token> plainSpelling(const std::vector<Token> &t)
{
    const auto text = [&](std::size_t i) { return i < t.size() ? t[i].text : std::string(); };
    const auto ends = [&](std::size_t i) { return text(i) == ";" || text(i) == ")"; };
    std::vector<Token> out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::string &s = t[i].text;
        const std::string before = out.empty() ? ";" : out.back().text;
        const bool statementStart =
            before == ";" || before == "(" || before == "{" || before == "}" || before == ",";
        if ((s == "++" || s == "--") && statementStart && isName(text(i + 1)) && ends(i + 2)) {
            out.push_back(t[i + 1]);
            out.push_back(t[i]);
            ++i;
        } else if (isName(s) && (text(i + 1) == "+=" || text(i + 1) == "-=") &&
                   text(i + 2) == "1" && ends(i + 3)) {
            out.push_back(t[i]);
            out.push_back({text(i + 1) == "+=" ? "++" : "--", t[i + 1].line});
            i += 2;
        } else if (isName(s) && text(i + 1) == "=" && text(i + 2) == s &&
                   (text(i + 3) == "+" || text(i + 3) == "-") && text(i + 4) == "1" &&
                   ends(i + 5)) {
            out.push_back(t[i]);
            out.push_back({text(i + 3) == "+" ? "++" : "--", t[i + 1].line});
            i += 4;
        } else {
            out.push_back(t[i]);
        }
    }
    // x = (y); and return (y);: the parentheses go.
    std::vector<Token> bare;
    std::vector<std::size_t> open;
    std::vector<bool> drop(out.size(), false);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i].text == "(") {
            open.push_back(i);
        } else if (out[i].text == ")" && !open.empty()) {
            const std::size_t o = open.back();
            open.pop_back();
            if (o > 0 && (out[o - 1].text == "=" || out[o - 1].text == "return") &&
                i + 1 < out.size() && out[i + 1].text == ";")
                drop[o] = drop[i] = true;
        }
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!drop[i]) {
            bare.push_back(out[i]);
            if (isNumber(bare.back().text))
                bare.back().text = "0";
            else if (isName(bare.back().text))
                bare.back().text = "N";
        }
    return bare;
}

} // namespace

std::vector<Token> tokensOf(const std::string &source)
{
    std::vector<Token> out;
    Reader r{source};
    if (source.compare(0, 3, "\xEF\xBB\xBF") == 0)
        r.at = 3;
    bool lineStart = true; // only blanks so far on this line: a # starts a directive
    while (!r.done()) {
        const char c = r.peek();
        const unsigned char u = static_cast<unsigned char>(c);
        const int line = r.line;
        if (c == '\n') {
            r.take();
            lineStart = true;
            continue;
        }
        if (std::isspace(u) != 0) {
            r.take();
            continue;
        }
        if (c == '/' && r.peek(1) == '/') {
            while (!r.done() && r.peek() != '\n')
                r.take();
            continue;
        }
        if (c == '/' && r.peek(1) == '*') {
            r.take();
            r.take();
            while (!r.done() && !(r.peek() == '*' && r.peek(1) == '/'))
                r.take();
            if (!r.done()) {
                r.take();
                r.take();
            }
            continue;
        }
        if (c == '#' && lineStart) {
            // A directive to its line's end; a comment in it may run on.
            while (!r.done() && r.peek() != '\n') {
                if (r.peek() == '/' && r.peek(1) == '*')
                    break;
                r.take();
            }
            continue;
        }
        lineStart = false;
        if (nameStart(u)) {
            std::string word;
            while (!r.done() && nameByte(static_cast<unsigned char>(r.peek())))
                word += r.take();
            if (!r.done() && r.peek() == '"' && rawPrefix(word)) {
                r.take();
                skipRaw(r);
                out.push_back({"\"\"", line});
            } else if (!r.done() && (r.peek() == '"' || r.peek() == '\'') && literalPrefix(word)) {
                const char quote = r.take();
                skipQuoted(r, quote);
                out.push_back({quote == '"' ? "\"\"" : "''", line});
            } else {
                out.push_back({word, line});
            }
            continue;
        }
        if (std::isdigit(u) != 0 ||
            (c == '.' && std::isdigit(static_cast<unsigned char>(r.peek(1))) != 0)) {
            char last = '\0';
            std::string number;
            while (!r.done()) {
                const char d = r.peek();
                const bool sign = (d == '+' || d == '-') &&
                                  (last == 'e' || last == 'E' || last == 'p' || last == 'P');
                if (!sign && !nameByte(static_cast<unsigned char>(d)) && d != '.' && d != '\'')
                    break;
                last = r.take();
                number += last;
            }
            out.push_back({number, line});
            continue;
        }
        if (c == '"' || c == '\'') {
            r.take();
            skipQuoted(r, c);
            out.push_back({c == '"' ? "\"\"" : "''", line});
            continue;
        }
        std::string mark(1, c);
        for (const char *m : marks)
            if (source.compare(r.at, std::strlen(m), m) == 0) {
                mark = m;
                break;
            }
        for (std::size_t i = 0; i < mark.size(); ++i)
            r.take();
        out.push_back({mark, line});
    }
    return plainSpelling(out);
}

namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

// Where each brace's partner is; none where it has none.
std::vector<std::size_t> bracePartners(const std::vector<Token> &t)
{
    std::vector<std::size_t> partner(t.size(), none), open;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].text == "{") {
            open.push_back(i);
        } else if (t[i].text == "}" && !open.empty()) {
            partner[i] = open.back();
            partner[open.back()] = i;
            open.pop_back();
        }
    return partner;
}

std::string key(const std::vector<Token> &unit)
{
    std::string k;
    for (const Token &t : unit)
        k += t.text + ' ';
    return k;
}

// A statement or declaration goes on past a closing brace where the brace
// closes an initializer or a type (`= {…};`, `struct S {…};`), an `if`'s
// branch before its `else`, or a `do`'s body before its `while`.
bool goesOn(const std::vector<Token> &unit, bool declaration, const std::string &next)
{
    if (next == "else" || next == "," || next == ")" || next == "]" ||
        (next == ";" && !unit.empty() && unit.back().text == "}"))
        return true;
    if (next == "while" && !unit.empty() && unit.front().text == "do")
        return true;
    return declaration && next != "}";
}

// Deeper than any student's code: a block below it stays as it is, so that
// a hand-in of braces alone costs no more than its length, and no stack.
constexpr int deepest = 12;

// The units of [begin, end) in the fixed order onto `out`; how many there were.
std::size_t orderBlock(const std::vector<Token> &t, const std::vector<std::size_t> &partner,
                       std::size_t begin, std::size_t end, std::vector<Token> &out, int depth)
{
    if (depth > deepest) {
        out.insert(out.end(), t.begin() + static_cast<std::ptrdiff_t>(begin),
                   t.begin() + static_cast<std::ptrdiff_t>(end));
        return 1;
    }
    std::vector<std::vector<Token>> units;
    std::vector<Token> unit;
    int nesting = 0;          // ( and [ open within the unit
    bool declaration = false; // a `=` or a type's keyword before its first brace
    const auto close = [&] {
        if (!unit.empty())
            units.push_back(std::move(unit));
        unit.clear();
        nesting = 0;
        declaration = false;
    };
    for (std::size_t i = begin; i < end; ++i) {
        const std::string &s = t[i].text;
        const std::string next = i + 1 < end ? t[i + 1].text : "";
        if (s == "{" && partner[i] != none && partner[i] < end) {
            // A branch's or a loop's one statement is the same with braces or without.
            const std::string last = unit.empty() ? "" : unit.back().text;
            const bool body = last == ")" || last == "else" || last == "do";
            std::vector<Token> inner;
            const bool one = orderBlock(t, partner, i + 1, partner[i], inner, depth + 1) == 1;
            if (!(body && one))
                unit.push_back(t[i]);
            unit.insert(unit.end(), std::make_move_iterator(inner.begin()),
                        std::make_move_iterator(inner.end()));
            i = partner[i];
            if (!(body && one))
                unit.push_back(t[i]);
            const std::string after = i + 1 < end ? t[i + 1].text : "";
            if (nesting == 0 && !goesOn(unit, declaration, after))
                close();
            continue;
        }
        unit.push_back(t[i]);
        if (s == "(" || s == "[")
            ++nesting;
        else if ((s == ")" || s == "]") && nesting > 0)
            --nesting;
        else if (nesting == 0 &&
                 (s == "=" || s == "struct" || s == "class" || s == "union" || s == "enum"))
            declaration = true;
        else if (s == ";" && nesting == 0 && !goesOn(unit, false, next))
            close();
    }
    close();
    std::vector<std::pair<std::string, std::size_t>> order;
    for (std::size_t i = 0; i < units.size(); ++i)
        order.emplace_back(key(units[i]), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &x, const auto &y) { return x.first < y.first; });
    for (const auto &o : order) {
        std::vector<Token> &u = units[o.second];
        const std::size_t first = out.size();
        out.insert(out.end(), std::make_move_iterator(u.begin()), std::make_move_iterator(u.end()));
        out[first].starts = true;
    }
    return units.size();
}

} // namespace

std::vector<Token> inFixedOrder(const std::vector<Token> &tokens)
{
    std::vector<Token> out;
    out.reserve(tokens.size());
    orderBlock(tokens, bracePartners(tokens), 0, tokens.size(), out, 0);
    return out;
}

std::string notComparable(const std::string &text)
{
    if (text.find('\0') != std::string::npos)
        return "nem szöveg, hanem bináris fájl";
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }))
        return "üres";
    return "";
}

namespace {

// Runs of this many tokens are hashed; of every window of that many runs
// the smallest hash is kept, so a shared run of window + run - 1 tokens is
// always seen in both.
constexpr std::size_t runLength = 10;
constexpr std::size_t window = 4;

std::uint64_t fnv(const std::string &s)
{
    std::uint64_t h = 14695981039346656037ULL;
    for (const char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

std::uint64_t mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

struct Print {
    std::uint64_t hash;
    std::size_t at, length; // the run's first token, and its tokens
};

// Every run of runLength tokens within one statement, and each statement
// shorter than that whole: a run across two statements would make a
// passage of two common ones look rare.
std::vector<Print> runsOf(const std::vector<Token> &t)
{
    std::vector<std::uint64_t> ids;
    ids.reserve(t.size());
    for (const Token &x : t)
        ids.push_back(fnv(x.text));
    std::vector<Print> out;
    std::size_t next = 0; // the next statement's first token after i
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (next <= i) {
            next = i + 1;
            while (next < t.size() && !t[next].starts)
                ++next;
        }
        const std::size_t length = std::min(runLength, next - i);
        if (length < runLength && !(t[i].starts && length >= 3))
            continue;
        std::uint64_t h = 0;
        for (std::size_t j = 0; j < length; ++j)
            h = mix(h ^ ids[i + j]) + j;
        out.push_back({h, i, length});
    }
    return out;
}

// Winnowing: the rightmost smallest hash of every window, each once.
std::vector<Print> winnowed(const std::vector<Print> &runs)
{
    std::vector<Print> out;
    const std::size_t w = std::min(window, runs.size());
    std::size_t last = none;
    for (std::size_t start = 0; start + w <= runs.size() && w > 0; ++start) {
        std::size_t best = start;
        for (std::size_t i = start; i < start + w; ++i)
            if (runs[i].hash <= runs[best].hash)
                best = i;
        if (best != last)
            out.push_back(runs[best]);
        last = best;
    }
    return out;
}

struct Prints {
    std::vector<Token> tokens;                    // in the fixed order
    std::unordered_map<std::uint64_t, Print> own; // by hash: where it first is
    double covered = 0;                           // tokens its own prints cover, each print once
};

Prints printsOf(const std::string &text, const std::unordered_set<std::uint64_t> &common)
{
    Prints p;
    p.tokens = inFixedOrder(tokensOf(text));
    for (const Print &x : winnowed(runsOf(p.tokens)))
        if (common.count(x.hash) == 0 && p.own.emplace(x.hash, x).second)
            p.covered += static_cast<double>(x.length);
    return p;
}

std::vector<LineRange> rangesOf(const std::set<int> &lines)
{
    std::vector<LineRange> out;
    for (const int l : lines)
        if (!out.empty() && out.back().to + 1 >= l)
            out.back().to = l;
        else
            out.push_back({l, l});
    return out;
}

// A shared print's place in both, and how many hand-ins hold it.
struct Match {
    Print a, b;
    int holders;
};

// Prints next to each other in both make one passage.
std::vector<Passage> passagesOf(std::vector<Match> m, const Prints &a, const Prints &b)
{
    std::sort(m.begin(), m.end(), [](const Match &x, const Match &y) { return x.a.at < y.a.at; });
    std::vector<Passage> out;
    std::set<int> linesA, linesB;
    int holders = 0;
    const auto flush = [&] {
        if (linesA.empty())
            return;
        out.push_back({rangesOf(linesA), rangesOf(linesB), holders - 2});
        linesA.clear();
        linesB.clear();
    };
    for (std::size_t i = 0; i < m.size(); ++i) {
        const std::size_t reach = runLength + window;
        const bool together = i > 0 && m[i].a.at <= m[i - 1].a.at + reach &&
                              m[i].b.at >= m[i - 1].b.at && m[i].b.at <= m[i - 1].b.at + reach;
        if (!together) {
            flush();
            holders = m[i].holders;
        }
        holders = std::min(holders, m[i].holders);
        for (std::size_t k = 0; k < m[i].a.length; ++k) {
            linesA.insert(a.tokens[m[i].a.at + k].line);
            linesB.insert(b.tokens[m[i].b.at + k].line);
        }
    }
    flush();
    std::stable_sort(out.begin(), out.end(),
                     [](const Passage &x, const Passage &y) { return x.others < y.others; });
    return out;
}

// Sigma clipping over the scores of the pairs that share anything: their
// mean and four standard deviations, again without the pairs above it,
// until it stays (fewer deviations where there are few pairs). Copies stand
// far out of what a class shares by its textbook and by chance, and so do
// not lift the line themselves. 0 where no pair shares anything.
double thresholdOf(const std::vector<double> &scores)
{
    if (std::none_of(scores.begin(), scores.end(), [](double x) { return x > 0; }))
        return 0;
    double line = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 100; ++round) {
        double sum = 0, squares = 0, count = 0;
        for (const double x : scores)
            if (x > 0 && x <= line) {
                sum += x;
                squares += x * x;
                ++count;
            }
        if (count == 0)
            break;
        const double mean = sum / count;
        // Of n scores none can stand more than (n - 1) / sqrt(n) deviations
        // out: a small class is held to a share of that.
        const double deviations = std::min(4.0, 0.8 * (count - 1) / std::sqrt(count));
        const double next =
            mean + deviations * std::sqrt(std::max(0.0, squares / count - mean * mean));
        if (next >= line)
            break;
        line = next;
    }
    return line;
}

} // namespace

Similarity compareHandIns(const std::vector<HandIn> &handIns,
                          const std::vector<std::string> &templates)
{
    Similarity s;
    s.asked = true;
    std::unordered_set<std::uint64_t> common;
    for (const std::string &t : templates)
        for (const Print &p : runsOf(inFixedOrder(tokensOf(t))))
            common.insert(p.hash);
    std::vector<Prints> prints;
    for (const HandIn &h : handIns) {
        const std::string why = notComparable(h.text);
        if (!why.empty()) {
            s.leftOut.emplace_back(h.name, why);
            continue;
        }
        s.handIns.push_back(h);
        prints.push_back(printsOf(h.text, common));
    }
    const std::size_t n = prints.size();
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> holders;
    for (std::size_t i = 0; i < n; ++i)
        for (const auto &p : prints[i].own)
            holders[p.first].push_back(i);
    // Every pair's weight, in a triangle: pair (i, j), i < j, at j(j-1)/2 + i.
    std::vector<double> weight(n * (n - 1) / 2, 0.0);
    for (const auto &h : holders) {
        const std::vector<std::size_t> &who = h.second;
        if (who.size() < 2)
            continue;
        const double rarity = 1.0 / static_cast<double>(who.size() - 1);
        const double w = rarity * static_cast<double>(prints[who[0]].own.at(h.first).length);
        for (std::size_t x = 1; x < who.size(); ++x)
            for (std::size_t y = 0; y < x; ++y)
                weight[who[x] * (who[x] - 1) / 2 + who[y]] += w;
    }
    std::vector<double> scores;
    std::vector<SimilarPair> all;
    for (std::size_t j = 1; j < n; ++j)
        for (std::size_t i = 0; i < j; ++i) {
            const double own = std::min(prints[i].covered, prints[j].covered);
            const double score = own == 0 ? 0.0 : weight[j * (j - 1) / 2 + i] / own;
            scores.push_back(score);
            if (score > 0)
                all.push_back({i, j, score, 0, {}});
        }
    s.pairs = scores.size();
    s.threshold = thresholdOf(scores);
    for (SimilarPair &p : all) {
        if (p.score <= s.threshold)
            continue;
        std::vector<Match> m;
        double both = 0;
        for (const auto &x : prints[p.a].own)
            if (const auto y = prints[p.b].own.find(x.first); y != prints[p.b].own.end()) {
                m.push_back({x.second, y->second, static_cast<int>(holders[x.first].size())});
                both += static_cast<double>(x.second.length);
            }
        p.alike = both / std::min(prints[p.a].covered, prints[p.b].covered);
        p.shared = passagesOf(m, prints[p.a], prints[p.b]);
        s.listed.push_back(std::move(p));
    }
    std::stable_sort(s.listed.begin(), s.listed.end(),
                     [](const SimilarPair &x, const SimilarPair &y) { return x.score > y.score; });
    return s;
}

const std::string &skeletonText()
{
    static const std::string text = skeletonSource;
    return text;
}

} // namespace check
