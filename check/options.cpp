#include "options.h"

#include "checker.h"
#include "compare.h"
#include "files.h"
#include "platform.h"
#include "term.h"
#include "verdict.h"
#include "words.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace check {

namespace {

double number(const std::string &option, const std::string &text, double most)
{
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= 0) || v > most)
        throw Misuse(option + ": nem szám vagy nem 0 és " +
                     std::to_string(static_cast<long>(most)) + " között van: " + text);
    return v;
}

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
    const size_t colon = text.find(':', 1);
    if (colon == std::string::npos)
        throw Misuse(option + ": TOL:IG alakú legyen, például -1000:1000");
    lo = whole(option, text.substr(0, colon));
    hi = whole(option, text.substr(colon + 1));
    if (lo > hi || lo < -2147483648LL || hi > 2147483647LL)
        throw Misuse(option + ": TOL <= IG legyen, az int tartományán belül");
}

// 2, 0.5: as a teacher types it.
std::string decimal(double v)
{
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
    const std::size_t at = h.find("{}");
    if (at != std::string::npos)
        h.replace(at, 2, listed(o.choices, true));
    if (o.byDefault)
        h += "; alapértelmezés: " + o.byDefault(Parsed());
    return h;
}

// Columns as a terminal shows them: UTF-8's continuation bytes take none.
std::size_t columns(const std::string &s)
{
    std::size_t n = 0;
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
    std::size_t at = first;
    std::istringstream words(text);
    bool lineEmpty = true;
    for (std::string w; words >> w;) {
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
    return (o.modes & CheckSamples) == 0;
}

// troff's text: a backslash is an escape, a leading dot or quote a request,
// and a '-' a hyphen that copies as no option's dash.
std::string troff(const std::string &text)
{
    std::string out;
    bool lineStart = true;
    for (char c : text) {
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
    for (char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

Parsed::Parsed()
{
    grade.acRule = ruleIndex(defaultRule);
}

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

const std::vector<Option> &options()
{
    using P = Parsed;
    using S = const std::string &;
    using C = Completes;
    const int all = CheckSamples | Grade | WriteExpected | WriteHandouts;
    static const std::vector<Option> table = {
        {"--samples",
         nullptr,
         "MAPPA",
         C::File,
         CheckSamples | Grade | WriteHandouts,
         false,
         "a minták mappája (NÉV.in és NÉV.out) vagy egy NÉV.in",
         {},
         [](const P &) { return std::string("samples (pontozáskor: nincs)"); },
         [](P &p, S v) { p.samples = v, p.samplesGiven = true; }},
        {"--source",
         nullptr,
         "FÁJL",
         C::File,
         CheckSamples,
         false,
         "a program forrása (main.cpp): a mintákon azt is megnézi, hogy a program csak "
         "szerencsével helyes-e (tömbön kívüli elem, kezdőérték nélküli változó, "
         "túlcsordulás), a forrást a hibakeresőkkel másodszor is lefordítva",
         {},
         nullptr,
         [](P &p, S v) { p.source = v; }},
        {"--time-limit",
         nullptr,
         "MP",
         C::Nothing,
         all,
         true,
         "időkorlát futásonként, másodpercben",
         {},
         [](const P &d) { return decimal(d.seconds); },
         [](P &p, S v) {
             p.seconds = number("--time-limit", v, 3600);
             if (p.seconds <= 0)
                 throw Misuse("--time-limit: az időkorlát legyen nagyobb 0-nál");
         }},
        {"--memory-limit",
         nullptr,
         "MB",
         C::Nothing,
         all,
         true,
         "memóriakorlát folyamatonként, megabájtban (0: nincs)",
         {},
         [](const P &d) { return decimal(d.megabytes); },
         [](P &p, S v) { p.megabytes = number("--memory-limit", v, 1 << 20); }},
        {"--part", nullptr, "R", C::Choice, CheckSamples, false,
         "csak az R részfeladat sorát ellenőrzi: {}", partChoices(), nullptr,
         [](P &p, S v) {
             p.part = static_cast<std::size_t>(
                 std::find(std::begin(task::parts), std::end(task::parts), v[0]) -
                 std::begin(task::parts));
         }},
        {"--compare", nullptr, "SZABÁLY", C::Choice, CheckSamples | Grade, true,
         "mi számít AC-nek: {}", ruleChoices(),
         [](const P &d) { return std::string(rules[d.grade.acRule].name); },
         [](P &p, S v) { p.grade.acRule = ruleIndex(v); }},
        {"--help",
         "-h",
         nullptr,
         C::Nothing,
         all | TermGradebook,
         false,
         "ez a súgó",
         {},
         nullptr,
         [](P &p, S) { p.help = true; }},
        {"--version",
         nullptr,
         nullptr,
         C::Nothing,
         all | TermGradebook,
         false,
         "a feladat-check változata",
         {},
         nullptr,
         [](P &p, S) { p.version = true; }},
        {"--reference",
         nullptr,
         "REF",
         C::File,
         Grade | WriteExpected | WriteHandouts,
         false,
         "a mintamegoldás: C++ forrás vagy futtatható program; egy második --reference egy "
         "másik mintamegoldás, amelynek minden bemeneten ugyanazt kell írnia",
         {},
         nullptr,
         [](P &p, S v) {
             // A second one is a second model solution, checked against the first.
             if (p.grade.reference.empty())
                 p.grade.reference = v;
             else if (p.grade.secondReference.empty())
                 p.grade.secondReference = v;
             else
                 throw Misuse("--reference: legfeljebb két mintamegoldás adható meg");
         }},
        {"--checker",
         nullptr,
         "[R=]FÁJL",
         C::File,
         Grade,
         false,
         "a tanár ellenőrzője (C++ forrás vagy program) dönti el, jó-e a kimenet, ahol több jó "
         "válasz is van; R=-rel (például b=ell.cpp) csak az R részfeladat sorát, a többit a "
         "szabály",
         {},
         nullptr,
         [](P &p, S v) {
             Checker c;
             c.file = v;
             if (v.size() > 2 && v[1] == '=') {
                 c.part = v[0];
                 c.file = v.substr(2);
                 if (std::find(std::begin(task::parts), std::end(task::parts), c.part) ==
                     std::end(task::parts))
                     throw Misuse("--checker: a részfeladat " + listed(partChoices(), false) +
                                  " legyen, nem " + v.substr(0, 1));
             }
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
             p.grade.replayOptions.push_back(c.part == '\0' ? file
                                                            : std::string(1, c.part) + "=" + file);
         }},
        {"--checker-args",
         nullptr,
         "[R=]SZAVAK",
         C::Nothing,
         Grade,
         false,
         "az ellenőrző minden hívásának további szavai, a fájlok (testlib) vagy a mappa (icpc) "
         "után, szóközzel elválasztva, ahogy megadtad (például egy ICPC-feladat "
         "validator_flags-e: \"float_tolerance 1e-6\"); R=-rel az R részfeladat ellenőrzőjéé",
         {},
         nullptr,
         [](P &p, S v) {
             const bool forPart = v.size() >= 2 && v[1] == '=' &&
                                  std::find(std::begin(task::parts), std::end(task::parts), v[0]) !=
                                      std::end(task::parts);
             p.checkerArguments.emplace_back(forPart ? v[0] : '\0', forPart ? v.substr(2) : v);
         }},
        {"--show-inputs", nullptr, "MIT", C::Choice, Grade, false,
         "mennyit lát a tanuló a hibás bemenetekből a visszajelzésben, a munkalapon és a "
         "VPL-ben: {}",
         showInputsChoices(),
         [](const P &d) {
             for (const ShowInputsRow &r : showInputsRows)
                 if (r.show == d.grade.showInputs)
                     return std::string(r.name);
             return std::string();
         },
         [](P &p, S v) {
             for (const ShowInputsRow &r : showInputsRows)
                 if (v == r.name)
                     p.grade.showInputs = r.show;
         }},
        {"--checker-protocol", nullptr, "P", C::Choice, Grade, true, "az ellenőrző hívása: {}",
         protocolChoices(),
         [](const P &d) {
             for (std::size_t i = 0; i < protocolCount; ++i)
                 if (protocols[i].protocol == d.grade.protocol)
                     return std::string(protocols[i].name);
             return std::string();
         },
         [](P &p, S v) {
             for (std::size_t i = 0; i < protocolCount; ++i)
                 if (v == protocols[i].name)
                     p.grade.protocol = protocols[i].protocol;
         }},
        {"--random",
         nullptr,
         "N",
         C::Nothing,
         Grade | WriteHandouts,
         false,
         "ennyi generált bemenet",
         {},
         [](const P &d) { return std::to_string(d.grade.random); },
         [](P &p, S v) {
             p.grade.random = whole("--random", v);
             if (p.grade.random < 0 || p.grade.random > 1000000)
                 throw Misuse("--random: 0 és 1000000 között legyen");
         }},
        {"--seed",
         nullptr,
         "S",
         C::Nothing,
         Grade | WriteHandouts,
         false,
         "az i. generált bemenet véletlenmagja (seed): S + i",
         {},
         [](const P &) {
             return std::string("a mintamegoldás fájljából számolt szám, így egy újabb "
                                "pontozás ugyanazokat a bemeneteket kapja");
         },
         [](P &p, S v) {
             char *end = nullptr;
             p.grade.seed = std::strtoull(v.c_str(), &end, 10);
             if (v.empty() || v[0] == '-' || *end != '\0')
                 throw Misuse("--seed: nemnegatív egész számot adj meg, ez nem az: " + v);
             p.seedGiven = true;
         }},
        {"--range",
         nullptr,
         "TÓL:IG",
         C::Nothing,
         Grade | WriteHandouts,
         true,
         "a generált elemek tartománya",
         {},
         [](const P &d) {
             return std::to_string(d.grade.kind.domain.lo) + ":" +
                    std::to_string(d.grade.kind.domain.hi);
         },
         [](P &p, S v) { span("--range", v, p.grade.kind.domain.lo, p.grade.kind.domain.hi); }},
        {"--count",
         nullptr,
         "TÓL:IG",
         C::Nothing,
         Grade | WriteHandouts,
         true,
         "a generált elemszámok tartománya",
         {},
         [](const P &d) {
             return std::to_string(d.grade.kind.domain.countLo) + ":" +
                    std::to_string(d.grade.kind.domain.countHi);
         },
         [](P &p, S v) {
             task::Domain &d = p.grade.kind.domain;
             span("--count", v, d.countLo, d.countHi);
             // The dialogue handles any count (none read at 0 or less, the first
             // hundred above); inputs stay of a size to look at.
             if (d.countLo < -1000 || d.countHi > 1000)
                 throw Misuse("--count: -1000 és 1000 között legyen");
         }},
        {"--hostile",
         nullptr,
         nullptr,
         C::Nothing,
         Grade,
         true,
         "hibás és szélsőséges bemenetek is",
         {},
         nullptr,
         [](P &p, S) { p.grade.kind.hostile = true; }},
        {"--require-dialogue",
         nullptr,
         nullptr,
         C::Nothing,
         Grade,
         true,
         "a mintamegoldásétól eltérő párbeszéd (kérdések, címkék) legalább PE",
         {},
         [](const P &) { return std::string("csak a dialogue oszlop jelzi"); },
         [](P &p, S) { p.grade.requireDialogue = true; }},
        {"--points",
         nullptr,
         "A,B,C,D",
         C::Nothing,
         Grade,
         false,
         "a részfeladatok pontjai; a táblázatban pontszámoszlop is lesz",
         {},
         nullptr,
         [](P &p, S v) {
             std::istringstream in(v);
             for (std::string part; std::getline(in, part, ',');)
                 p.grade.points.push_back(number("--points", part, 1e6));
             if (p.grade.points.size() != task::partCount)
                 throw Misuse("--points: " + std::to_string(task::partCount) +
                              " szám kell, vesszővel elválasztva");
         }},
        {"--all-or-nothing",
         nullptr,
         nullptr,
         C::Nothing,
         Grade,
         false,
         "egy részfeladat pontja csak akkor jár, ha minden bemeneten helyes",
         {},
         [](const P &) { return std::string("a helyes bemenetek arányában"); },
         [](P &p, S) { p.grade.allOrNothing = true; }},
        {"--due",
         nullptr,
         "IDŐPONT",
         C::Nothing,
         Grade,
         false,
         "a határidő, például „2026-12-20 23:59” (a --timezone időzónájában, vagy ha eltolást "
         "adsz meg, „+01:00”, akkor abban, és a munkalap idejei is abban értendők; különben a "
         "gépében); a beadás idejét a --worksheet „Last modified (submission)” oszlopából vagy "
         "a --submitted fájlból veszi",
         {},
         nullptr,
         [](P &p, S v) {
             const std::optional<long long> at = readDateTime(v);
             if (!at)
                 throw Misuse("--due: nem dátum: " + v + " (így írd: 2026-12-20 23:59)");
             p.grade.late.due = *at;
             p.grade.late.dueGiven = true;
         }},
        {"--timezone",
         nullptr,
         "ZÓNA",
         C::Nothing,
         Grade,
         false,
         "az időzóna, amelyben a határidő, a munkalap, a --submitted és a --extensions eltolás "
         "nélküli idejei értendők, a nyári időszámítással együtt: Europe/Budapest",
         {},
         [](const P &) { return std::string("a --due eltolása, ha van, különben a gépé"); },
         // Taken before any date is read, wherever it stands (zoneBeforeDates).
         [](P &, S) {}},
        {"--grace",
         nullptr,
         "IDŐ",
         C::Nothing,
         Grade,
         false,
         "ennyivel a határidő után még nem jár levonás: 15m, 2h, 1d",
         {},
         [](const P &) { return std::string("nincs"); },
         [](P &p, S v) {
             const std::optional<long long> d = readDuration(v);
             if (!d)
                 throw Misuse("--grace: nem időtartam: " + v + " (így írd: 15m, 2h vagy 1d)");
             p.grade.late.grace = *d;
         }},
        {"--late-penalty",
         nullptr,
         "SZÁZALÉK",
         C::Nothing,
         Grade,
         false,
         "a pontszám ennyi százaléka minden megkezdett napra, amennyivel a beadás a határidő "
         "és a türelmi idő után jött",
         {},
         [](const P &) { return std::string("0: nincs levonás"); },
         [](P &p, S v) { p.grade.late.perDay = number("--late-penalty", v, 100); }},
        {"--late-max",
         nullptr,
         "SZÁZALÉK",
         C::Nothing,
         Grade,
         false,
         "a késés legfeljebb ennyi százalékot von le",
         {},
         [](const P &) { return std::string("100"); },
         [](P &p, S v) { p.grade.late.most = number("--late-max", v, 100); }},
        {"--extensions",
         nullptr,
         "FÁJL",
         C::File,
         Grade,
         false,
         "hosszabbítások: CSV „azonosito,hatarido” fejléccel (a Moodle résztvevőszáma vagy a "
         "név); a saját határidejéig levonás nélkül adhat be",
         {},
         nullptr,
         [](P &p, S v) {
             p.grade.late.extensions =
                 readTimesFile(v, "hatarido", &p.grade.late.extensionsAfterDue);
             p.grade.late.extensionsFile = v;
         }},
        {"--submitted",
         nullptr,
         "FÁJL",
         C::File,
         Grade,
         false,
         "a beadások ideje, amelyben megbízol: CSV „azonosito,beadva” fejléccel; ez erősebb a "
         "munkalapénál",
         {},
         nullptr,
         [](P &p, S v) {
             p.grade.late.submitted = readTimesFile(v, "beadva");
             p.grade.late.submittedFile = v;
         }},
        {"--at-due",
         nullptr,
         nullptr,
         C::Nothing,
         Grade,
         false,
         "a GitHub Classroom-tárolókból a határidő előtti utolsó commitot pontozza (nem a "
         "legújabbat), és megírja, hány későbbit hagyott ki",
         {},
         nullptr,
         [](P &p, S) { p.grade.late.atDue = true; }},
        {"--variants",
         nullptr,
         "FÁJL",
         C::File,
         Grade | VariantOf | WriteHandouts,
         false,
         "a feladat változatai: CSV „valtozat,NÉV1,NÉV2,…” fejléccel, soronként egy változat "
         "neve és a paraméterei (C-kifejezések), amelyeket a mintamegoldás és az ellenőrzők "
         "-DNÉV=ÉRTÉK makróként kapnak; mindenki a saját változatához mérve kap pontot",
         {},
         nullptr,
         [](P &p, S v) {
             p.variants.rows = readVariants(v);
             p.variants.file = v;
         }},
        {"--task-name",
         nullptr,
         "NÉV",
         C::Nothing,
         Grade | VariantOf | WriteHandouts,
         false,
         "a feladat neve, amelyből (a tanuló azonosítójával együtt) a változatát húzza (más "
         "név más húzás), és amelyen a félév pontjai (--term) az oszlopát nevezik",
         {},
         [](const P &) { return std::string("a mintamegoldás fájlneve, kiterjesztés nélkül"); },
         [](P &p, S v) { p.variants.taskName = v; }},
        {"--assign",
         nullptr,
         "FÁJL",
         C::File,
         Grade | VariantOf | WriteHandouts,
         false,
         "kiosztás kézzel: CSV „azonosito,valtozat” fejléccel (vagy a --handouts "
         "kiosztas.csv-je); akit megnevez, az ezt kapja, a húzás helyett",
         {},
         nullptr,
         [](P &p, S v) {
             if (v == "balanced")
                 p.variants.balanced = true;
             else
                 p.variants.assigned = readAssignment(v, &p.variants.assignedWholeClass);
         }},
        {"--variant",
         nullptr,
         "VÁLTOZAT",
         C::Nothing,
         Grade,
         true,
         "minden beadást ehhez a változathoz mér (az újrafuttató parancs így ismétli)",
         {},
         nullptr,
         [](P &p, S v) { p.variants.everyone = v; }},
        {"--must-fail",
         nullptr,
         "MAPPA",
         C::Folder,
         Grade | WriteHandouts,
         false,
         "a tanár ismerten hibás megoldásai, fájlonként egy: egyik sem lehet helyes (egy "
         "NÉV.VÁLTOZAT.cpp csak abban a változatban), különben a bemenetek túl gyengék, és "
         "nem kezdem el a javítást",
         {},
         nullptr,
         [](P &p, S v) { p.grade.mustFail = v; }},
        {"--handouts",
         nullptr,
         "MAPPA",
         C::Folder,
         WriteHandouts,
         false,
         "pontozás helyett a kiosztandókat írja ebbe az új mappába: változatonként a feladat "
         "szövegét (--task-text) és a mintákat a változat mintamegoldásának kimenetével, és "
         "hogy ki melyiket kapta (kiosztas.csv, kiosztas.html; Moodle-osztálynál "
         "visszajelzésként feltölthető mappát is)",
         {},
         nullptr,
         [](P &p, S v) { p.handouts = v; }},
        {"--task-text",
         nullptr,
         "FÁJL",
         C::File,
         WriteHandouts,
         false,
         "a feladat szövege a kiosztandókhoz: benne {NÉV} a paraméter értéke, {valtozat} a "
         "változat neve lesz",
         {},
         nullptr,
         [](P &p, S v) { p.taskText = v; }},
        {"--variant-of",
         nullptr,
         "AZONOSÍTÓ",
         C::Nothing,
         VariantOf,
         false,
         "kiírja, melyik változatot kapja ez a tanuló (a Moodle résztvevőszáma vagy a "
         "Classroom-név), például egy Classroom-munkafolyamatnak",
         {},
         nullptr,
         [](P &p, S v) { p.variantOf = v; }},
        {"--previous",
         nullptr,
         "FÁJL",
         C::File,
         Grade,
         false,
         "egy korábbi pontozás --json fájlja: a jelentés felsorolja, kinek változott a "
         "pontszáma vagy az ítélete (honnan hová, mely részfeladatokban)",
         {},
         nullptr,
         [](P &p, S v) { p.previous = v; }},
        {"--config",
         nullptr,
         "FÁJL",
         C::File,
         CheckSamples | Grade | WriteExpected | VariantOf | WriteHandouts,
         false,
         "a feladat kapcsolói egy TOML fájlból (feladat.toml): a kulcsok a hosszú kapcsolók "
         "„--” nélkül (late-penalty = 10, points = \"1,1,1,1\"), egy kapcsoló true, egy "
         "többször megadható tömb; az útvonalak a fájl mappájához képest értendők; amit a "
         "parancssor is megad, ott a parancssoré",
         {},
         nullptr,
         [](P &, S) {}},
        {"--write-config",
         nullptr,
         "FÁJL",
         C::File,
         Grade | WriteHandouts,
         false,
         "e futás kapcsolóit (a beadások nélkül) ilyen fájlba írja, a --config így veszi vissza",
         {},
         nullptr,
         [](P &p, S v) { p.writeConfig = v; }},
        {"--override",
         nullptr,
         "FÁJL",
         C::File,
         Grade,
         false,
         "a saját pontszámaid: CSV „azonosito,pont,indok” fejléccel; minden szabály (késés, "
         "--never-lower) után ez érvényes, és a visszajelzés az indokkal együtt mondja",
         {},
         nullptr,
         [](P &p, S v) { p.overrides = v; }},
        {"--changes",
         nullptr,
         "FÁJL",
         C::File,
         Grade,
         false,
         "a változások CSV-ben (azonosito,nev,elozo,most,reszek), a --previous-hoz mérve",
         {},
         nullptr,
         [](P &p, S v) { p.changes = v; }},
        {"--never-lower",
         nullptr,
         nullptr,
         C::Nothing,
         Grade,
         false,
         "senki pontszáma nem lesz kevesebb, mint a --previous pontozásban; ahol emiatt a "
         "korábbi maradt, megírja",
         {},
         nullptr,
         [](P &p, S) { p.neverLower = true; }},
        {"--similarity",
         nullptr,
         nullptr,
         C::Nothing,
         Grade,
         false,
         "a beadások minden párját összeveti: azokat a párokat nevezi meg, amelyekben sok az "
         "olyan rész, amely a váznak, a mintamegoldásnak és az osztály többi beadásának "
         "nincs meg (lehetséges másolás)",
         {},
         nullptr,
         [](P &p, S) { p.grade.similarity = true; }},
        {"--no-ub-check",
         nullptr,
         nullptr,
         C::Nothing,
         Grade,
         false,
         "nem fordítja le és futtatja újra a beadásokat a nem definiált viselkedést kereső "
         "ellenőrzésekkel (AddressSanitizer, UndefinedBehaviorSanitizer)",
         {},
         [](const P &) {
             return std::string("minden C és C++ forrást így is lefordít, és néhány bemeneten "
                                "lefuttat");
         },
         [](P &p, S) { p.grade.secondLook = false; }},
        {"--ub-is-wrong",
         nullptr,
         nullptr,
         C::Nothing,
         Grade,
         false,
         "a nem definiált viselkedés hibának számít: az a beadás nem kap AC-t, és az a "
         "részfeladat, amelynek eredménye a második fordításban más, azon a bemeneten hibás",
         {},
         [](const P &) { return std::string("csak jelzi, az ítéletet a kimenet dönti el"); },
         [](P &p, S) { p.grade.ubIsWrong = true; }},
        {"--csv",
         nullptr,
         "FÁJL",
         C::File,
         Grade | TermGradebook,
         false,
         "az eredmények CSV-ben is",
         {},
         nullptr,
         [](P &p, S v) { p.csv = v; }},
        {"--csv-dialect", nullptr, "FAJTA", C::Choice, Grade | TermGradebook, false,
         "a CSV fajtája: {}", dialectChoices(),
         [](const P &d) { return std::string(d.dialect->name); },
         [](P &p, S v) {
             for (std::size_t i = 0; i < csvDialectCount; ++i)
                 if (v == csvDialects[i].name)
                     p.dialect = &csvDialects[i];
         }},
        {"--json",
         nullptr,
         "FÁJL",
         C::File,
         Grade,
         false,
         "az eredmények JSON-ban is, bemenetenként",
         {},
         nullptr,
         [](P &p, S v) { p.json = v; }},
        {"--junit",
         nullptr,
         "FÁJL",
         C::File,
         Grade,
         false,
         "az eredmények JUnit XML-ben is (GitLab, GitHub)",
         {},
         nullptr,
         [](P &p, S v) { p.junit = v; }},
        {"--worksheet",
         nullptr,
         "FÁJL",
         C::File,
         Grade | WriteHandouts,
         false,
         "a Moodle-feladat értékelőlapja (CSV): mellé írja NÉV.pontozva.csv néven, kitöltve a "
         "pontokkal, feltölthető értékelőlapként",
         {},
         nullptr,
         [](P &p, S v) { p.worksheet = v; }},
        {"--roster",
         nullptr,
         "FÁJL",
         C::File,
         Grade | WriteHandouts,
         false,
         "a névsor (CSV: azonosito,nev,fajl és ha kell, beadva): ki melyik fájlt adta be a "
         "megadott egyetlen mappában vagy ZIP-ben, és mikor; a fájlok nevéből így semmit nem "
         "talál ki (Google Classroom, Teams és bármely más letöltés)",
         {},
         nullptr,
         [](P &p, S v) {
             p.grade.rosterFile = v;
             p.grade.listed = readRoster(v);
         }},
        {"--term",
         nullptr,
         nullptr,
         C::Nothing,
         TermGradebook,
         false,
         "pontozás helyett a félév pontjai: a megadott fájlok a feladatok pontozásai (a --json "
         "írja őket), tanulónként egy sor, feladatonként egy oszlop, az összeg és az aránya a "
         "legtöbbhöz; a --csv és a --html fájlba írja",
         {},
         nullptr,
         [](P &, S) {}},
        {"--html",
         nullptr,
         "FÁJL",
         C::File,
         Grade | TermGradebook,
         false,
         "az osztály eredménye egy weboldalon: tanulók és részfeladatok",
         {},
         nullptr,
         [](P &p, S v) { p.html = v; }},
        {"--feedback",
         nullptr,
         "MAPPA",
         C::Folder,
         Grade,
         false,
         "tanulónként egy visszajelzés-fájl ebbe a mappába; Moodle-beadásoknál a letöltés "
         "mappáinak nevével, így a mappa tömörítve feltölthető visszajelzésként",
         {},
         nullptr,
         [](P &p, S v) { p.feedback = v; }},
        {"--vpl",
         nullptr,
         nullptr,
         C::Nothing,
         Grade,
         false,
         "egy megoldás értékelése Moodle VPL-nek (Grade :=>> sor); ahol ott nem működik "
         "homokozó, nélküle fut, és ezt megírja",
         {},
         nullptr,
         [](P &p, S) { p.vpl = true; }},
        {"--cxx",
         nullptr,
         "FORDÍTÓ",
         C::Command,
         CheckSamples | Grade | WriteExpected | WriteHandouts,
         false,
         "a forrásokat ez fordítja (-std=c++11 -O2)",
         {},
         [](const P &d) { return d.grade.cxx; },
         [](P &p, S v) { p.grade.cxx = v; }},
        {"-j",
         nullptr,
         "N",
         C::Nothing,
         Grade | WriteHandouts,
         false,
         "ennyi futás egyszerre",
         {},
         [](const P &) {
             return std::string("ahány processzormagon futhat (amennyit a Slurm vagy a konténer "
                                "ad neki)");
         },
         [](P &p, S v) {
             const long long j = whole("-j", v);
             if (j < 1 || j > 256)
                 throw Misuse("-j: 1 és 256 között legyen");
             p.grade.jobs = static_cast<unsigned>(j);
         }},
        {"--shard",
         nullptr,
         "I/N",
         C::Nothing,
         Grade,
         false,
         "az osztálynak csak az I. részét pontozza az N közül, a beadások neve szerint osztva: "
         "minden gépen ugyanúgy",
         {},
         nullptr,
         [](P &p, S v) {
             const std::size_t slash = v.find('/');
             const long long i =
                 slash == std::string::npos ? 0 : whole("--shard", v.substr(0, slash));
             const long long n =
                 slash == std::string::npos ? 0 : whole("--shard", v.substr(slash + 1));
             if (n < 1 || n > 1000 || i < 1 || i > n)
                 throw Misuse("--shard: I/N legyen, 1 ≤ I ≤ N ≤ 1000 (például 2/3), nem " + v);
             p.grade.shard = static_cast<unsigned>(i);
             p.grade.shards = static_cast<unsigned>(n);
         }},
        {"--merge",
         nullptr,
         "MAPPA",
         C::Folder,
         Grade,
         false,
         "egy részt pontozó gép gyorsítótár-mappája (FELADAT_CACHE): az eredményeit átveszi, és "
         "csak azt futtatja, ami nincs benne; többször is megadható",
         {},
         nullptr,
         [](P &p, S v) { p.grade.merged.push_back(v); }},
        {"--merge-key",
         nullptr,
         "FÁJL",
         C::File,
         Grade,
         false,
         "a gépek közös titka: amit a pontozás a gyorsítótárba tesz, azt aláírja, és a --merge "
         "csak az így aláírt bejegyzéseket veszi át",
         {},
         nullptr,
         [](P &p, S v) {
             p.grade.mergeKey = readFile(v);
             if (p.grade.mergeKey.empty())
                 throw Misuse("--merge-key: a kulcsfájl üres: " + v);
         }},
        {"--no-sandbox",
         nullptr,
         nullptr,
         C::Nothing,
         Grade | WriteExpected | WriteHandouts,
         true,
         "homokozó (sandbox) nélkül, csak a korlátokkal (és gyorsítótár nélkül)",
         {},
         nullptr,
         [](P &p, S) { p.grade.sandboxed = false; }},
        {"--no-cache",
         nullptr,
         nullptr,
         C::Nothing,
         Grade | WriteExpected | WriteHandouts,
         false,
         "minden forrást újra fordít, és mindent újra futtat",
         {},
         [](const P &) {
             return std::string("a korábbi fordításokat és futásokat a felhasználó "
                                "gyorsítótár-mappájából veszi, ha homokozóban fut");
         },
         [](P &p, S) { p.grade.cache = false; }},
        {"--verdict-status",
         nullptr,
         nullptr,
         C::Nothing,
         Grade,
         false,
         "a kilépési kód a legrosszabb ítélet: " + verdictStatuses(),
         {},
         [](const P &) {
             return std::string("0, ha a pontozás lefutott; JE, ha az ellenőrző nem döntött, "
                                "mindig ") +
                    std::to_string(misuseStatus);
         },
         [](P &p, S) { p.verdictStatus = true; }},
        {"--write-expected",
         nullptr,
         "MAPPA",
         C::Folder,
         WriteExpected,
         false,
         "a mintamegoldás kimenetét minden NÉV.in mellé NÉV.out fájlba írja",
         {},
         nullptr,
         [](P &p, S v) { p.writeExpected = v; }},
    };
    return table;
}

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
    return expected ? WriteExpected : reference ? Grade : CheckSamples;
}

namespace {

// The zone every date without an offset is read in, taken before any date
// is read, wherever it stands among the options: --timezone's, else the one
// --due's offset gives.
std::string zoneBeforeDates(const std::vector<std::string> &args)
{
    std::string named, due;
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
    if (due.empty() || !readDateTime(due, &offset) || !offset) {
        const std::string own = machineZone();
        return "a gépé" + (own.empty() ? std::string() : " (" + own + ")");
    }
    useFixedOffset(*offset);
    const long long a = *offset < 0 ? -*offset : *offset;
    char said[48];
    std::snprintf(said, sizeof said, "%c%02lld:%02lld", *offset < 0 ? '-' : '+', a / 3600,
                  a % 3600 / 60);
    return said;
}

} // namespace

Parsed parse(Mode mode, const std::vector<std::string> &args)
{
    Parsed p;
    p.grade.jobs = cores();
    if (mode == Grade)
        p.grade.late.zone = zoneBeforeDates(args);
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size() && !p.help && !p.version; ++i) {
        const std::string &a = args[i];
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
            value = args[++i];
        }
        const std::vector<Choice> &c = found->choices;
        if (!c.empty() && std::none_of(c.begin(), c.end(),
                                       [&](const Choice &one) { return one.name == value; })) {
            std::string said = a + ": " + listed(c, false);
            said += " legyen, nem " + value;
            throw Misuse(said);
        }
        found->apply(p, value);
        if (found->replayed) {
            p.grade.replayOptions.push_back(a);
            if (found->shape != nullptr)
                p.grade.replayOptions.push_back(value);
        }
    }
    if (p.help || p.version)
        return p;
    for (const auto &[part, words] : p.checkerArguments) {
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
        std::istringstream in(words);
        for (std::string w; in >> w;)
            c->arguments.push_back(w);
        p.grade.replayOptions.push_back("--checker-args");
        p.grade.replayOptions.push_back(part == '\0' ? words : std::string(1, part) + "=" + words);
    }
    p.grade.limits.seconds = p.seconds;
    p.grade.limits.memoryBytes = static_cast<std::uint64_t>(p.megabytes * 1024 * 1024);
    p.grade.limits.outputBytes = outputCap;
    p.grade.limits.processes = processCap;
    const std::size_t given = p.grade.submissions.size();
    if (mode == TermGradebook) {
        if (given == 0)
            throw Misuse("--term: add meg a feladatok pontozásait (a --json kapcsoló írja őket)");
        if (p.csv.empty() && p.html.empty())
            throw Misuse("--term: add meg, hova írjam: --csv FÁJL, --html FÁJL");
        return p;
    }
    if (mode == CheckSamples && given != 1)
        throw Misuse(given == 0 ? "nincs megadva a program" : "egy programot adj meg, nem többet");
    if (mode == Grade && given == 0)
        throw Misuse("nincs megadva beadás");
    if (!p.grade.rosterFile.empty() && given != 1)
        throw Misuse("--roster: egy mappát vagy ZIP-et adj meg, a névsor fájljai abban vannak");
    if (mode == WriteExpected && (given != 0 || p.samplesGiven))
        throw Misuse("a --write-expected mellé csak a --reference kell");
    if (mode == VariantOf) {
        if (p.variants.rows.empty())
            throw Misuse("--variant-of: add meg a változatokat is (--variants)");
        if (p.variants.taskName.empty())
            throw Misuse("--variant-of: add meg a feladat nevét is (--task-name)");
        return p;
    }
    if (mode == WriteHandouts) {
        if (p.grade.reference.empty() || p.variants.rows.empty() || p.taskText.empty())
            throw Misuse("--handouts: add meg a mintamegoldást (--reference), a változatokat "
                         "(--variants) és a feladat szövegét (--task-text) is");
        if (!p.worksheet.empty() && given != 0)
            throw Misuse("--handouts: az osztályt vagy a --worksheet, vagy a letöltés adja, "
                         "nem mindkettő");
    }
    const bool anyVariant = !p.variants.assigned.empty() || !p.variants.everyone.empty();
    if (anyVariant && p.variants.rows.empty())
        throw Misuse("--assign, --variant: add meg a változatokat is (--variants)");
    for (const auto &[id, name] : p.variants.assigned)
        if (p.variants.named(name) == nullptr) {
            std::string said = "--assign: " + id;
            said += " változata (" + name;
            said += ") nincs a változatok között (" + p.variants.file + ")";
            throw Misuse(said);
        }
    if (!p.variants.everyone.empty() && p.variants.named(p.variants.everyone) == nullptr)
        throw Misuse("--variant: nincs ilyen változat: " + p.variants.everyone);
    if (!p.variants.rows.empty() && p.variants.taskName.empty())
        p.variants.taskName = fs::path(p.grade.reference).stem().string();
    if (mode != CheckSamples && p.grade.reference.empty())
        throw Misuse("hiányzik a --reference");
    if (mode == Grade && !p.worksheet.empty() && p.grade.points.empty())
        throw Misuse("--worksheet: add meg a pontokat is (--points A,B,C,D)");
    if (p.grade.protocol != Protocol::Testlib && p.grade.checkers.empty())
        throw Misuse("--checker-protocol: add meg az ellenőrzőt is (--checker)");
    LatePolicy &late = p.grade.late;
    // "+2d": two days past this task's own due time, so that one file holds a
    // student's accommodation for the whole term.
    if (!late.extensionsAfterDue.empty() && !late.dueGiven)
        throw Misuse("--extensions: a „+2d” alakú hosszabbítás a határidőhöz képest értendő: add "
                     "meg a határidőt is (--due)");
    for (const auto &[id, after] : late.extensionsAfterDue)
        late.extensions[id] = late.due + after;
    if (late.asked() && p.grade.points.empty())
        throw Misuse("--due, --extensions: a késés a pontszámból von le, add meg a pontokat is "
                     "(--points A,B,C,D)");
    if (!late.asked() &&
        (late.grace > 0 || late.perDay > 0 || late.most != 100 || !late.submitted.empty()))
        throw Misuse("--grace, --late-penalty, --late-max, --submitted: add meg a határidőt is "
                     "(--due vagy --extensions)");
    if ((!p.changes.empty() || p.neverLower) && p.previous.empty())
        throw Misuse("--changes, --never-lower: add meg a korábbi pontozást is (--previous)");
    if (p.neverLower && p.grade.points.empty())
        throw Misuse("--never-lower: add meg a pontokat is (--points A,B,C,D)");
    // The same students in another order, one more or one fewer, would be
    // dealt other variants: grading takes the list the handouts wrote.
    if (p.variants.balanced && mode != WriteHandouts)
        throw Misuse("--assign balanced: csak a kiosztáshoz (--handouts); a pontozáshoz add meg "
                     "a kiosztás listáját: --assign kiosztas.csv");
    if (!p.overrides.empty() && p.grade.points.empty())
        throw Misuse("--override: add meg a pontokat is (--points A,B,C,D)");
    if (p.grade.allOrNothing && p.grade.points.empty())
        throw Misuse("--all-or-nothing: add meg a pontokat is (--points A,B,C,D)");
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
        r += columns(r) + 2 <= indent ? std::string(indent - columns(r), ' ') : "  ";
        u += r + filled(help, columns(r), indent, width);
    };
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

std::string bashCompletion()
{
    std::string names, nothing, files, folders, commands, choices;
    // A case of the options in `pattern` (a|b|c), offering what `offer` lists.
    const auto arm = [](const std::string &pattern, const std::string &first,
                        const std::string &offer) -> std::string {
        if (pattern.empty())
            return "";
        std::string a = "    " + pattern + ")\n";
        if (!first.empty())
            a += "        " + first + "\n";
        if (!offer.empty())
            a += "        mapfile -t COMPREPLY < <(" + offer + " -- \"$cur\")\n";
        return a + "        return ;;\n";
    };
    const auto add = [](std::string &to, const std::string &name) {
        to += (to.empty() ? "" : "|") + name;
    };
    for (const Option &o : options()) {
        names += std::string(names.empty() ? "" : " ") + o.name;
        if (o.alias != nullptr)
            names += std::string(" ") + o.alias;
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
