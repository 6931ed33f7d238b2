// feladat-check: runs a program on sample inputs and compares what it writes
// to standard output with the expected output, as a grader does.
//
//     feladat-check [--samples DIR] [--time-limit SEC] [--memory-limit MB] PROGRAM
//
// DIR holds NAME.in (standard input) and NAME.out (the exact expected standard
// output) for each sample; it may also name one NAME.in. Standard error is
// discarded. Exit status: 0 when every sample is AC, 1 when one is not, 2 when
// the check itself cannot run.

#include "compare.h"
#include "process.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

const char *const usage =
    "használat: feladat-check [--samples MAPPA] [--time-limit MP] [--memory-limit MB] PROGRAM\n"
    "  --samples MAPPA     a minták mappája (NÉV.in és NÉV.out), vagy egy NÉV.in;\n"
    "                      alapból: samples\n"
    "  --time-limit MP     időkorlát mintánként, másodpercben; alapból: 2\n"
    "  --memory-limit MB   memóriakorlát, megabájtban (0: nincs); alapból: 256\n";

// What a program may write before it is stopped: far more than any right
// answer, far less than a runaway loop would fill a disk with.
const std::uint64_t outputCap = 16u << 20;

struct Options {
    std::string samples = "samples";
    double seconds = 2;
    double megabytes = 256;
    std::string program;
};

// A usage error: the message, then how the command is used.
[[noreturn]] void misuse(const std::string &message)
{
    std::cerr << "feladat-check: " << message << "\n" << usage;
    std::exit(2);
}

// The check cannot run: the message alone.
[[noreturn]] void fail(const std::string &message)
{
    std::cerr << "feladat-check: " << message << "\n";
    std::exit(2);
}

double number(const std::string &option, const std::string &text)
{
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= 0) || v > 1e6)
        misuse(option + ": nem szám: " + text);
    return v;
}

Options parse(int argc, char **argv)
{
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                misuse(a + ": hiányzik az értéke");
            return args[++i];
        };
        if (a == "--samples") {
            o.samples = value();
        } else if (a == "--time-limit") {
            o.seconds = number(a, value());
            if (o.seconds <= 0)
                misuse(a + ": az időkorlát legyen nagyobb 0-nál");
        } else if (a == "--memory-limit") {
            o.megabytes = number(a, value());
        } else if (a == "-h" || a == "--help") {
            std::cout << usage;
            std::exit(0);
        } else if (a.size() > 1 && a[0] == '-') {
            misuse("ismeretlen kapcsoló: " + a);
        } else if (o.program.empty()) {
            o.program = a;
        } else {
            misuse("egy programot adj meg, nem többet: " + a);
        }
    }
    if (o.program.empty())
        misuse("nincs megadva a program");
    return o;
}

std::string readFile(const fs::path &path, bool &ok)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    ok = static_cast<bool>(f);
    return s.str();
}

struct Sample {
    std::string name;
    fs::path in, out; // empty where the file is missing
};

// The samples of a folder, by name; or the one sample that a NAME.in names.
std::vector<Sample> findSamples(const std::string &where)
{
    std::error_code ec;
    const fs::path p(where);
    if (p.extension() == ".in" && !fs::is_directory(p, ec)) {
        Sample s{p.stem().string(), p, p};
        s.out.replace_extension(".out");
        if (!fs::exists(s.in, ec))
            s.in.clear();
        if (!fs::exists(s.out, ec))
            s.out.clear();
        return {s};
    }
    if (!fs::is_directory(p, ec))
        fail("nincs ilyen mintamappa: " + where);
    std::map<std::string, Sample> byName;
    fs::directory_iterator it(p, ec), end;
    if (ec)
        fail("a mintamappa nem olvasható: " + where + " (" + ec.message() + ")");
    for (; it != end; it.increment(ec)) {
        if (ec)
            fail("a mintamappa nem olvasható: " + where + " (" + ec.message() + ")");
        const fs::path f = it->path();
        if (!it->is_regular_file(ec))
            continue;
        Sample &s = byName[f.stem().string()];
        s.name = f.stem().string();
        if (f.extension() == ".in")
            s.in = f;
        else if (f.extension() == ".out")
            s.out = f;
    }
    std::vector<Sample> samples;
    for (auto &entry : byName)
        if (!entry.second.in.empty() || !entry.second.out.empty())
            samples.push_back(entry.second);
    if (samples.empty())
        fail("nincs minta (NÉV.in és NÉV.out) a mappában: " + where);
    return samples;
}

// A folder of this run's own, removed with everything in it at the end.
struct Scratch {
    fs::path path;
    Scratch()
    {
        std::random_device seed;
        std::error_code ec;
        for (int tries = 0; tries < 100; ++tries) {
            path = fs::temp_directory_path(ec) / ("feladat-check-" + std::to_string(seed()));
            if (fs::create_directory(path, ec))
                return;
        }
        fail("nem hozható létre munkamappa: " + path.string());
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The program as the child will find it from its own working folder.
std::string programPath(const std::string &program)
{
    std::error_code ec;
    fs::path p(program);
    if (p.has_parent_path() || fs::exists(p, ec))
        return fs::absolute(p, ec).string();
    return program; // looked up on the PATH
}

} // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    // The marks that show blanks and line ends are UTF-8, as is every message.
    SetConsoleOutputCP(CP_UTF8);
#endif
    const Options opt = parse(argc, argv);
    const std::vector<Sample> samples = findSamples(opt.samples);
    Scratch scratch;
    const fs::path output = scratch.path / "output.txt";
    const fs::path work = scratch.path / "work";
    std::error_code ec;

    check::Limits limits;
    limits.seconds = opt.seconds;
    limits.memoryBytes = static_cast<std::uint64_t>(opt.megabytes * 1024 * 1024);
    limits.outputBytes = outputCap;

    int right = 0;
    bool anyDifference = false;
    for (const Sample &s : samples) {
        if (s.in.empty() || s.out.empty()) {
            const fs::path missing =
                fs::path(opt.samples) / (s.name + (s.in.empty() ? ".in" : ".out"));
            std::cout << "??   " << s.name << ": hiányzik " << missing.string()
                      << (s.in.empty() ? " (a bemenet)" : " (a várt kimenet)") << "\n";
            continue;
        }
        bool readable = false;
        const std::string expected = readFile(s.out, readable);
        if (!readable) {
            std::cout << "??   " << s.name << ": nem olvasható: " << s.out.string() << "\n";
            continue;
        }

        fs::remove_all(work, ec);
        fs::create_directory(work, ec);
        check::Run r;
        r.command = {programPath(opt.program)};
        r.input = fs::absolute(s.in, ec).string();
        r.output = output.string();
        r.folder = work.string();
        r.limits = limits;
        const check::Outcome o = check::run(r);
        if (o.kind == check::Outcome::NotStarted) {
            std::cerr << "feladat-check: a program nem indítható: " << check::describe(o) << "\n";
            return 2;
        }

        std::ostringstream seconds;
        seconds.precision(2);
        seconds << std::fixed << o.seconds;
        if (o.kind == check::Outcome::TimedOut) {
            std::cout << "TLE  " << s.name << ": túllépte az időkorlátot (" << opt.seconds
                      << " s)\n";
        } else if (o.kind != check::Outcome::Exited || o.code != 0) {
            std::cout << "RE   " << s.name << ": " << check::describe(o) << "\n";
        } else {
            bool ok = false;
            const std::string actual = readFile(output, ok);
            const check::Difference d = check::firstDifference(expected, actual);
            if (d.line == 0) {
                ++right;
                std::cout << "AC   " << s.name << " (" << seconds.str() << " s)\n";
            } else {
                std::cout << "WA   " << s.name << ": első eltérés: " << d.line << ". sor\n"
                          << "       várt:   " << d.expected << "\n"
                          << "       kapott: " << d.actual << "\n";
                anyDifference = true;
            }
        }
    }
    if (anyDifference)
        std::cout << "(" << check::legend() << ")\n";
    std::cout << right << "/" << samples.size() << " minta helyes\n";
    return right == static_cast<int>(samples.size()) ? 0 : 1;
}
