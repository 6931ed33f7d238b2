// feladat-check: runs a program on inputs and compares what it writes to
// standard output with the expected output, as a grader does.
//
// Checking one program against samples (exit status 0 when every sample is
// AC, 1 when one is not):
//     feladat-check [--samples DIR] [--time-limit SEC] [--memory-limit MB] PROGRAM
// Grading submissions against a reference solution (exit status 0 when the
// grading ran, whatever the verdicts):
//     feladat-check --reference REF [--samples DIR] [--random N] [--seed S]
//         [--range LO:HI] [--hostile] [--time-limit SEC] [--memory-limit MB]
//         [--csv FILE] [--cxx COMPILER] [-j N] SUBMISSION...
//     feladat-check --reference REF --write-expected DIR
// Exit status 2: a usage error, or the check itself cannot run.

#include "compare.h"
#include "files.h"
#include "grade.h"
#include "judge.h"
#include "parallel.h"
#include "process.h"

#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const char *const usage =
    "használat:\n"
    "  feladat-check [--samples MAPPA] [--time-limit MP] [--memory-limit MB] PROGRAM\n"
    "  feladat-check --reference REF [--samples MAPPA] [--random N] [--seed S]\n"
    "                [--range TOL:IG] [--hostile] [--time-limit MP] [--memory-limit MB]\n"
    "                [--csv FÁJL] [--cxx FORDÍTÓ] [-j N] BEADÁS...\n"
    "  feladat-check --reference REF --write-expected MAPPA\n"
    "\n"
    "  --samples MAPPA       a minták mappája (NÉV.in és NÉV.out), vagy egy NÉV.in;\n"
    "                        alapból: samples (pontozáskor: nincs)\n"
    "  --time-limit MP       időkorlát futásonként, másodpercben; alapból: 2\n"
    "  --memory-limit MB     memóriakorlát, megabájtban (0: nincs); alapból: 256\n"
    "  --reference REF       a mintamegoldás: C++ forrás vagy futtatható program\n"
    "  --random N            ennyi generált bemenet; alapból: 200\n"
    "  --seed S              az i. generált bemenet magja S + i; alapból: véletlen\n"
    "  --range TOL:IG        a generált elemek tartománya; alapból: -1000:1000\n"
    "  --hostile             hibás és szélsőséges bemenetek is\n"
    "  --csv FÁJL            az eredmények CSV-ben is\n"
    "  --cxx FORDÍTÓ         a forrásokat ez fordítja (-std=c++11 -O2); alapból: c++\n"
    "  -j N                  ennyi beadás egyszerre; alapból: a magok száma\n"
    "  --write-expected MAPPA  a mintamegoldás kimenete minden NÉV.in mellé NÉV.out-ba\n";

struct Misuse : std::runtime_error {
    using std::runtime_error::runtime_error;
};

double number(const std::string &option, const std::string &text, double most)
{
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= 0) || v > most)
        throw Misuse(option + ": nem szám, vagy nem 0 és " +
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

check::Options parse(int argc, char **argv, bool &seedGiven)
{
    check::Options o;
    o.jobs = check::cores();
    std::string samples = "samples";
    bool samplesGiven = false, gradingOnly = false;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                throw Misuse(a + ": hiányzik az értéke");
            return args[++i];
        };
        if (a == "--samples") {
            samples = value();
            samplesGiven = true;
        } else if (a == "--time-limit") {
            o.seconds = number(a, value(), 3600);
            if (o.seconds <= 0)
                throw Misuse(a + ": az időkorlát legyen nagyobb 0-nál");
        } else if (a == "--memory-limit") {
            o.megabytes = number(a, value(), 1 << 20);
        } else if (a == "--reference") {
            o.reference = value();
        } else if (a == "--random") {
            o.random = whole(a, value());
            if (o.random < 0 || o.random > 1000000)
                throw Misuse(a + ": 0 és 1000000 között legyen");
            gradingOnly = true;
        } else if (a == "--seed") {
            const std::string v = value();
            if (v.empty() || v[0] == '-')
                throw Misuse(a + ": nem nemnegatív egész: " + v);
            char *end = nullptr;
            o.seed = std::strtoull(v.c_str(), &end, 10);
            if (*end != '\0')
                throw Misuse(a + ": nem nemnegatív egész: " + v);
            seedGiven = gradingOnly = true;
        } else if (a == "--range") {
            o.range = value();
            const size_t colon = o.range.find(':', 1);
            if (colon == std::string::npos)
                throw Misuse(a + ": TOL:IG alakú legyen, például -1000:1000");
            o.kind.lo = whole(a, o.range.substr(0, colon));
            o.kind.hi = whole(a, o.range.substr(colon + 1));
            if (o.kind.lo > o.kind.hi || o.kind.lo < -2147483648LL || o.kind.hi > 2147483647LL)
                throw Misuse(a + ": TOL <= IG legyen, az int tartományán belül");
            gradingOnly = true;
        } else if (a == "--hostile") {
            o.kind.hostile = gradingOnly = true;
        } else if (a == "--csv") {
            o.csv = value();
            gradingOnly = true;
        } else if (a == "--cxx") {
            o.cxx = value();
            gradingOnly = true;
        } else if (a == "-j") {
            const long long j = whole(a, value());
            if (j < 1 || j > 256)
                throw Misuse(a + ": 1 és 256 között legyen");
            o.jobs = static_cast<unsigned>(j);
            gradingOnly = true;
        } else if (a == "--write-expected") {
            o.writeExpected = value();
        } else if (a == "-h" || a == "--help") {
            std::cout << usage;
            std::exit(0);
        } else if (a.size() > 1 && a[0] == '-') {
            throw Misuse("ismeretlen kapcsoló: " + a);
        } else {
            o.programs.push_back(a);
        }
    }
    if (o.reference.empty()) {
        if (gradingOnly || !o.writeExpected.empty())
            throw Misuse("ez a kapcsoló csak a --reference mellett használható");
        if (o.programs.size() != 1)
            throw Misuse(o.programs.empty() ? "nincs megadva a program"
                                            : "egy programot adj meg, nem többet");
        o.samples = samples;
    } else if (!o.writeExpected.empty()) {
        if (!o.programs.empty() || samplesGiven)
            throw Misuse("a --write-expected mellé csak a --reference kell");
    } else {
        if (o.programs.empty())
            throw Misuse("nincs megadva beadás");
        if (samplesGiven)
            o.samples = samples;
    }
    return o;
}

// The verdict word, padded so that the names after it line up.
std::string padded(check::Verdict v)
{
    std::string w = check::word(v);
    return w + std::string(5 - w.size(), ' ');
}

// Checks one program on the samples.
int checkSamples(const check::Options &opt)
{
    const std::vector<check::Sample> samples = check::findSamples(opt.samples);
    check::Scratch scratch;
    const std::string program = check::programPath(opt.programs[0]);

    int right = 0;
    bool anyDifference = false;
    for (const check::Sample &s : samples) {
        if (s.in.empty() || s.out.empty()) {
            const check::fs::path missing = check::fs::path(s.in.empty() ? s.out : s.in)
                                                .replace_extension(s.in.empty() ? ".in" : ".out");
            std::cout << "??   " << s.name << ": hiányzik " << missing.string()
                      << (s.in.empty() ? " (a bemenet)" : " (a várt kimenet)") << "\n";
            continue;
        }
        const std::string expected = check::readFile(s.out);
        const check::Ran ran = check::runOnce(program, s.in, scratch.path, opt.limits());
        if (ran.outcome.kind == check::Outcome::NotStarted)
            throw check::Failure("a program nem indítható: " + check::describe(ran.outcome));
        const check::Judged j = check::judge(ran, expected, opt.limits());
        std::cout << padded(j.verdict) << s.name;
        if (j.verdict == check::Verdict::AC) {
            ++right;
            std::ostringstream seconds;
            seconds.precision(2);
            seconds << std::fixed << ran.outcome.seconds;
            std::cout << " (" << seconds.str() << " s)\n";
            continue;
        }
        // The detail's first line beside the name, the rest under it.
        const size_t lineEnd = j.detail.find('\n');
        std::cout << ": " << j.detail.substr(0, lineEnd + 1);
        std::istringstream rest(j.detail.substr(lineEnd + 1));
        for (std::string line; std::getline(rest, line);)
            std::cout << "       " << line << "\n";
        anyDifference = anyDifference || j.detail.find("várt:") != std::string::npos;
    }
    if (anyDifference)
        std::cout << "(" << check::legend() << ")\n";
    std::cout << right << "/" << samples.size() << " minta helyes\n";
    return right == static_cast<int>(samples.size()) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    // The marks that show blanks and line ends are UTF-8, as is every message.
    SetConsoleOutputCP(CP_UTF8);
#endif
    try {
        bool seedGiven = false;
        check::Options opt = parse(argc, argv, seedGiven);
        if (!seedGiven)
            opt.seed = std::random_device{}();
        if (!opt.writeExpected.empty())
            return check::writeExpected(opt);
        if (!opt.reference.empty())
            return check::grade(opt);
        return checkSamples(opt);
    } catch (const Misuse &e) {
        std::cerr << "feladat-check: " << e.what() << "\n" << usage;
    } catch (const std::exception &e) {
        std::cerr << "feladat-check: " << e.what() << "\n";
    }
    return 2;
}
