/*
 * Turns the command line into a Parsed and derives the help, the man page and the bash completion
 * from one table of options. modeOf() reads the arguments first, since the mode decides which rows
 * parse() accepts. parse() then finds each option's row in options(), checks a listed choice, runs
 * the row's apply function on the Parsed and, once all arguments are read, tests the rows' needs
 * and the rules between options. Wrong use is reported by throwing Misuse. usage(), manualPage()
 * and bashCompletion() walk the same table, so a new row reaches them by itself, while the
 * synopsis lines are written by hand.
 */
#include "options.h"

#include "checker.h"
#include "compare.h"
#include "files.h"
#include "platform.h"
#include "term.h"
#include "text.h"
#include "verdict.h"
#include "words.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

namespace check {

namespace {

// Reads the whole text as a number from 0 to `most`. strtod() stops at the first character it
// cannot use, so an `end` short of the terminator means trailing text: "10s" leaves "s" and is
// refused. The message cuts the upper limit to a whole number, which suits the whole limits passed
// here.
double number(const std::string &option, const std::string &text, double most)
{
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // `!(v >= 0)` rather than `v < 0` also catches NaN, which strtod() reads from "nan" and which
    // fails such comparisons. Infinity is refused by `v > most`.
    if (text.empty() || *end != '\0' || !(v >= 0) || v > most)
        throw Misuse(option + ": nem szám vagy nem 0 és " +
                     std::to_string(static_cast<long>(most)) + " között van: " + text);
    return v;
}

// Reads a decimal integer of either sign, with the same test for trailing text as number(). No
// range is checked here: strtoll() clamps an overflowing value to the limits of long long, so
// callers set their own bounds and refuse it there.
long long whole(const std::string &option, const std::string &text)
{
    char *end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0')
        throw Misuse(option + ": nem egész szám: " + text);
    return v;
}

// LO:HI, inside the int range.
void span(const std::string &option, const std::string &text, long long &lo, long long &hi)
{
    // The search starts at the second character, so an empty low end such as ":5" finds no colon
    // and is refused here. "-5:5" splits into "-5" and "5".
    const size_t colon = text.find(':', 1);
    if (colon == std::string::npos)
        throw Misuse(option + ": TOL:IG alakú legyen, például -1000:1000");
    lo = whole(option, text.substr(0, colon));
    hi = whole(option, text.substr(colon + 1));
    // The bounds are those of a 32-bit int, tested on long long so that a value beyond them is
    // still seen. Equal ends are allowed: "7:7" is a range of one value.
    if (lo > hi || lo < -2147483648LL || hi > 2147483647LL)
        throw Misuse(option + ": TOL <= IG legyen, az int tartományán belül");
}

// 2, 0.5: as a teacher types it.
std::string decimal(double v)
{
    // A stream prints up to six significant digits without trailing zeros by default, so 2.0 gives
    // "2", where std::to_string() would give "2.000000".
    std::ostringstream out;
    out << v;
    return out.str();
}

std::vector<Choice> partChoices()
{
    std::vector<Choice> c;
    for (char part : task::parts)
        c.push_back({std::string(1, part), ""});
    return c;
}

// The name is what parse() compares the typed value with and what ruleIndex() is then given;
// acRule keeps an index into the same `rules`.
std::vector<Choice> ruleChoices()
{
    std::vector<Choice> c;
    for (std::size_t r = 0; r < ruleCount; ++r)
        c.push_back({rules[r].name, ""});
    return c;
}

std::vector<Choice> protocolChoices()
{
    std::vector<Choice> c;
    for (std::size_t i = 0; i < protocolCount; ++i)
        c.push_back({protocols[i].name, protocols[i].call});
    return c;
}

std::vector<Choice> showInputsChoices()
{
    std::vector<Choice> c;
    for (const ShowInputsRow &r : showInputsRows)
        c.push_back({r.name, r.gloss});
    return c;
}

std::vector<Choice> dialectChoices()
{
    std::vector<Choice> c;
    for (std::size_t i = 0; i < csvDialectCount; ++i)
        c.push_back({csvDialects[i].name, csvDialects[i].gloss});
    return c;
}

// "AC 0, PE 10, …": what --verdict-status exits with; JE is the grading's own.
std::string verdictStatuses()
{
    std::string s;
    // A verdict whose status equals misuseStatus is left out of the list, because the help of
    // --verdict-status explains that exit code apart.
    for (std::size_t i = 0; i < verdictCount; ++i)
        if (verdicts[i].status != misuseStatus)
            s += std::string(s.empty() ? "" : ", ") + verdicts[i].word + " " +
                 std::to_string(verdicts[i].status);
    return s;
}

std::string verdictStatusesSaid()
{
    return "--verdict-status mellett a pontozás kilépési kódja a legrosszabb ítéleté: " +
           verdictStatuses() + ".";
}

std::string shapeOf(const Option &o)
{
    std::string s = o.alias != nullptr ? std::string(o.alias) + ", " + o.name : o.name;
    if (o.shape != nullptr)
        s += std::string(" ") + o.shape;
    return s;
}

// The row's whole help: its text with the choices in, and its default.
std::string helpOf(const Option &o)
{
    std::string h = o.help;
    // Only the first "{}" is replaced, by the choices with their glosses; a help text without it
    // stays as written.
    const std::size_t at = h.find("{}");
    if (at != std::string::npos)
        h.replace(at, 2, listed(o.choices, true));
    // The function gets a freshly made Parsed, so where it reads a field, a changed initial value
    // shows up in the help with no edit of the text. Rows without such a function add nothing.
    if (o.byDefault)
        h += "; alapértelmezés: " + o.byDefault(Parsed());
    return h;
}

// Columns as a terminal shows them: UTF-8's continuation bytes take none.
std::size_t columns(const std::string &s)
{
    std::size_t n = 0;
    // Counts the bytes that are not of the form 10xxxxxx, which is one per code point: "FORDÍTÓ"
    // has 9 bytes and counts 7. The padding and wrapping in usage() depend on this, since byte
    // lengths would shift lines with accented letters.
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Words filled into lines of at most `width` columns, each after `indent`
// blanks but the first, which goes on from `first` columns already written.
std::string filled(const std::string &text, std::size_t first, std::size_t indent,
                   std::size_t width)
{
    std::string out;
    // `at` is the number of columns used on the current line. Splitting on white space drops the
    // text's own spacing and line breaks, so the words are joined again by single blanks.
    std::size_t at = first;
    std::istringstream words(text);
    bool lineEmpty = true;
    for (std::string w; words >> w;) {
        // The 1 is the blank before the word. At width 79 with 75 columns used, a word of 3 ends
        // exactly at 79 and stays; with 76 used it would reach 80 and moves down. A word longer
        // than a line is not cut: on an empty line it is written whole.
        if (!lineEmpty && at + 1 + columns(w) > width) {
            out += "\n" + std::string(indent, ' ');
            at = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++at;
        }
        out += w;
        at += columns(w);
        lineEmpty = false;
    }
    return out + "\n";
}

// These lines do not come from the table, so a change to how the modes are called must be made
// here too. usage() indents them, and manualPage() passes them through troff().
const char *const synopsis[] = {
    "feladat-check [--samples MAPPA] [--time-limit MP] [--memory-limit MB] PROGRAM",
    "feladat-check --reference REF [kapcsolók] [--] MEGOLDÁS...",
    "feladat-check --reference REF --write-expected MAPPA",
    "feladat-check --reference REF --variants TÁBLA --handouts MAPPA [kapcsolók]",
    "feladat-check --variants TÁBLA --task-name NÉV --variant-of AZONOSÍTÓ",
    "feladat-check --term [--csv FÁJL] [--html FÁJL] PONTOZÁS.json...",
};

// Options of the samples' check first; those of grading alone after.
bool forGradingAlone(const Option &o)
{
    // Puts a row into the help's second part when the samples check does not take it. Thus
    // --samples, valid in both, is listed once, in the first part.
    return (o.modes & CheckSamples) == 0;
}

// troff's text: a backslash is an escape, a leading dot or quote a request,
// and a '-' a hyphen that copies as no option's dash.
std::string troff(const std::string &text)
{
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        // troff takes "." or "'" at the start of a line as a control character. The zero-width \&
        // in front hides it, so ".fi" becomes "\&.fi" and prints as text.
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

// A word as a bash script's single-quoted string.
std::string singleQuoted(const std::string &word)
{
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens a new one: it's becomes 'it'\''s'.
    for (char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

Parsed::Parsed()
{
    // The rule is stored as an index into `rules`, so the default is looked up by name. parse()
    // and the help both start from this constructor, and hence use and show the same rule.
    grade.acRule = ruleIndex(defaultRule);
}

// Joins names as a sentence would: one stays alone, three read "x, y vagy z", and an empty list
// gives an empty text. With `glossed` a non-empty gloss follows in brackets, for the help; the
// error messages here leave it off.
std::string listed(const std::vector<Choice> &choices, bool glossed)
{
    std::string s;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0)
            s += i + 1 == choices.size() ? " vagy " : ", ";
        s += choices[i].name;
        if (glossed && !choices[i].gloss.empty())
            s += " (" + choices[i].gloss + ")";
    }
    return s;
}

namespace {

using P = Parsed;
using S = const std::string &;
using C = Completes;
// Modes are bits, so a row can name several with | and parse() can test them with &. VariantOf and
// TermGradebook are left out, so a row for `all` is refused there unless it adds them, as --help
// does with TermGradebook.
constexpr int all = CheckSamples | Grade | WriteExpected | WriteHandouts;

// A row as it reads: flag() or value(), then what else it has, by name.
struct Row {
    Option o;
    Row &alias(const char *a)
    {
        o.alias = a;
        return *this;
    }
    // Marks a row whose name and value parse() also appends to replayOptions, as typed. An option
    // whose words must be changed first, such as --checker with its path, leaves this off and adds
    // them itself.
    Row &replayed()
    {
        o.replayed = true;
        return *this;
    }
    Row &choices(std::vector<Choice> c)
    {
        o.choices = std::move(c);
        return *this;
    }
    Row &byDefault(std::function<std::string(const Parsed &)> d)
    {
        o.byDefault = std::move(d);
        return *this;
    }
    // A row may have several needs. `lacking` returns true when something is missing; parse()
    // calls it after all the arguments are read, and just for options that were given, then throws
    // Misuse with the option's name and `said`.
    Row &needs(std::function<bool(const Parsed &, Mode)> lacking, std::string said)
    {
        o.needs.push_back({std::move(lacking), std::move(said)});
        return *this;
    }
    Row &needsPoints()
    {
        return needs([](const P &p, Mode) { return p.grade.points.empty(); },
                     "add meg a pontokat is (--points A,B,C,D)");
    }
    Row &needsPrevious()
    {
        return needs([](const P &p, Mode) { return p.previous.empty(); },
                     "add meg a korábbi pontozást is (--previous)");
    }
    // A rule of lateness, which counts from a due time: where `set` says
    // the teacher set it.
    Row &needsDue(const std::function<bool(const Parsed &)> &set)
    {
        // `set` is copied into the lambda, because the reference may not outlive this call while
        // the need lives on in the table. Testing the value means that "--grace 0" asks for no due
        // time.
        return needs([set](const P &p, Mode) { return set(p) && !p.grade.late.asked(); },
                     "add meg a határidőt is (--due vagy --extensions)");
    }
    // Lets a chain of setters stand directly as an element of a vector of Option. It copies, since
    // the Row is a temporary that ends with the table's expression.
    operator Option() const { return o; }
};

// A row without a value: the null shape tells parse() not to take the next argument, and the apply
// function gets an empty string. The initializers go by position and must follow the order of
// Option's fields.
Row flag(const char *name, int modes, std::string help, std::function<void(Parsed &, S)> apply)
{
    return Row{{name,
                nullptr,
                nullptr,
                C::Nothing,
                modes,
                false,
                std::move(help),
                {},
                nullptr,
                std::move(apply),
                {}}};
}

// A row that takes the next argument as its value. `shape` is the placeholder printed in the help,
// `completes` picks the option's group in bashCompletion(), and `modes` holds the modes that
// accept it.
Row value(const char *name, const char *shape, Completes completes, int modes, std::string help,
          std::function<void(Parsed &, S)> apply)
{
    return Row{{name,
                nullptr,
                shape,
                completes,
                modes,
                false,
                std::move(help),
                {},
                nullptr,
                std::move(apply),
                {}}};
}

// The samples check and the limits of every run.
std::vector<Option> samplesCheck()
{
    return {
        value("--samples", "MAPPA", C::File, CheckSamples | Grade | WriteHandouts,
              "a minták mappája (NÉV.in és NÉV.out) vagy egy NÉV.in",
              [](P &p, S v) { p.samples = v, p.samplesGiven = true; })
            .byDefault([](const P &) { return std::string("samples (pontozáskor: nincs)"); }),
        value("--source", "FÁJL", C::File, CheckSamples,
              "a program forrása (main.cpp): a mintákon azt is megnézi, hogy a program csak "
              "szerencsével helyes-e (tömbön kívüli elem, kezdőérték nélküli változó, "
              "túlcsordulás), a forrást a hibakeresőkkel másodszor is lefordítva",
              [](P &p, S v) { p.source = v; }),
        value("--time-limit", "MP", C::Nothing, all, "időkorlát futásonként, másodpercben",
              [](P &p, S v) {
                  // number() lets 0 through, which the memory limit uses for none; a time limit of
                  // 0 would leave a run no time, so it is refused apart.
                  p.seconds = number("--time-limit", v, 3600);
                  if (p.seconds <= 0)
                      throw Misuse("--time-limit: az időkorlát legyen nagyobb 0-nál");
              })
            .replayed()
            .byDefault([](const P &d) { return decimal(d.seconds); }),
        value("--memory-limit", "MB", C::Nothing, all,
              "memóriakorlát folyamatonként, megabájtban (0: nincs)",
              [](P &p, S v) { p.megabytes = number("--memory-limit", v, 1 << 20); })
            .replayed()
            .byDefault([](const P &d) { return decimal(d.megabytes); }),
        value("--part", "R", C::Choice, CheckSamples, "csak az R részfeladat sorát ellenőrzi: {}",
              [](P &p, S v) {
                  // parse() has already matched the value against partChoices(), so find() hits
                  // and the stored part is a valid index into task::parts.
                  p.part = static_cast<std::size_t>(
                      std::find(std::begin(task::parts), std::end(task::parts), v[0]) -
                      std::begin(task::parts));
              })
            .choices(partChoices()),
        value("--compare", "SZABÁLY", C::Choice, CheckSamples | Grade, "mi számít AC-nek: {}",
              [](P &p, S v) { p.grade.acRule = ruleIndex(v); })
            .replayed()
            .choices(ruleChoices())
            .byDefault([](const P &d) { return std::string(rules[d.grade.acRule].name); }),
        flag("--help", all | TermGradebook, "ez a súgó", [](P &p, S) { p.help = true; })
            .alias("-h"),
        flag("--version", all | TermGradebook, "a feladat-check változata",
             [](P &p, S) { p.version = true; }),
    };
}

// The reference, and the teacher's checkers.
std::vector<Option> referenceAndCheckers()
{
    // Apply functions run in the order of the command line, so the first --reference becomes the
    // model and the second the one compared with it; a third is refused. Checkers are given either
    // once for the whole output or once per part, never both ways.
    return {
        value("--reference", "REF", C::File, Grade | WriteExpected | WriteHandouts,
              "a mintamegoldás: C++ forrás vagy futtatható program; egy második --reference egy "
              "másik mintamegoldás, amelynek minden bemeneten ugyanazt kell írnia",
              [](P &p, S v) {
                  // A second one is a second model solution, checked against the first.
                  if (p.grade.reference.empty())
                      p.grade.reference = v;
                  else if (p.grade.secondReference.empty())
                      p.grade.secondReference = v;
                  else
                      throw Misuse("--reference: legfeljebb két mintamegoldás adható meg");
              }),
        value(
            "--checker", "[R=]FÁJL", C::File, Grade,
            "a tanár ellenőrzője (C++ forrás vagy program) dönti el, jó-e a kimenet, ahol több jó "
            "válasz is van; R=-rel (például b=ell.cpp) csak az R részfeladat sorát, a többit a "
            "szabály",
            [](P &p, S v) {
                Checker c;
                c.file = v;
                // Something must follow the "=", so "b=ell.cpp" is part b with the file "ell.cpp".
                // With "=" in second place the letter has to be a known part, hence a file that is
                // itself named "x=y" must be given with a path, as "./x=y".
                if (v.size() > 2 && v[1] == '=') {
                    c.part = v[0];
                    c.file = v.substr(2);
                    if (std::find(std::begin(task::parts), std::end(task::parts), c.part) ==
                        std::end(task::parts))
                        throw Misuse("--checker: a részfeladat " + listed(partChoices(), false) +
                                     " legyen, nem " + v.substr(0, 1));
                }
                // Refused when the new checker's part is taken, or when either of the two covers
                // the whole output, marked by '\0'. The same letter twice gets the first message;
                // a mix with a whole-output checker, or two of those, gets the second.
                for (const Checker &was : p.grade.checkers)
                    if (was.part == c.part || was.part == '\0' || c.part == '\0')
                        throw Misuse(c.part == was.part && c.part != '\0'
                                         ? "--checker: ehhez a részfeladathoz már adtál "
                                           "ellenőrzőt: " +
                                               v.substr(0, 1)
                                         : "--checker: vagy az egész kimenetre adj meg egyet, "
                                           "vagy részfeladatonként");
                p.grade.checkers.push_back(c);
                // The replay command runs from anywhere.
                std::error_code ec;
                const std::string file = std::filesystem::absolute(c.file, ec).string();
                p.grade.replayOptions.push_back("--checker");
                p.grade.replayOptions.push_back(
                    c.part == '\0' ? file : std::string(1, c.part) + "=" + file);
            }),
        value(
            "--checker-args", "[R=]SZAVAK", C::Nothing, Grade,
            "az ellenőrző minden hívásának további szavai, a fájlok (testlib) vagy a mappa (icpc) "
            "után, szóközzel elválasztva, ahogy megadtad (például egy ICPC-feladat "
            "validator_flags-e: \"float_tolerance 1e-6\"); R=-rel az R részfeladat ellenőrzőjéé",
            [](P &p, S v) {
                // Unlike in --checker, a letter before "=" that is no part is not an error: such a
                // text may be a plain argument of the checker, so it is kept unsplit for the one
                // of the whole output.
                const bool forPart = v.size() >= 2 && v[1] == '=' &&
                                     std::find(std::begin(task::parts), std::end(task::parts),
                                               v[0]) != std::end(task::parts);
                // Just stored here, since the checker it belongs to may come later on the command
                // line; parse() joins them after the loop.
                p.checkerArguments.emplace_back(forPart ? v[0] : '\0', forPart ? v.substr(2) : v);
            }),
        value("--show-inputs", "MIT", C::Choice, Grade,
              "mennyit lát a tanuló a hibás bemenetekből a visszajelzésben, a munkalapon és a "
              "VPL-ben: {}",
              [](P &p, S v) {
                  // The value is one of the table's names by now, checked against
                  // showInputsChoices() by parse(), so a row matches and showInputs is set.
                  for (const ShowInputsRow &r : showInputsRows)
                      if (v == r.name)
                          p.grade.showInputs = r.show;
              })
            .choices(showInputsChoices())
            .byDefault([](const P &d) {
                for (const ShowInputsRow &r : showInputsRows)
                    if (r.show == d.grade.showInputs)
                        return std::string(r.name);
                return std::string();
            }),
        value("--checker-protocol", "P", C::Choice, Grade, "az ellenőrző hívása: {}",
              [](P &p, S v) {
                  for (std::size_t i = 0; i < protocolCount; ++i)
                      if (v == protocols[i].name)
                          p.grade.protocol = protocols[i].protocol;
              })
            .replayed()
            .choices(protocolChoices())
            .byDefault([](const P &d) {
                for (std::size_t i = 0; i < protocolCount; ++i)
                    if (protocols[i].protocol == d.grade.protocol)
                        return std::string(protocols[i].name);
                return std::string();
            })
            .needs(
                [](const P &p, Mode) {
                    // Testlib is the one protocol accepted without a checker; naming another with
                    // nothing to call by it is refused. The test sees the final Parsed, so
                    // --checker may stand on either side.
                    return p.grade.protocol != Protocol::Testlib && p.grade.checkers.empty();
                },
                "add meg az ellenőrzőt is (--checker)"),
    };
}

// The inputs grading makes.
std::vector<Option> inputRows()
{
    return {
        value("--random", "N", C::Nothing, Grade | WriteHandouts, "ennyi generált bemenet",
              [](P &p, S v) {
                  p.grade.random = whole("--random", v);
                  if (p.grade.random < 0 || p.grade.random > 1000000)
                      throw Misuse("--random: 0 és 1000000 között legyen");
              })
            .byDefault([](const P &d) { return std::to_string(d.grade.random); }),
        value("--seed", "S", C::Nothing, Grade | WriteHandouts,
              "az i. generált bemenet véletlenmagja (seed): S + i",
              [](P &p, S v) {
                  char *end = nullptr;
                  p.grade.seed = std::strtoull(v.c_str(), &end, 10);
                  // strtoull() accepts a minus sign and wraps the value, turning "-1" into the
                  // largest number, so the sign is looked for by hand.
                  if (v.empty() || v[0] == '-' || *end != '\0')
                      throw Misuse("--seed: nemnegatív egész számot adj meg, ez nem az: " + v);
                  // Kept apart from the value, because 0 is a valid seed and cannot mean "not
                  // given".
                  p.seedGiven = true;
              })
            .byDefault([](const P &) {
                return std::string("a mintamegoldás fájljából számolt szám, így egy újabb "
                                   "pontozás ugyanazokat a bemeneteket kapja");
            }),
        value("--range", "TÓL:IG", C::Nothing, Grade | WriteHandouts,
              "a generált elemek tartománya",
              [](P &p, S v) { span("--range", v, p.grade.kind.domain.lo, p.grade.kind.domain.hi); })
            .replayed()
            .byDefault([](const P &d) {
                return std::to_string(d.grade.kind.domain.lo) + ":" +
                       std::to_string(d.grade.kind.domain.hi);
            }),
        value("--count", "TÓL:IG", C::Nothing, Grade | WriteHandouts,
              "a generált elemszámok tartománya",
              [](P &p, S v) {
                  task::Domain &d = p.grade.kind.domain;
                  // span() writes through its references straight into the Domain and tests the
                  // order and the int range; the narrower bounds are tested after it. "-3:20"
                  // passes both.
                  span("--count", v, d.countLo, d.countHi);
                  // The dialogue handles any count (none read at 0 or less, the first
                  // hundred above); inputs stay of a size to look at.
                  if (d.countLo < -1000 || d.countHi > 1000)
                      throw Misuse("--count: -1000 és 1000 között legyen");
              })
            .replayed()
            .byDefault([](const P &d) {
                return std::to_string(d.grade.kind.domain.countLo) + ":" +
                       std::to_string(d.grade.kind.domain.countHi);
            }),
        flag("--hostile", Grade, "hibás és szélsőséges bemenetek is",
             [](P &p, S) { p.grade.kind.hostile = true; })
            .replayed(),
        flag("--require-dialogue", Grade,
             "a mintamegoldásétól eltérő párbeszéd (kérdések, címkék) legalább PE",
             [](P &p, S) { p.grade.requireDialogue = true; })
            .replayed()
            .byDefault([](const P &) { return std::string("csak a dialogue oszlop jelzi"); }),
    };
}

// The points, and the term: due times, lateness and what it costs.
std::vector<Option> pointsAndTerm()
{
    return {
        value("--points", "A,B,C,D", C::Nothing, Grade,
              "a részfeladatok pontjai; a táblázatban pontszámoszlop is lesz",
              [](P &p, S v) {
                  std::istringstream in(v);
                  // getline() yields an empty piece between two commas, and number() refuses it,
                  // so "1,,1,1" fails there and not by the count.
                  for (std::string part; std::getline(in, part, ',');)
                      p.grade.points.push_back(number("--points", part, 1e6));
                  if (p.grade.points.size() != task::partCount)
                      throw Misuse("--points: " + std::to_string(task::partCount) +
                                   " szám kell, vesszővel elválasztva");
              }),
        flag("--all-or-nothing", Grade,
             "egy részfeladat pontja csak akkor jár, ha minden bemeneten helyes",
             [](P &p, S) { p.grade.allOrNothing = true; })
            .byDefault([](const P &) { return std::string("a helyes bemenetek arányában"); })
            .needsPoints(),
        value(
            "--due", "IDŐPONT", C::Nothing, Grade,
            "a határidő, például „2026-12-20 23:59” (a --timezone időzónájában, vagy ha eltolást "
            "adsz meg, „+01:00”, akkor abban, és a munkalap idejei is abban értendők; különben a "
            "gépében); a beadás idejét a --worksheet „Last modified (submission)” oszlopából vagy "
            "a --submitted fájlból veszi",
            [](P &p, S v) {
                // A text without an offset is read in the zone that zoneBeforeDates() settled
                // before the loop of parse() began.
                const std::optional<long long> at = readDateTime(v);
                if (!at)
                    throw Misuse("--due: nem dátum: " + v + " (így írd: 2026-12-20 23:59)");
                p.grade.late.due = *at;
                p.grade.late.dueGiven = true;
            })
            .needs([](const P &p, Mode) { return p.grade.points.empty(); },
                   "a késés a pontszámból von le, add meg a pontokat is (--points A,B,C,D)"),
        value(
            "--timezone", "ZÓNA", C::Nothing, Grade,
            "az időzóna, amelyben a határidő, a munkalap, a --submitted és a --extensions eltolás "
            "nélküli idejei értendők, a nyári időszámítással együtt: Europe/Budapest", // Taken
                                                                                       // before any
                                                                                       // date is
                                                                                       // read,
                                                                                       // wherever
                                                                                       // it stands
                                                                                       // (zoneBeforeDates).
            [](P &, S) {})
            .byDefault(
                [](const P &) { return std::string("a --due eltolása, ha van, különben a gépé"); }),
        value("--grace", "IDŐ", C::Nothing, Grade,
              "ennyivel a határidő után még nem jár levonás: 15m, 2h, 1d",
              [](P &p, S v) {
                  const std::optional<long long> d = readDuration(v);
                  if (!d)
                      throw Misuse("--grace: nem időtartam: " + v + " (így írd: 15m, 2h vagy 1d)");
                  p.grade.late.grace = *d;
              })
            .byDefault([](const P &) { return std::string("nincs"); })
            .needsDue([](const P &p) { return p.grade.late.grace > 0; }),
        value("--late-penalty", "SZÁZALÉK", C::Nothing, Grade,
              "a pontszám ennyi százaléka minden megkezdett napra, amennyivel a beadás a határidő "
              "és a türelmi idő után jött",
              [](P &p, S v) { p.grade.late.perDay = number("--late-penalty", v, 100); })
            .byDefault([](const P &) { return std::string("0: nincs levonás"); })
            .needsDue([](const P &p) { return p.grade.late.perDay > 0; }),
        value("--late-max", "SZÁZALÉK", C::Nothing, Grade,
              "a késés legfeljebb ennyi százalékot von le",
              [](P &p, S v) { p.grade.late.most = number("--late-max", v, 100); })
            .byDefault([](const P &) { return std::string("100"); })
            .needsDue([](const P &p) { return p.grade.late.most != 100; }),
        value("--extensions", "FÁJL", C::File, Grade,
              "hosszabbítások: CSV „azonosito,hatarido” fejléccel (a Moodle résztvevőszáma vagy a "
              "név); a saját határidejéig levonás nélkül adhat be",
              [](P &p, S v) {
                  // Fixed dates come back as the result, and those relative to the due time, such
                  // as "+2d", go to extensionsAfterDue. They cannot be added up yet, because --due
                  // may still follow; parse() does it near its end.
                  p.grade.late.extensions =
                      readTimesFile(v, "hatarido", &p.grade.late.extensionsAfterDue);
                  p.grade.late.extensionsFile = v;
              })
            .needs(
                [](const P &p, Mode) {
                    return !p.grade.late.extensionsAfterDue.empty() && !p.grade.late.dueGiven;
                },
                "a „+2d” alakú hosszabbítás a határidőhöz képest értendő: add meg a határidőt is "
                "(--due)")
            .needs([](const P &p, Mode) { return p.grade.points.empty(); },
                   "a késés a pontszámból von le, add meg a pontokat is (--points A,B,C,D)"),
        value("--submitted", "FÁJL", C::File, Grade,
              "a beadások ideje, amelyben megbízol: CSV „azonosito,beadva” fejléccel; ez erősebb a "
              "munkalapénál",
              [](P &p, S v) {
                  p.grade.late.submitted = readTimesFile(v, "beadva");
                  p.grade.late.submittedFile = v;
              })
            .needsDue([](const P &p) { return !p.grade.late.submitted.empty(); }),
        flag("--at-due", Grade,
             "a GitHub Classroom-tárolókból a határidő előtti utolsó commitot pontozza (nem a "
             "legújabbat), és megírja, hány későbbit hagyott ki",
             [](P &p, S) { p.grade.late.atDue = true; }),
    };
}

// Each student their own variant, and the handouts.
std::vector<Option> variantRows()
{
    // --assign, --variant and --variant-of refer to the table from --variants, and their needs
    // refuse them without it. Whether a variant named by --assign or --variant is in that table is
    // left to parse(), as --variants may come after them.
    return {
        value("--variants", "FÁJL", C::File, Grade | VariantOf | WriteHandouts,
              "a feladat változatai: CSV „valtozat,NÉV1,NÉV2,…” fejléccel, soronként egy változat "
              "neve és a paraméterei (C-kifejezések), amelyeket a mintamegoldás és az ellenőrzők "
              "-DNÉV=ÉRTÉK makróként kapnak; mindenki a saját változatához mérve kap pontot",
              [](P &p, S v) {
                  p.variants.rows = readVariants(v);
                  p.variants.file = v;
              }),
        value("--task-name", "NÉV", C::Nothing, Grade | VariantOf | WriteHandouts,
              "a feladat neve, amelyből (a tanuló azonosítójával együtt) a változatát húzza (más "
              "név más húzás), és amelyen a félév pontjai (--term) az oszlopát nevezik",
              [](P &p, S v) { p.variants.taskName = v; })
            .byDefault([](const P &) {
                return std::string("a mintamegoldás fájlneve, kiterjesztés nélkül");
            }),
        value("--assign", "FÁJL", C::File, Grade | VariantOf | WriteHandouts,
              "kiosztás kézzel: CSV „azonosito,valtozat” fejléccel (vagy a --handouts "
              "kiosztas.csv-je); akit megnevez, az ezt kapja, a húzás helyett",
              [](P &p, S v) {
                  // The word "balanced" is taken as a request and not as a file name; a file
                  // called that can still be given as "./balanced".
                  if (v == "balanced")
                      p.variants.balanced = true;
                  else
                      p.variants.assigned = readAssignment(v, &p.variants.assignedWholeClass);
              })
            .needs([](const P &p, Mode) { return p.variants.rows.empty(); },
                   "add meg a változatokat is (--variants)")
            // Another order of the same students, one more or one fewer, would
            // deal other variants: grading takes the list the handouts wrote.
            .needs([](const P &p, Mode m) { return p.variants.balanced && m != WriteHandouts; },
                   "a balanced csak a kiosztáshoz kell (--handouts); a pontozáshoz add meg a "
                   "kiosztás listáját: --assign kiosztas.csv"),
        value("--variant", "VÁLTOZAT", C::Nothing, Grade,
              "minden beadást ehhez a változathoz mér (az újrafuttató parancs így ismétli)",
              [](P &p, S v) { p.variants.everyone = v; })
            .replayed()
            .needs([](const P &p, Mode) { return p.variants.rows.empty(); },
                   "add meg a változatokat is (--variants)"),
        value("--must-fail", "MAPPA", C::Folder, Grade | WriteHandouts,
              "a tanár ismerten hibás megoldásai, fájlonként egy: egyik sem lehet helyes (egy "
              "NÉV.VÁLTOZAT.cpp csak abban a változatban), különben a bemenetek túl gyengék, és "
              "nem kezdem el a javítást",
              [](P &p, S v) { p.grade.mustFail = v; }),
        value("--handouts", "MAPPA", C::Folder, WriteHandouts,
              "pontozás helyett a kiosztandókat írja ebbe az új mappába: változatonként a feladat "
              "szövegét (--task-text) és a mintákat a változat mintamegoldásának kimenetével, és "
              "hogy ki melyiket kapta (kiosztas.csv, kiosztas.html; Moodle-osztálynál "
              "visszajelzésként feltölthető mappát is)",
              [](P &p, S v) { p.handouts = v; }),
        value("--task-text", "FÁJL", C::File, WriteHandouts,
              "a feladat szövege a kiosztandókhoz: benne {NÉV} a paraméter értéke, {valtozat} a "
              "változat neve lesz",
              [](P &p, S v) { p.taskText = v; }),
        value("--variant-of", "AZONOSÍTÓ", C::Nothing, VariantOf,
              "kiírja, melyik változatot kapja ez a tanuló (a Moodle résztvevőszáma vagy a "
              "Classroom-név), például egy Classroom-munkafolyamatnak",
              [](P &p, S v) { p.variantOf = v; })
            .needs([](const P &p, Mode) { return p.variants.rows.empty(); },
                   "add meg a változatokat is (--variants)")
            .needs([](const P &p, Mode) { return p.variants.taskName.empty(); },
                   "add meg a feladat nevét is (--task-name)"),
    };
}

// The course over gradings: its file, earlier gradings, own grades, copying.
std::vector<Option> courseRows()
{
    // Some of these compare with an earlier grading, so --changes and --never-lower need
    // --previous. --config has an empty apply function: its row lets parse() accept the option
    // with its value, and puts it into the help and the completion.
    return {
        value("--previous", "FÁJL", C::File, Grade,
              "egy korábbi pontozás --json fájlja: a jelentés felsorolja, kinek változott a "
              "pontszáma vagy az ítélete (honnan hová, mely részfeladatokban)",
              [](P &p, S v) { p.previous = v; }),
        value("--only", "AZONOSÍTÓK", C::Nothing, Grade,
              "csak ezeket a tanulókat pontozza (vesszővel elválasztva: a platform azonosítója, "
              "ahol van, különben a beadás neve); a --previous mellett a többiek sorát "
              "változatlanul átveszi belőle, így minden kiírt fájl az egész osztályé",
              [](P &p, S v) {
                  std::size_t from = 0;
                  for (;;) {
                      const std::size_t comma = v.find(',', from);
                      // When no comma is left, substr() is given a length far past the end and
                      // takes the rest. Each piece is trimmed, so "12, 15" gives "12" and "15".
                      const std::string id = trimmed(v.substr(from, comma - from));
                      // An empty piece, as in "12,,15" or after a trailing comma, names no student
                      // and is refused.
                      if (id.empty())
                          throw Misuse("--only: üres azonosító: " + v);
                      p.grade.only.insert(id);
                      if (comma == std::string::npos)
                          break;
                      from = comma + 1;
                  }
              }),
        value("--config", "FÁJL", C::File,
              CheckSamples | Grade | WriteExpected | VariantOf | WriteHandouts,
              "a feladat kapcsolói egy TOML fájlból (feladat.toml): a kulcsok a hosszú kapcsolók "
              "„--” nélkül (late-penalty = 10, points = \"1,1,1,1\"), egy kapcsoló true, egy "
              "többször megadható tömb; az útvonalak a fájl mappájához képest értendők; amit a "
              "parancssor is megad, ott a parancssoré",
              [](P &, S) {}),
        value(
            "--write-config", "FÁJL", C::File, Grade | WriteHandouts,
            "e futás kapcsolóit (a beadások és a --only nélkül) ilyen fájlba írja, a --config így "
            "veszi vissza",
            [](P &p, S v) { p.writeConfig = v; }),
        value("--override", "FÁJL", C::File, Grade,
              "a saját pontszámaid: CSV „azonosito,pont,indok” fejléccel; minden szabály (késés, "
              "--never-lower) után ez érvényes, és a visszajelzés az indokkal együtt mondja",
              [](P &p, S v) { p.overrides = v; })
            .needsPoints(),
        value("--changes", "FÁJL", C::File, Grade,
              "a változások CSV-ben (azonosito,nev,elozo,most,reszek), a --previous-hoz mérve",
              [](P &p, S v) { p.changes = v; })
            .needsPrevious(),
        flag("--never-lower", Grade,
             "senki pontszáma nem lesz kevesebb, mint a --previous pontozásban; ahol emiatt a "
             "korábbi maradt, megírja",
             [](P &p, S) { p.neverLower = true; })
            .needsPrevious()
            .needsPoints(),
        flag("--similarity", Grade,
             "a beadások minden párját összeveti: azokat a párokat nevezi meg, amelyekben sok az "
             "olyan rész, amely a váznak, a mintamegoldásnak és az osztály többi beadásának "
             "nincs meg (lehetséges másolás)",
             [](P &p, S) { p.grade.similarity = true; }),
    };
}

// The second look at each source.
std::vector<Option> secondLookRows()
{
    return {
        flag("--no-ub-check", Grade,
             "nem fordítja le és futtatja újra a beadásokat a nem definiált viselkedést kereső "
             "ellenőrzésekkel (AddressSanitizer, UndefinedBehaviorSanitizer)",
             [](P &p, S) { p.grade.secondLook = false; })
            .byDefault([](const P &) {
                return std::string("minden C és C++ forrást így is lefordít, és néhány bemeneten "
                                   "lefuttat");
            }),
        flag("--ub-is-wrong", Grade,
             "a nem definiált viselkedés hibának számít: az a beadás nem kap AC-t, és az a "
             "részfeladat, amelynek eredménye a második fordításban más, azon a bemeneten hibás",
             [](P &p, S) { p.grade.ubIsWrong = true; })
            .byDefault([](const P &) {
                return std::string("csak jelzi, az ítéletet a kimenet dönti el");
            }),
    };
}

// The files a grading writes, and the platforms it reads.
std::vector<Option> writerRows()
{
    // --csv, --csv-dialect and --html serve the term's gradebook as well, hence their two modes;
    // parse() demands --csv or --html there. The rows without TermGradebook are refused with
    // --term.
    return {
        value("--csv", "FÁJL", C::File, Grade | TermGradebook, "az eredmények CSV-ben is",
              [](P &p, S v) { p.csv = v; }),
        value("--csv-dialect", "FAJTA", C::Choice, Grade | TermGradebook, "a CSV fajtája: {}",
              [](P &p, S v) {
                  // Keeps a pointer into the csvDialects table, not a copy. The row's default
                  // reads the name through it, so a fresh Parsed must already point to a dialect.
                  for (std::size_t i = 0; i < csvDialectCount; ++i)
                      if (v == csvDialects[i].name)
                          p.dialect = &csvDialects[i];
              })
            .choices(dialectChoices())
            .byDefault([](const P &d) { return std::string(d.dialect->name); }),
        value("--json", "FÁJL", C::File, Grade, "az eredmények JSON-ban is, bemenetenként",
              [](P &p, S v) { p.json = v; }),
        value("--junit", "FÁJL", C::File, Grade, "az eredmények JUnit XML-ben is (GitLab, GitHub)",
              [](P &p, S v) { p.junit = v; }),
        value("--worksheet", "FÁJL", C::File, Grade | WriteHandouts,
              "a Moodle-feladat értékelőlapja (CSV): mellé írja NÉV.pontozva.csv néven, kitöltve a "
              "pontokkal, feltölthető értékelőlapként",
              [](P &p, S v) { p.worksheet = v; })
            .needs([](const P &p, Mode m) { return m == Grade && p.grade.points.empty(); },
                   "add meg a pontokat is (--points A,B,C,D)"),
        value("--roster", "FÁJL", C::File, Grade | WriteHandouts,
              "a névsor (CSV: azonosito,nev,fajl és ha kell, beadva): ki melyik fájlt adta be a "
              "megadott egyetlen mappában vagy ZIP-ben, és mikor; a fájlok nevéből így semmit nem "
              "talál ki (Google Classroom, Teams és bármely más letöltés)",
              [](P &p, S v) {
                  // The roster is read at once, but its need looks at the number of submissions
                  // after the loop, so the folder or ZIP that holds its files may stand before or
                  // after the option.
                  p.grade.rosterFile = v;
                  p.grade.listed = readRoster(v);
              })
            .needs([](const P &p, Mode) { return p.grade.submissions.size() != 1; },
                   "egy mappát vagy ZIP-et adj meg, a névsor fájljai abban vannak"),
        flag("--term", TermGradebook,
             "pontozás helyett a félév pontjai: a megadott fájlok a feladatok pontozásai (a --json "
             "írja őket), tanulónként egy sor, feladatonként egy oszlop, az összeg és az aránya a "
             "legtöbbhöz; a --csv és a --html fájlba írja",
             [](P &, S) {}),
        value("--html", "FÁJL", C::File, Grade | TermGradebook,
              "az osztály eredménye egy weboldalon: tanulók és részfeladatok",
              [](P &p, S v) { p.html = v; }),
        value("--feedback", "MAPPA", C::Folder, Grade,
              "tanulónként egy visszajelzés-fájl ebbe a mappába; Moodle-beadásoknál a letöltés "
              "mappáinak nevével, így a mappa tömörítve feltölthető visszajelzésként",
              [](P &p, S v) { p.feedback = v; }),
        flag("--vpl", Grade,
             "egy megoldás értékelése Moodle VPL-nek (Grade :=>> sor); ahol ott nem működik "
             "homokozó, nélküle fut, és ezt megírja",
             [](P &p, S) { p.vpl = true; }),
    };
}

// The machine: the compiler, the workers, parts of a class, the sandbox and the cache.
std::vector<Option> machineRows()
{
    return {
        value("--cxx", "FORDÍTÓ", C::Command, CheckSamples | Grade | WriteExpected | WriteHandouts,
              "a forrásokat ez fordítja (-std=c++11 -O2)", [](P &p, S v) { p.grade.cxx = v; })
            .byDefault([](const P &d) { return d.grade.cxx; }),
        value("-j", "N", C::Nothing, Grade | WriteHandouts, "ennyi futás egyszerre",
              [](P &p, S v) {
                  // Tested as long long before the cast, so that a negative or huge value is
                  // refused instead of wrapping in the unsigned field.
                  const long long j = whole("-j", v);
                  if (j < 1 || j > 256)
                      throw Misuse("-j: 1 és 256 között legyen");
                  p.grade.jobs = static_cast<unsigned>(j);
              })
            .byDefault([](const P &) {
                return std::string("ahány processzormagon futhat (amennyit a Slurm vagy a konténer "
                                   "ad neki)");
            }),
        value(
            "--shard", "I/N", C::Nothing, Grade,
            "az osztálynak csak az I. részét pontozza az N közül, a beadások neve szerint osztva: "
            "minden gépen ugyanúgy",
            [](P &p, S v) {
                // Without a slash both numbers become 0, which the range test below refuses, so
                // one message covers a missing slash and wrong bounds. "2/3" gives i = 2 and n =
                // 3.
                const std::size_t slash = v.find('/');
                const long long i =
                    slash == std::string::npos ? 0 : whole("--shard", v.substr(0, slash));
                const long long n =
                    slash == std::string::npos ? 0 : whole("--shard", v.substr(slash + 1));
                if (n < 1 || n > 1000 || i < 1 || i > n)
                    throw Misuse("--shard: I/N legyen, 1 ≤ I ≤ N ≤ 1000 (például 2/3), nem " + v);
                p.grade.shard = static_cast<unsigned>(i);
                p.grade.shards = static_cast<unsigned>(n);
            }),
        value(
            "--merge", "MAPPA", C::Folder, Grade,
            "egy részt pontozó gép gyorsítótár-mappája (FELADAT_CACHE): az eredményeit átveszi, és "
            "csak azt futtatja, ami nincs benne; többször is megadható",
            [](P &p, S v) { p.grade.merged.push_back(v); }),
        value(
            "--merge-key", "FÁJL", C::File, Grade,
            "a gépek közös titka: amit a pontozás a gyorsítótárba tesz, azt aláírja, és a --merge "
            "csak az így aláírt bejegyzéseket veszi át",
            [](P &p, S v) {
                p.grade.mergeKey = readFile(v);
                if (p.grade.mergeKey.empty())
                    throw Misuse("--merge-key: a kulcsfájl üres: " + v);
            }),
        flag("--no-sandbox", Grade | WriteExpected | WriteHandouts,
             "homokozó (sandbox) nélkül, csak a korlátokkal (és gyorsítótár nélkül)",
             [](P &p, S) { p.grade.sandboxed = false; })
            .replayed(),
        flag("--no-cache", Grade | WriteExpected | WriteHandouts,
             "minden forrást újra fordít, és mindent újra futtat",
             [](P &p, S) { p.grade.cache = false; })
            .byDefault([](const P &) {
                return std::string("a korábbi fordításokat és futásokat a felhasználó "
                                   "gyorsítótár-mappájából veszi, ha homokozóban fut");
            }),
        value("--cache-size", "MB", C::Nothing,
              CheckSamples | Grade | WriteExpected | WriteHandouts,
              "a gyorsítótár mérete megabájtban: ha egy futás után nagyobb, a legrégebben "
              "használt programok, aztán eredmények mennek belőle, de sosem az, amit ez a futás "
              "olvasott vagy írt; alapértelmezés: 512",
              [](P &p, S v) {
                  const long long mb = whole("--cache-size", v);
                  // The bound 1LL << 24 is the 16777216 that the message names. Zero is refused
                  // too, so this option cannot turn the cache off; --no-cache is the one for that.
                  if (mb < 1 || mb > (1LL << 24))
                      throw Misuse("--cache-size: 1 és 16777216 megabájt között legyen: " + v);
                  p.cacheMegabytes = static_cast<unsigned long>(mb);
              }),
        flag("--verdict-status", Grade, "a kilépési kód a legrosszabb ítélet: " + verdictStatuses(),
             [](P &p, S) { p.verdictStatus = true; })
            .byDefault([](const P &) {
                return std::string("0, ha a pontozás lefutott; JE, ha az ellenőrző nem döntött, "
                                   "mindig ") +
                       std::to_string(misuseStatus);
            }),
        value("--write-expected", "MAPPA", C::Folder, WriteExpected,
              "a mintamegoldás kimenetét minden NÉV.in mellé NÉV.out fájlba írja",
              [](P &p, S v) { p.writeExpected = v; }),
    };
}

} // namespace

const std::vector<Option> &options()
{
    // Built on the first call and kept for the whole run. parse() stores the addresses of rows, so
    // the table must stay one vector that is not changed afterwards.
    static const std::vector<Option> table = [] {
        std::vector<Option> rows;
        // The groups are functions, called in this order, which becomes the order of the help and
        // of the test of needs. A new group has to be added to this list, or neither parse() nor
        // the help knows its rows.
        for (const auto &group : {samplesCheck, referenceAndCheckers, inputRows, pointsAndTerm,
                                  variantRows, courseRows, secondLookRows, writerRows, machineRows})
            for (Option &o : group())
                rows.push_back(std::move(o));
        return rows;
    }();
    return table;
}

// Finds the mode before parsing, from the arguments up to "--", behind which come submissions. The
// first loop notes --reference and --write-expected; the second returns at the first of
// --variant-of, --handouts or --term, which win over both.
Mode modeOf(const std::vector<std::string> &args)
{
    bool reference = false, expected = false;
    for (const std::string &a : args) {
        if (a == "--")
            break;
        reference = reference || a == "--reference";
        expected = expected || a == "--write-expected";
    }
    for (const std::string &a : args) {
        if (a == "--")
            break;
        if (a == "--variant-of")
            return VariantOf;
        if (a == "--handouts")
            return WriteHandouts;
        if (a == "--term")
            return TermGradebook;
    }
    // --write-expected comes with a --reference, so it has to be asked first. With neither of them
    // the samples of a single program are checked.
    return expected ? WriteExpected : reference ? Grade : CheckSamples;
}

namespace {

// The zone every date without an offset is read in, taken before any date
// is read, wherever it stands among the options: --timezone's, else the one
// --due's offset gives.
std::string zoneBeforeDates(const std::vector<std::string> &args)
{
    std::string named, due;
    // The bound `i + 1` leaves a last argument without a value to parse(), which reports it. Later
    // values overwrite earlier ones, so the last counts.
    for (std::size_t i = 0; i + 1 < args.size() && args[i] != "--"; ++i) {
        if (args[i] == "--timezone")
            named = args[i + 1];
        if (args[i] == "--due")
            due = args[i + 1];
    }
    if (!named.empty()) {
        const std::string problem = useTimeZone(named);
        if (!problem.empty())
            throw Misuse("--timezone: " + problem);
        return named;
    }
    std::optional<long long> offset;
    // An unreadable --due is not reported here: the option's own apply function reads it again and
    // throws. The same branch serves a --due without an offset, and both leave the machine's zone
    // in force.
    if (due.empty() || !readDateTime(due, &offset) || !offset) {
        const std::string own = machineZone();
        return "a gépé" + (own.empty() ? std::string() : " (" + own + ")");
    }
    useFixedOffset(*offset);
    // The sign is split off first, since / and % of a negative number would give negative hours
    // and minutes. 5400 seconds become "+01:30" and -16200 become "-04:30".
    const long long a = *offset < 0 ? -*offset : *offset;
    char said[48];
    std::snprintf(said, sizeof said, "%c%02lld:%02lld", *offset < 0 ? '-' : '+', a / 3600,
                  a % 3600 / 60);
    return said;
}

} // namespace

// Works in passes: the loop applies the options one by one as typed, then come the values that
// depend on several options, the needs, and last the rules of the mode. These later passes are
// skipped with --help or --version.
Parsed parse(Mode mode, const std::vector<std::string> &args)
{
    Parsed p;
    p.grade.jobs = cores();
    // Must come before the loop: the apply functions of --due, --submitted and --extensions read
    // dates at once, and --timezone may stand behind them.
    if (mode == Grade)
        p.grade.late.zone = zoneBeforeDates(args);
    bool optionsEnded = false;
    std::set<const Option *> given;
    // Stops at --help or --version, so that a mistake further on cannot keep the user from the
    // help.
    for (size_t i = 0; i < args.size() && !p.help && !p.version; ++i) {
        const std::string &a = args[i];
        // A lone "-" or an empty argument is taken as a submission, as is whatever follows "--",
        // where a file name may begin with a dash.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            p.grade.submissions.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        const Option *found = nullptr;
        for (const Option &o : options())
            if (a == o.name || (o.alias != nullptr && a == o.alias))
                found = &o;
        if (found == nullptr)
            throw Misuse("ismeretlen kapcsoló: " + a);
        if ((found->modes & mode) == 0)
            throw Misuse(a + (mode == CheckSamples ? ": ez a kapcsoló csak a --reference mellett "
                                                     "használható"
                                                   : ": itt nem használható"));
        std::string value;
        if (found->shape != nullptr) {
            if (i + 1 >= args.size())
                throw Misuse(a + ": hiányzik az értéke");
            // The next argument is taken as the value whatever it looks like, so "--range -5:5"
            // works although the value begins with a dash.
            value = args[++i];
        }
        const std::vector<Choice> &c = found->choices;
        // Checked before apply, so the apply functions of such rows can look the value up without
        // a branch for no match.
        if (!c.empty() && std::none_of(c.begin(), c.end(),
                                       [&](const Choice &one) { return one.name == value; })) {
            std::string said = a + ": " + listed(c, false);
            said += " legyen, nem " + value;
            throw Misuse(said);
        }
        found->apply(p, value);
        // Remembers rows, not spellings: an alias and the full name give the same address, and a
        // repeated option is there once.
        given.insert(found);
        if (found->replayed) {
            p.grade.replayOptions.push_back(a);
            if (found->shape != nullptr)
                p.grade.replayOptions.push_back(value);
        }
    }
    // The caller gets what was read so far; limits, needs and submissions are left unchecked, so
    // "feladat-check --help" works with no program named.
    if (p.help || p.version)
        return p;
    for (const auto &[part, words] : p.checkerArguments) {
        // Both options have been read by now, in whichever order they came. The init-capture is
        // there because a C++17 lambda cannot capture a structured binding by name. A part of '\0'
        // finds the checker of the whole output.
        const auto c = std::find_if(p.grade.checkers.begin(), p.grade.checkers.end(),
                                    [part = part](const Checker &one) { return one.part == part; });
        if (c == p.grade.checkers.end())
            throw Misuse("--checker-args: " +
                         (part == '\0' ? std::string("nincs az egész kimenetre ellenőrző")
                                       : "nincs ellenőrzője " + withArticle(partName(part)) +
                                             " részfeladatnak") +
                         " (--checker)");
        if (!c->arguments.empty())
            throw Misuse("--checker-args: egy ellenőrzőnek egyszer add meg a szavait");
        // Split on white space with no notion of quotes, so an argument cannot contain a blank:
        // "float_tolerance 1e-6" gives two words.
        std::istringstream in(words);
        for (std::string w; in >> w;)
            c->arguments.push_back(w);
        p.grade.replayOptions.push_back("--checker-args");
        p.grade.replayOptions.push_back(part == '\0' ? words : std::string(1, part) + "=" + words);
    }
    p.grade.limits.seconds = p.seconds;
    // Multiplied as a double so that fractions count: 0.5 gives 524288 bytes. The bound given to
    // number() for this option, 2^20 megabytes, keeps the product at 2^40 at most, far inside 64
    // bits.
    p.grade.limits.memoryBytes = static_cast<std::uint64_t>(p.megabytes * 1024 * 1024);
    p.grade.limits.outputBytes = outputCap;
    p.grade.limits.processes = processCap;
    // Goes by the table and not by the order typed, so with several unmet needs the error names
    // the first such row of the table. Options that were not given are not asked.
    for (const Option &o : options())
        if (given.count(&o) != 0)
            for (const Need &n : o.needs)
                if (n.lacking(p, mode))
                    throw Misuse(std::string(o.name) + ": " + n.said);
    const std::size_t handedIn = p.grade.submissions.size();
    // Here the submissions are the grading files to put together. This mode has its own demands
    // and returns before the rules on references and variants.
    if (mode == TermGradebook) {
        if (handedIn == 0)
            throw Misuse("--term: add meg a feladatok pontozásait (a --json kapcsoló írja őket)");
        if (p.csv.empty() && p.html.empty())
            throw Misuse("--term: add meg, hova írjam: --csv FÁJL, --html FÁJL");
        return p;
    }
    if (mode == CheckSamples && handedIn != 1)
        throw Misuse(handedIn == 0 ? "nincs megadva a program"
                                   : "egy programot adj meg, nem többet");
    if (mode == Grade && handedIn == 0)
        throw Misuse("nincs megadva beadás");
    if (mode == WriteExpected && (handedIn != 0 || p.samplesGiven))
        throw Misuse("a --write-expected mellé csak a --reference kell");
    // --variant-of works without a reference, so it leaves before one is demanded; its own needs
    // have made sure of the table and the task name.
    if (mode == VariantOf) {
        return p;
    }
    if (mode == WriteHandouts) {
        if (p.grade.reference.empty() || p.variants.rows.empty() || p.taskText.empty())
            throw Misuse("--handouts: add meg a mintamegoldást (--reference), a változatokat "
                         "(--variants) és a feladat szövegét (--task-text) is");
        if (!p.worksheet.empty() && handedIn != 0)
            throw Misuse("--handouts: az osztályt vagy a --worksheet, vagy a letöltés adja, "
                         "nem mindkettő");
    }
    for (const auto &[id, name] : p.variants.assigned)
        if (p.variants.named(name) == nullptr) {
            std::string said = "--assign: " + id;
            said += " változata (" + name;
            said += ") nincs a változatok között (" + p.variants.file + ")";
            throw Misuse(said);
        }
    if (!p.variants.everyone.empty() && p.variants.named(p.variants.everyone) == nullptr)
        throw Misuse("--variant: nincs ilyen változat: " + p.variants.everyone);
    // The task name is part of what a variant is drawn from, so with this default, renaming the
    // reference from "sum.cpp" to "sum2.cpp" changes the draw. An explicit --task-name keeps it
    // steady.
    if (!p.variants.rows.empty() && p.variants.taskName.empty())
        p.variants.taskName = fs::path(p.grade.reference).stem().string();
    if (mode != CheckSamples && p.grade.reference.empty())
        throw Misuse("hiányzik a --reference");
    // The needs of --extensions were tested above, so late.due has been given whenever there are
    // relative entries. Such an entry overwrites a fixed date of the same id.
    LatePolicy &late = p.grade.late;
    // "+2d": two days past this task's own due time, so that one file holds a
    // student's accommodation for the whole term.
    for (const auto &[id, after] : late.extensionsAfterDue)
        late.extensions[id] = late.due + after;
    // Grading takes samples only where --samples was given, while the samples check falls back to
    // the folder "samples" below. That is why samplesGiven is kept apart from the value.
    if ((mode == Grade || mode == WriteHandouts) && p.samplesGiven)
        p.grade.samples = p.samples;
    if (mode == CheckSamples)
        p.grade.samples = p.samplesGiven ? p.samples : "samples";
    return p;
}

std::string usage()
{
    const std::size_t indent = 24, width = 79;
    std::string u = "Használat:\n";
    for (const char *line : synopsis)
        u += std::string("  ") + line + "\n";
    u += "\n";
    const auto row = [&](const std::string &shape, const std::string &help) {
        std::string r = "  " + shape;
        // Pads to column 24 if at least two blanks remain: "  --seed S" has 10 columns and gets 14
        // more. "  --write-expected MAPPA" has 24 already, so two blanks follow and its help
        // starts after column 26, with the next lines still indented by 24.
        r += columns(r) + 2 <= indent ? std::string(indent - columns(r), ' ') : "  ";
        u += r + filled(help, columns(r), indent, width);
    };
    // Two passes over the table: first the rows that the samples check takes, then the heading and
    // the rest. Within a pass the table's order is kept.
    for (bool grading : {false, true}) {
        if (grading)
            u += "pontozáskor:\n";
        for (const Option &o : options())
            if (forGradingAlone(o) == grading)
                row(shapeOf(o), helpOf(o));
    }
    row("--", "a kapcsolók vége: ami utána jön, mind beadott megoldás");
    u += "\nkilépési kód:\n";
    for (std::size_t i = 0; i < exitStatusCount; ++i)
        row(std::to_string(exitStatuses[i].status), exitStatuses[i].meaning);
    return u + "  " + filled(verdictStatusesSaid(), 2, 2, width);
}

// Produces the page as troff source. The requests, such as .TH and .SH, are written out here,
// while the texts from the tables go through troff() so that their characters cannot turn into
// requests or escapes.
std::string manualPage(const std::string &version)
{
    // man reads the page in the locale's encoding, Latin-1 where there is
    // none (a login with no LANG): this line tells it the page's own.
    // Where the locale's characters lack a letter of the page (Latin-1 has
    // no ő nor ű), the nearest one it has.
    std::string m = "'\\\" -*- coding: UTF-8 -*-\n"
                    ".fchar \\[u006F_030B] \\[:o]\n.fchar \\[u004F_030B] \\[:O]\n"
                    ".fchar \\[u0075_030B] \\[:u]\n.fchar \\[u0055_030B] \\[:U]\n"
                    ".fchar \\[u2026] ...\n"
                    ".TH FELADAT-CHECK 1 \"\" \"feladat-check " +
                    troff(version) +
                    "\" \"Felhasználói parancsok\"\n"
                    ".nh\n"
                    ".SH NÉV\n"
                    "feladat-check \\- minták ellenőrzése és beadott megoldások pontozása egy "
                    "mintamegoldáshoz\n"
                    ".SH ÁTTEKINTÉS\n"
                    ".nf\n";
    for (const char *line : synopsis)
        m += troff(line) + "\n";
    m += ".fi\n"
         ".SH LEÍRÁS\n"
         "Az egész számok sorozatán megoldandó feladat (a feladat váza: feladat) mintáit "
         "ellenőrzi, vagy a beadott megoldásokat pontozza a mintamegoldáshoz mérve, "
         "homokozóban.\n"
         ".SH KAPCSOLÓK\n";
    // .TP takes the line after it as the tag and what follows as the indented text. `text` is
    // escaped here, but `tag` must come escaped already, because it carries \fB and \fR font
    // changes that troff() would turn into printed text.
    const auto item = [&](const std::string &tag, const std::string &text) {
        m += ".TP\n" + tag + "\n" + troff(text) + "\n";
    };
    for (bool grading : {false, true}) {
        if (grading)
            m += ".SS Pontozáskor\n";
        for (const Option &o : options()) {
            if (forGradingAlone(o) != grading)
                continue;
            std::string tag = o.alias != nullptr ? "\\fB" + troff(o.alias) + "\\fR, " : "";
            tag += "\\fB" + troff(o.name) + "\\fR";
            if (o.shape != nullptr)
                tag += " \\fI" + troff(o.shape) + "\\fR";
            item(tag, helpOf(o));
        }
    }
    item("\\fB\\-\\-\\fR", "a kapcsolók vége: ami utána jön, mind beadott megoldás");
    m += ".SH KILÉPÉSI KÓD\n";
    for (std::size_t i = 0; i < exitStatusCount; ++i)
        item("\\fB" + std::to_string(exitStatuses[i].status) + "\\fR", exitStatuses[i].meaning);
    return m + ".PP\n" + troff(verdictStatusesSaid()) + "\n";
}

// Builds a bash function that looks first at the word before the current one. Options are sorted
// by what their value completes to, and each non-empty group becomes a case arm; otherwise option
// names are offered after a dash, and files for the rest.
std::string bashCompletion()
{
    std::string names, nothing, files, folders, commands, choices;
    // A case of the options in `pattern` (a|b|c), offering what `offer` lists.
    const auto arm = [](const std::string &pattern, const std::string &first,
                        const std::string &offer) -> std::string {
        // An empty group gives no arm, since a case arm with no pattern is a syntax error in bash.
        if (pattern.empty())
            return "";
        std::string a = "    " + pattern + ")\n";
        if (!first.empty())
            a += "        " + first + "\n";
        // mapfile takes one candidate per line, so file names with blanks stay whole. The "--"
        // keeps a current word that begins with a dash from being read as an option of compgen.
        if (!offer.empty())
            a += "        mapfile -t COMPREPLY < <(" + offer + " -- \"$cur\")\n";
        // Without an `offer` the arm returns with COMPREPLY empty, so a value such as a number
        // gets no suggestion instead of the file names offered at the end.
        return a + "        return ;;\n";
    };
    const auto add = [](std::string &to, const std::string &name) {
        to += (to.empty() ? "" : "|") + name;
    };
    for (const Option &o : options()) {
        names += std::string(names.empty() ? "" : " ") + o.name;
        if (o.alias != nullptr)
            names += std::string(" ") + o.alias;
        // A flag takes no value, so the word after it is completed like any other, and the flag
        // appears in `names` alone.
        if (o.shape == nullptr)
            continue;
        if (o.completes == Completes::Nothing)
            add(nothing, o.name);
        if (o.completes == Completes::File)
            add(files, o.name);
        if (o.completes == Completes::Folder)
            add(folders, o.name);
        if (o.completes == Completes::Command)
            add(commands, o.name);
        if (o.completes == Completes::Choice) {
            std::string words;
            for (const Choice &c : o.choices)
                words += (words.empty() ? "" : " ") + c.name;
            choices += arm(o.name, "", "compgen -W " + singleQuoted(words));
        }
    }
    // bash splits a word at '=', so --checker's "b=ell.cpp" comes as "b",
    // "=", "ell.cpp": the file after it is completed as a file.
    return "# bash completion for feladat-check, made from its options by its build.\n"
           "_feladat_check()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
           "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "    COMPREPLY=()\n"
           "    if [[ $cur == = || $prev == = ]]; then\n"
           "        compopt -o filenames 2>/dev/null\n"
           "        mapfile -t COMPREPLY < <(compgen -f -- \"${cur#=}\")\n"
           "        if [[ $cur == = ]]; then COMPREPLY=(\"${COMPREPLY[@]/#/=}\"); fi\n"
           "        return\n"
           "    fi\n"
           "    case $prev in\n" +
           choices + arm(files, "compopt -o filenames 2>/dev/null", "compgen -f") +
           arm(folders, "compopt -o filenames 2>/dev/null", "compgen -d") +
           arm(commands, "", "compgen -c") + arm(nothing, "", "") +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W " +
           singleQuoted(names) +
           " -- \"$cur\")\n"
           "        return\n"
           "    fi\n"
           "    compopt -o filenames 2>/dev/null\n"
           "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "}\n"
           "complete -F _feladat_check feladat-check\n";
}

} // namespace check
