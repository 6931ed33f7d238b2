// What --similarity costs a class on one core: the hand-ins of
// tests/fixtures/similarity/class, each given a tail of statements of its
// own (drawn from its number) so that no two are alike, COUNT of them,
// compared ROUNDS times; the median is printed.
#include "similarity.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as stored, line ends included; a file that cannot be opened reads as
// an empty string.
std::string readFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A function of a dozen statements whose operators and shapes vary.
std::string tail(unsigned seed)
{
    static const char *const ops[] = {"+",  "-",  "*",  "/",  "%",  "<", ">",
                                      "<=", ">=", "==", "!=", "&&", "||"};
    // Seeded with the hand-in's number alone, so a later run of the same build draws the same tail
    // again.
    std::mt19937 pick(seed);
    const auto op = [&] { return std::string(ops[pick() % (sizeof ops / sizeof *ops)]); };
    // The leading line break keeps the function off the file's last line, which may lack one; seed
    // 7 names it sajat7.
    std::string t = "\nint sajat" + std::to_string(seed) + "(int a, int b, int c)\n{\n";
    // Each round draws a shape first, then the operators (and, in the first shape, a digit from 0
    // to 8) from the same generator.
    for (int i = 0; i < 12; ++i)
        switch (pick() % 3) {
        case 0:
            t += "    a = b " + op() + " c " + op() + " " + std::to_string(pick() % 9) + ";\n";
            break;
        case 1:
            t += "    if (a " + op() + " b) c = c " + op() + " a;\n";
            break;
        default:
            t += "    while (a " + op() + " b && c " + op() + " 3) a = a " + op() + " 1;\n";
        }
    return t + "    return a " + op() + " b;\n}\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: similarity FIXTURES COUNT ROUNDS\n");
        return 2;
    }
    const fs::path fixtures = argv[1];
    const int count = std::atoi(argv[2]), rounds = std::atoi(argv[3]);
    std::vector<fs::path> files;
    for (const fs::directory_entry &e : fs::directory_iterator(fixtures / "class"))
        files.push_back(e.path());
    // Directory order is unspecified; sorting ties each number to the same file in every run.
    std::sort(files.begin(), files.end());
    std::vector<check::HandIn> handIns;
    // Files are reused in turn: with 10 of them, hand-ins 3 and 13 share file 3 and differ by
    // their tails.
    for (int i = 0; i < count; ++i)
        handIns.push_back({"beadas" + std::to_string(i),
                           readFile(files[static_cast<std::size_t>(i) % files.size()]) +
                               tail(static_cast<unsigned>(i)),
                           ""});
    const std::vector<std::string> templates = {readFile(fixtures / "skeleton.cpp"),
                                                readFile(fixtures / "reference.cpp")};
    std::vector<double> ms;
    check::Similarity s;
    for (int r = 0; r < rounds; ++r) {
        // Only the comparison is timed, as all reading and building is done by now; s keeps the
        // last round's result for its pair count.
        const auto start = std::chrono::steady_clock::now();
        s = check::compareHandIns(handIns, templates);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    // Sorted, the ends are the fastest and slowest rounds; an even count takes the upper middle,
    // ms[2] of 4.
    std::sort(ms.begin(), ms.end());
    std::printf("%d hand-ins, %zu pairs: %.0f ms (median of %d; %.0f to %.0f)\n", count, s.pairs,
                ms[ms.size() / 2], rounds, ms.front(), ms.back());
    return 0;
}
