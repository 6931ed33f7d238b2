// feladat-check: runs a program on inputs and compares what it writes to
// standard output with the expected output, as a grader does.
//
// Checking one program against samples (exit status 0 when every sample is
// AC, 1 when one is not):
//     feladat-check [--samples DIR] [--time-limit SEC] [--memory-limit MB] PROGRAM
// Grading submissions against a reference solution (exit status 0 when the
// grading ran, whatever the verdicts):
//     feladat-check --reference REF [options] [--] SUBMISSION...
//     feladat-check --reference REF --write-expected DIR
// Exit status 2: a usage error, or the check itself cannot run.

#include "cache.h"
#include "files.h"
#include "grade.h"
#include "judge.h"
#include "platform.h"
#include "report.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *const usage =
    "Használat:\n"
    "  feladat-check [--samples MAPPA] [--time-limit MP] [--memory-limit MB] PROGRAM\n"
    "  feladat-check --reference REF [kapcsolók] [--] MEGOLDÁS...\n"
    "  feladat-check --reference REF --write-expected MAPPA\n"
    "\n"
    "  --samples MAPPA       a minták mappája (NÉV.in és NÉV.out) vagy egy NÉV.in;\n"
    "                        alapértelmezés: samples (pontozáskor: nincs)\n"
    "  --time-limit MP       időkorlát futásonként, másodpercben; alapértelmezés: 2\n"
    "  --memory-limit MB     memóriakorlát folyamatonként, megabájtban (0: nincs);\n"
    "                        alapértelmezés: 256\n"
    "  --part R              csak az R részfeladat sorát ellenőrzi (a, b, c vagy d)\n"
    "  --compare SZABÁLY     mi számít AC-nek: exact, line_ends, trailing_blanks, lines\n"
    "                        vagy tokens; alapértelmezés: line_ends\n"
    "  -h, --help            ez a súgó\n"
    "  --version             a feladat-check változata\n"
    "pontozáskor:\n"
    "  --reference REF       a mintamegoldás: C++ forrás vagy futtatható program; egy\n"
    "                        második --reference egy másik mintamegoldás, amelynek\n"
    "                        minden bemeneten ugyanazt kell írnia\n"
    "  --checker [R=]FÁJL    a tanár ellenőrzője (C++ forrás vagy program) dönti el, jó-e\n"
    "                        a kimenet, ahol több jó válasz is van; R=-rel (például\n"
    "                        b=ell.cpp) csak az R részfeladat sorát, a többit a szabály\n"
    "  --checker-protocol P  az ellenőrző hívása: testlib (FÁJL BEMENET KIMENET VÁLASZ;\n"
    "                        0 jó, 1 rossz, 2 formai hiba; alapértelmezés) vagy icpc\n"
    "                        (FÁJL BEMENET VÁLASZ MAPPA < KIMENET; 42 jó, 43 rossz)\n"
    "  --random N            ennyi generált bemenet; alapértelmezés: 200\n"
    "  --seed S              az i. generált bemenet véletlenmagja (seed): S + i;\n"
    "                        alapértelmezés: a mintamegoldás fájljából számolt szám,\n"
    "                        így egy újabb pontozás ugyanazokat a bemeneteket kapja\n"
    "  --range TÓL:IG        a generált elemek tartománya; alapértelmezés: -1000:1000\n"
    "  --count TÓL:IG        a generált elemszámok tartománya; alapértelmezés: 1:100\n"
    "  --hostile             hibás és szélsőséges bemenetek is\n"
    "  --require-dialogue    a mintamegoldásétól eltérő párbeszéd (kérdések, címkék)\n"
    "                        legalább PE; alapértelmezés: csak a dialogue oszlop jelzi\n"
    "  --points A,B,C,D      a részfeladatok pontjai; a táblázatban pontszámoszlop is lesz\n"
    "  --all-or-nothing      egy részfeladat pontja csak akkor jár, ha minden bemeneten\n"
    "                        helyes (alapértelmezés: a helyes bemenetek arányában)\n"
    "  --csv FÁJL            az eredmények CSV-ben is\n"
    "  --csv-dialect FAJTA   plain (vessző, tizedespont; alapértelmezés) vagy excel-hu\n"
    "                        (pontosvessző, tizedesvessző, BOM: a magyar Excel így nyitja meg)\n"
    "  --json FÁJL           az eredmények JSON-ban is, bemenetenként\n"
    "  --junit FÁJL          az eredmények JUnit XML-ben is (GitLab, GitHub)\n"
    "  --worksheet FÁJL      a Moodle-feladat értékelőlapja (CSV): mellé írja NÉV.pontozva.csv\n"
    "                        néven, kitöltve a pontokkal, feltölthető értékelőlapként\n"
    "  --html FÁJL           az osztály eredménye egy weboldalon: tanulók és részfeladatok\n"
    "  --feedback MAPPA      tanulónként egy visszajelzés-fájl ebbe a mappába; Moodle-\n"
    "                        beadásoknál a letöltés mappáinak nevével, így a mappa\n"
    "                        tömörítve feltölthető visszajelzésként\n"
    "  --vpl                 egy megoldás értékelése Moodle VPL-nek (Grade :=>> sor);\n"
    "                        ahol ott nem működik homokozó, nélküle fut, és ezt megírja\n"
    "  --cxx FORDÍTÓ         a forrásokat ez fordítja (-std=c++11 -O2); alapértelmezés: c++\n"
    "  -j N                  ennyi futás egyszerre; alapértelmezés: ahány processzormagon\n"
    "                        futhat (amennyit a Slurm vagy a konténer ad neki)\n"
    "  --shard I/N           az osztálynak csak az I. részét pontozza az N közül, a beadások\n"
    "                        neve szerint osztva: minden gépen ugyanúgy\n"
    "  --merge MAPPA         egy részt pontozó gép gyorsítótár-mappája (FELADAT_CACHE): az\n"
    "                        eredményeit átveszi, és csak azt futtatja, ami nincs benne;\n"
    "                        többször is megadható\n"
    "  --merge-key FÁJL      a gépek közös titka: amit a pontozás a gyorsítótárba tesz, azt\n"
    "                        aláírja, és a --merge csak az így aláírt bejegyzéseket veszi át\n"
    "  --no-sandbox          homokozó (sandbox) nélkül, csak a korlátokkal (és gyorsítótár\n"
    "                        nélkül)\n"
    "  --no-cache            minden forrást újra fordít, és mindent újra futtat\n"
    "                        (alapértelmezés: a korábbi fordításokat és futásokat a\n"
    "                        felhasználó gyorsítótár-mappájából veszi, ha homokozóban fut)\n"
    "  --verdict-status      a kilépési kód a legrosszabb ítélet: AC 0, PE 10, WA 11,\n"
    "                        TLE 12, RE 13, CE 14, NS 15 (alapértelmezés: 0, ha a pontozás\n"
    "                        lefutott; JE, ha az ellenőrző nem döntött, mindig 2)\n"
    "  --write-expected MAPPA  a mintamegoldás kimenetét minden NÉV.in mellé NÉV.out\n"
    "                        fájlba írja\n"
    "  --                    a kapcsolók vége: ami utána jön, mind beadott megoldás\n";

#ifndef FELADAT_VERSION // built without CMake, which knows it
#define FELADAT_VERSION "(CMake nélkül fordítva)"
#endif
const char *const version = FELADAT_VERSION;

struct Misuse : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum Mode { CheckSamples = 1, Grade = 2, WriteExpected = 4 };

struct Parsed {
    check::GradeOptions grade;
    std::string samples;
    bool samplesGiven = false, seedGiven = false, verdictStatus = false, vpl = false;
    std::size_t part = check::task::partCount; // --part: only this one's line; partCount: all
    std::string csv, json, junit, html, feedback, worksheet, writeExpected;
    const check::CsvDialect *dialect = &check::csvDialects[0];
    double seconds = 2, megabytes = 256;
};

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

struct Option {
    const char *name;
    bool takesValue;
    int modes;
    bool replayed; // the replay command repeats it
    std::function<void(Parsed &, const std::string &)> apply;
};

const std::vector<Option> &options()
{
    using P = Parsed;
    using S = const std::string &;
    static const std::vector<Option> table = {
        {"--samples", true, CheckSamples | Grade, false,
         [](P &p, S v) { p.samples = v, p.samplesGiven = true; }},
        {"--time-limit", true, CheckSamples | Grade | WriteExpected, true,
         [](P &p, S v) {
             p.seconds = number("--time-limit", v, 3600);
             if (p.seconds <= 0)
                 throw Misuse("--time-limit: az időkorlát legyen nagyobb 0-nál");
         }},
        {"--memory-limit", true, CheckSamples | Grade | WriteExpected, true,
         [](P &p, S v) { p.megabytes = number("--memory-limit", v, 1 << 20); }},
        {"--part", true, CheckSamples, false,
         [](P &p, S v) {
             for (std::size_t k = 0; k < check::task::partCount; ++k)
                 if (v.size() == 1 && v[0] == check::task::parts[k])
                     p.part = k;
             if (p.part == check::task::partCount)
                 throw Misuse("--part: a, b, c vagy d legyen, nem " + v);
         }},
        {"--compare", true, CheckSamples | Grade, true,
         [](P &p, S v) {
             p.grade.acRule = check::ruleIndex(v);
             if (p.grade.acRule == check::ruleCount)
                 throw Misuse("--compare: nincs ilyen szabály: " + v);
         }},
        {"--reference", true, Grade | WriteExpected, false,
         [](P &p, S v) {
             // A second one is a second model solution, checked against the first.
             if (p.grade.reference.empty())
                 p.grade.reference = v;
             else if (p.grade.secondReference.empty())
                 p.grade.secondReference = v;
             else
                 throw Misuse("--reference: legfeljebb két mintamegoldás adható meg");
         }},
        {"--checker", true, Grade, false,
         [](P &p, S v) {
             check::Checker c;
             c.file = v;
             if (v.size() > 2 && v[1] == '=') {
                 c.part = v[0];
                 c.file = v.substr(2);
                 if (std::find(std::begin(check::task::parts), std::end(check::task::parts),
                               c.part) == std::end(check::task::parts))
                     throw Misuse("--checker: a részfeladat a, b, c vagy d legyen, nem " +
                                  v.substr(0, 1));
             }
             for (const check::Checker &was : p.grade.checkers)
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
        {"--checker-protocol", true, Grade, true,
         [](P &p, S v) {
             for (std::size_t i = 0; i < check::protocolCount; ++i)
                 if (v == check::protocols[i].name) {
                     p.grade.protocol = check::protocols[i].protocol;
                     return;
                 }
             throw Misuse("--checker-protocol: testlib vagy icpc legyen, nem " + v);
         }},
        {"--random", true, Grade, false,
         [](P &p, S v) {
             p.grade.random = whole("--random", v);
             if (p.grade.random < 0 || p.grade.random > 1000000)
                 throw Misuse("--random: 0 és 1000000 között legyen");
         }},
        {"--seed", true, Grade, false,
         [](P &p, S v) {
             char *end = nullptr;
             p.grade.seed = std::strtoull(v.c_str(), &end, 10);
             if (v.empty() || v[0] == '-' || *end != '\0')
                 throw Misuse("--seed: nemnegatív egész számot adj meg, ez nem az: " + v);
             p.seedGiven = true;
         }},
        {"--range", true, Grade, true,
         [](P &p, S v) { span("--range", v, p.grade.kind.domain.lo, p.grade.kind.domain.hi); }},
        {"--count", true, Grade, true,
         [](P &p, S v) {
             check::task::Domain &d = p.grade.kind.domain;
             span("--count", v, d.countLo, d.countHi);
             // The dialogue handles any count (none read at 0 or less, the first
             // hundred above); inputs stay of a size to look at.
             if (d.countLo < -1000 || d.countHi > 1000)
                 throw Misuse("--count: -1000 és 1000 között legyen");
         }},
        {"--hostile", false, Grade, true, [](P &p, S) { p.grade.kind.hostile = true; }},
        {"--verdict-status", false, Grade, false, [](P &p, S) { p.verdictStatus = true; }},
        {"--require-dialogue", false, Grade, true, [](P &p, S) { p.grade.requireDialogue = true; }},
        {"--points", true, Grade, false,
         [](P &p, S v) {
             std::istringstream in(v);
             for (std::string part; std::getline(in, part, ',');)
                 p.grade.points.push_back(number("--points", part, 1e6));
             if (p.grade.points.size() != check::task::partCount)
                 throw Misuse("--points: " + std::to_string(check::task::partCount) +
                              " szám kell, vesszővel elválasztva");
         }},
        {"--all-or-nothing", false, Grade, false, [](P &p, S) { p.grade.allOrNothing = true; }},
        {"--csv", true, Grade, false, [](P &p, S v) { p.csv = v; }},
        {"--csv-dialect", true, Grade, false,
         [](P &p, S v) {
             p.dialect = nullptr;
             for (std::size_t i = 0; i < check::csvDialectCount; ++i)
                 if (v == check::csvDialects[i].name)
                     p.dialect = &check::csvDialects[i];
             if (p.dialect == nullptr)
                 throw Misuse("--csv-dialect: plain vagy excel-hu legyen, nem " + v);
         }},
        {"--json", true, Grade, false, [](P &p, S v) { p.json = v; }},
        {"--junit", true, Grade, false, [](P &p, S v) { p.junit = v; }},
        {"--worksheet", true, Grade, false, [](P &p, S v) { p.worksheet = v; }},
        {"--html", true, Grade, false, [](P &p, S v) { p.html = v; }},
        {"--feedback", true, Grade, false, [](P &p, S v) { p.feedback = v; }},
        {"--vpl", false, Grade, false, [](P &p, S) { p.vpl = true; }},
        {"--cxx", true, Grade | WriteExpected, false, [](P &p, S v) { p.grade.cxx = v; }},
        {"-j", true, Grade, false,
         [](P &p, S v) {
             const long long j = whole("-j", v);
             if (j < 1 || j > 256)
                 throw Misuse("-j: 1 és 256 között legyen");
             p.grade.jobs = static_cast<unsigned>(j);
         }},
        {"--shard", true, Grade, false,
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
        {"--merge", true, Grade, false, [](P &p, S v) { p.grade.merged.push_back(v); }},
        {"--merge-key", true, Grade, false,
         [](P &p, S v) {
             p.grade.mergeKey = check::readFile(v);
             if (p.grade.mergeKey.empty())
                 throw Misuse("--merge-key: a kulcsfájl üres: " + v);
         }},
        {"--no-sandbox", false, Grade | WriteExpected, true,
         [](P &p, S) { p.grade.sandboxed = false; }},
        {"--no-cache", false, Grade | WriteExpected, false, [](P &p, S) { p.grade.cache = false; }},
        {"--write-expected", true, WriteExpected, false, [](P &p, S v) { p.writeExpected = v; }},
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
    return expected ? WriteExpected : reference ? Grade : CheckSamples;
}

Parsed parse(Mode mode, const std::vector<std::string> &args)
{
    Parsed p;
    p.grade.jobs = check::cores();
    p.grade.acRule = check::ruleIndex(check::defaultRule);
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            p.grade.submissions.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "-h" || a == "--help") {
            std::cout << usage;
            std::exit(0);
        }
        if (a == "--version") {
            std::cout << "feladat-check " << version << "\n";
            std::exit(0);
        }
        const Option *found = nullptr;
        for (const Option &o : options())
            if (a == o.name)
                found = &o;
        if (found == nullptr)
            throw Misuse("ismeretlen kapcsoló: " + a);
        if ((found->modes & mode) == 0)
            throw Misuse(a + (mode == CheckSamples ? ": ez a kapcsoló csak a --reference mellett "
                                                     "használható"
                                                   : ": itt nem használható"));
        std::string value;
        if (found->takesValue) {
            if (i + 1 >= args.size())
                throw Misuse(a + ": hiányzik az értéke");
            value = args[++i];
        }
        found->apply(p, value);
        if (found->replayed) {
            p.grade.replayOptions.push_back(a);
            if (found->takesValue)
                p.grade.replayOptions.push_back(value);
        }
    }
    p.grade.limits.seconds = p.seconds;
    p.grade.limits.memoryBytes = static_cast<std::uint64_t>(p.megabytes * 1024 * 1024);
    p.grade.limits.outputBytes = check::outputCap;
    p.grade.limits.processes = check::processCap;
    const std::size_t given = p.grade.submissions.size();
    if (mode == CheckSamples && given != 1)
        throw Misuse(given == 0 ? "nincs megadva a program" : "egy programot adj meg, nem többet");
    if (mode == Grade && given == 0)
        throw Misuse("nincs megadva beadás");
    if (mode == WriteExpected && (given != 0 || p.samplesGiven))
        throw Misuse("a --write-expected mellé csak a --reference kell");
    if (mode != CheckSamples && p.grade.reference.empty())
        throw Misuse("hiányzik a --reference");
    if (!p.worksheet.empty() && p.grade.points.empty())
        throw Misuse("--worksheet: add meg a pontokat is (--points A,B,C,D)");
    if (p.grade.protocol != check::Protocol::Testlib && p.grade.checkers.empty())
        throw Misuse("--checker-protocol: add meg az ellenőrzőt is (--checker)");
    if (p.grade.allOrNothing && p.grade.points.empty())
        throw Misuse("--all-or-nothing: add meg a pontokat is (--points A,B,C,D)");
    if (mode == Grade && p.samplesGiven)
        p.grade.samples = p.samples;
    if (mode == CheckSamples)
        p.grade.samples = p.samplesGiven ? p.samples : "samples";
    return p;
}

// A number from the environment (VPL's grade range), or the fallback.
double environmentNumber(const char *name, double fallback)
{
    const char *text = std::getenv(name);
    char *end = nullptr;
    const double v = text != nullptr ? std::strtod(text, &end) : 0;
    return text != nullptr && *text != '\0' && *end == '\0' ? v : fallback;
}

// The reference's bytes, or none where it cannot be read: grading says why.
std::string referenceBytes(const std::string &reference)
{
    try {
        return check::readFile(reference);
    } catch (const check::Failure &) {
        return "";
    }
}

std::filesystem::path filledWorksheet(const std::string &from)
{
    std::filesystem::path to = from;
    return to.replace_extension(".pontozva.csv");
}

// Every file and folder the grading will write, tried before it grades: a
// class graded for nothing is the teacher's half hour. The worksheet is read
// and understood now too.
void tryOutputs(const Parsed &p)
{
    std::vector<std::filesystem::path> files;
    for (const std::string *f : {&p.csv, &p.json, &p.junit, &p.html})
        if (!f->empty())
            files.emplace_back(*f);
    if (!p.worksheet.empty()) {
        check::fillWorksheet(check::readFile(p.worksheet), check::Grading());
        files.push_back(filledWorksheet(p.worksheet));
    }
    if (!p.feedback.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(p.feedback, ec);
        if (ec)
            throw check::Failure("nem hozható létre a visszajelzések mappája: " + p.feedback +
                                 ": " + ec.message());
        files.push_back(std::filesystem::path(p.feedback) / "visszajelzes.txt");
    }
    for (const std::filesystem::path &f : files) {
        const std::string why = check::whyNotWritable(f);
        if (!why.empty())
            throw check::Failure("nem írható: " + f.string() + ": " + why +
                                 " (még semmit sem pontoztam)");
    }
}

// The worksheet filled in beside it, and who was not matched.
void writeWorksheet(const std::string &from, const check::Grading &g)
{
    const check::Worksheet w = check::fillWorksheet(check::readFile(from), g);
    const std::filesystem::path to = filledWorksheet(from);
    check::writeWhole(to, w.text);
    std::cout << "\nértékelőlap: " << check::shown(to.string()) << " (" << w.filled
              << " tanuló pontszámával"
              << (w.feedbackColumn ? " és megjegyzésével" : "; megjegyzés-oszlop nincs benne")
              << ")\n";
    for (const std::string &n : w.notInClass)
        std::cout << "  az értékelőlapon van, a beadások között nincs: " << check::shown(n) << "\n";
    for (const std::string &n : w.notInWorksheet)
        std::cout << "  beadott, de az értékelőlapon nincs: " << check::shown(n) << "\n";
    for (const std::string &n : w.leftAsItWas)
        std::cout << "  nincs mit pontozni, a pontszámát nem írtam be: " << check::shown(n) << "\n";
}

int run(const std::vector<std::string> &args)
{
    const Mode mode = modeOf(args);
    Parsed p = parse(mode, args);
    check::GradeOptions &o = p.grade;
    if (mode == CheckSamples) {
        const check::SamplesCheck c =
            check::checkSamples(o.submissions[0], o.samples, o.limits, o.acRule, p.part);
        check::writeSamplesText(std::cout, c, o.limits, o.submissions[0]);
        return c.allRight() ? 0 : 1;
    }
    if (mode == WriteExpected) {
        o.cache = o.cache && o.sandboxed;
        std::vector<std::string> kept;
        const std::vector<std::string> written = check::writeExpected(o, p.writeExpected, kept);
        for (const std::string &f : written)
            std::cout << "írva: " << check::shown(f) << "\n";
        for (const std::string &f : kept)
            std::cout << "megvan, nem írtam felül: " << check::shown(f) << "\n";
        if (!written.empty())
            std::cout << "Olvasd el mindegyiket egyszer: a mintamegoldás kimenete, és ha a "
                         "mintamegoldás hibás, ezek is azok.\n";
        return 0;
    }
    // VPL's jail is the sandbox there: where bubblewrap cannot work inside
    // it, grading goes on without, and the student's report says so.
    std::string vplComment;
    if (p.vpl && o.submissions.size() != 1)
        throw Misuse("--vpl: egy megoldást adj meg");
    if (p.vpl && o.sandboxed && !check::sandboxProblem().empty()) {
        vplComment = "homokozó nélkül, a VPL saját börtönében fut: " + check::sandboxProblem();
        o.sandboxed = false;
    }
    // A run outside the sandbox could write into the cache, and so reach later gradings.
    o.cache = o.cache && o.sandboxed;
    if (o.sandboxed && !check::sandboxProblem().empty())
        throw check::Failure("homokozó nélkül nem pontozok: " + check::sandboxProblem() +
                             ". Ha szándékosan pontoznál nélküle (például egy erre szánt "
                             "virtuális gépen), add meg a --no-sandbox kapcsolót.");
    // Not given: one of the reference's own, so that grading again (after a
    // late submission, or after a stop) gives everyone the same inputs.
    if (!p.seedGiven)
        o.seed = check::hashOf(referenceBytes(o.reference)) % (std::uint64_t{1} << 32);
    tryOutputs(p);
    const check::Grading g = check::grade(o);
    if (p.vpl)
        std::cout << check::gradingVpl(g, environmentNumber("VPL_GRADEMIN", 0),
                                       environmentNumber("VPL_GRADEMAX", 10), vplComment);
    else
        check::writeGradingText(std::cout, g);
    if (!p.csv.empty())
        check::writeWhole(p.csv, check::gradingCsv(g, *p.dialect));
    if (!p.json.empty())
        check::writeWhole(p.json, check::gradingJson(g));
    if (!p.junit.empty())
        check::writeWhole(p.junit, check::gradingJunit(g));
    if (!p.worksheet.empty())
        writeWorksheet(p.worksheet, g);
    if (!p.html.empty())
        check::writeWhole(p.html, check::gradingHtml(g));
    if (!p.feedback.empty())
        for (const check::FeedbackFile &f : check::feedbackFiles(g)) {
            const std::filesystem::path path = std::filesystem::path(p.feedback) / f.path;
            std::filesystem::create_directories(path.parent_path());
            check::writeWhole(path, f.content);
        }
    // Every file is written for the class; the teacher's checker must be
    // mended before these grades stand.
    std::string undecided;
    for (const check::Graded &s : g.graded)
        if (s.verdict == check::Verdict::JE)
            undecided += "\n  " + check::shown(s.name) + ": " + s.checkerFailed.who +
                         " nem döntött " +
                         check::inputName(g.inputs[static_cast<std::size_t>(s.checkerFailedOn)]) +
                         ": " + check::shown(s.checkerFailed.reason);
    if (!undecided.empty()) {
        std::cerr << "feladat-check: az ellenőrző nem tudott dönteni ezeknél a beadásoknál "
                     "(JE); javítsd ki, és pontozd újra:"
                  << undecided << "\n";
        return 2;
    }
    if (!p.verdictStatus)
        return 0;
    check::Verdict worst = check::Verdict::AC;
    for (const check::Graded &s : g.graded)
        worst = std::max(worst, s.verdict);
    return check::exitStatus(worst);
}

} // namespace

int main(int argc, char **argv)
{
    const int inside = check::runInsideSandbox(argc, argv);
    if (inside >= 0)
        return inside;
    check::closeInherited();
    check::Session session;
    try {
        const int status = run(check::arguments(argc, argv));
        // The report, or VPL's grade line, is what the run was for: a full
        // disk or a closed pipe must not pass for a grading done.
        if (!std::cout.flush())
            throw check::Failure("nem tudtam a szabványos kimenetre írni: megtelt a lemez, vagy "
                                 "lezárták, ahová írtam");
        return status;
    } catch (const Misuse &e) {
        std::cerr << "feladat-check: " << check::shownLines(e.what()) << "\n" << usage;
    } catch (const std::exception &e) {
        std::cerr << "feladat-check: " << check::shownLines(e.what()) << "\n";
    }
    return 2;
}
