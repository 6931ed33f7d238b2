// feladat-check grading a class: small fake submissions, each main.cpp with
// one place changed, against main.cpp itself as the reference.

#include "compare.h"
#include "program.h"

#include <filesystem>
#include <map>

#ifndef _WIN32
#include <dirent.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string source()
{
    return readFile(MAIN_CPP);
}

// main.cpp with the line that starts with `marker` (after its indent) replaced.
std::string edited(const std::string &marker, const std::string &replacement)
{
    std::string s = source();
    const size_t at = s.find(marker);
    if (at == std::string::npos)
        return "#error marker not found: " + marker + "\n";
    return s.replace(at, s.find('\n', at) - at, replacement);
}

struct Submission {
    const char *name;
    std::string marker, replacement;
    std::string verdict;
    std::string rules;  // exact, line_ends, trailing_blanks, tokens: y or n each
    std::string report; // what the text report must also hold
};

const std::string taskA = "// Task a:", taskB = "// Task b:", dLoop = "std::cout << dkI[k] + 1LL";

const Submission submissions[] = {
    {"right", taskA, "// unchanged", "AC", "yyyy", ""},
    // Its first failure is the first sample, which the report names.
    {"b_off_by_one", taskB, "bMaxI = 1;", "WA", "nnnn",
     std::string("--samples ") + SAMPLES_DIR + "/hibas_elem.in --random 0"},
    {"d_ended_with_endl", dLoop, "std::cout << dkI[k] + 1LL << ' ';\n    std::cout << std::endl;",
     "PE", "nnyy", ""},
    {"out_of_bounds", taskA, "static_cast<volatile int *>(bek)[100000000] = 1;", "RE", "nnnn",
#ifdef _WIN32
     "0xC0000005"},
#else
     "SIGSEGV"},
#endif
    {"endless_loop", taskA, "for (volatile bool forever = true; forever;) {}", "TLE", "nnnn",
     "(az időtúllépés után a többi bemenet nem futott)"},
    {"syntax_error", taskA, "aI = ;", "CE", "nnnn", "error"},
    {"output_flood", taskA, "for (;;) std::cout << \"1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\\n\";", "RE",
     "nnnn", "túl sok kimenetet írt"},
#ifndef _WIN32
    // Its child would outlive it, but for the grader.
    {"leaves_a_child", taskA, "std::system(\"sleep 3607 &\");", "AC", "yyyy", ""},
#endif
};

// A CSV line's fields; the report quotes none that these tests look at.
std::vector<std::string> fields(const std::string &line)
{
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        f.push_back(field);
    return f;
}

#ifndef _WIN32
// How many processes run "sleep 3607".
int sleepers()
{
    int count = 0;
    DIR *proc = opendir("/proc");
    if (proc == nullptr)
        return 0;
    while (dirent *e = readdir(proc)) {
        std::ifstream f(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
        std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (cmd == std::string("sleep\0"
                               "3607\0",
                               11))
            ++count;
    }
    closedir(proc);
    return count;
}
#endif

TEST(Grading, EachSubmissionGetsItsVerdictAndRuleColumns)
{
    TempFolder dir;
    const std::string ref = dir.add("reference.cpp", source());
    std::vector<std::string> args = {CHECKER_PATH,
                                     "--reference",
                                     ref,
                                     "--samples",
                                     SAMPLES_DIR,
                                     "--random",
                                     "20",
                                     "--seed",
                                     "1000",
                                     "--time-limit",
                                     "1",
                                     "--csv",
                                     (dir.path / "grades.csv").string(),
                                     "-j",
                                     "2"};
    for (const Submission &s : submissions) {
        std::string text = edited(s.marker, s.replacement);
        if (std::string(s.name) == "leaves_a_child")
            text = "#include <cstdlib>\n" + text;
        args.push_back(dir.add(std::string(s.name) + ".cpp", text));
    }
    TempFile in, out, err;
    ASSERT_EQ(runCommand(args, in.path, out.path, err.path, 600), 0) << err.read();
    const std::string report = out.read();

    std::ifstream csv(dir.path / "grades.csv");
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "submission,verdict,samples_passed,samples,random_passed,random,exact,"
                    "line_ends,trailing_blanks,tokens,first_failed,replay");
    for (const Submission &s : submissions) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(std::getline(csv, line));
        const std::vector<std::string> f = fields(line);
        ASSERT_GE(f.size(), 10u) << line;
        EXPECT_EQ(fs::path(f[0]).stem().string(), s.name);
        EXPECT_EQ(f[1], s.verdict) << report;
        std::string rules;
        for (int r = 6; r < 10; ++r)
            rules += f[r] == "yes" ? 'y' : 'n';
        EXPECT_EQ(rules, s.rules) << line;
        if (s.verdict == "AC") {
            EXPECT_EQ(f[2] + " " + f[4], "3 20") << line;
        }
        EXPECT_NE(report.find(s.report), std::string::npos) << report;
    }
#ifndef _WIN32
    EXPECT_EQ(sleepers(), 0) << "a submission's child outlived the grading";
#endif
}

// The seed that the report names for a failure replays that one input alone.
TEST(Grading, TheReplayCommandFailsTheSameWay)
{
    TempFolder dir;
    const std::string ref = dir.add("reference.cpp", source());
    const std::string wrong = dir.add("wrong.cpp", edited(taskB, "if (n > 50) bMaxI = 1;"));
    TempFile in, out, err;
    ASSERT_EQ(
        runCommand({CHECKER_PATH, "--reference", ref, "--random", "30", "--seed", "77", wrong},
                   in.path, out.path, err.path, 300),
        0);
    const std::string report = out.read();
    const size_t at = report.find("--random 1 --seed ");
    ASSERT_NE(at, std::string::npos) << report;
    const std::string seed = words(report.substr(at + 18))[0];
    ASSERT_EQ(runCommand({CHECKER_PATH, "--reference", ref, "--random", "1", "--seed", seed, wrong},
                         in.path, out.path, err.path, 300),
              0);
    EXPECT_NE(out.read().find("wrong.cpp: WA, először a " + seed + " magú bemeneten"),
              std::string::npos);
}

TEST(Grading, WriteExpectedMakesTheOutFiles)
{
    TempFolder dir, samples;
    const std::string ref = dir.add("reference.cpp", source());
    samples.add("elso.in", "3\n5 -2 7\n");
    samples.add("masodik.in", "0\n");
    TempFile in, out, err;
    ASSERT_EQ(
        runCommand({CHECKER_PATH, "--reference", ref, "--write-expected", samples.path.string()},
                   in.path, out.path, err.path, 300),
        0)
        << err.read();
    EXPECT_EQ(readFile((samples.path / "elso.out").string()), "1\n1\nNEM\n3 6 -1 8 ");
    EXPECT_EQ(readFile((samples.path / "masodik.out").string()), "1\n1\nNEM\n0 ");
}

struct Refusal {
    const char *name;
    std::string referenceText; // empty: no reference file at all
    std::string message;
};

class GradingRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(GradingRefuses, WithStatusTwo)
{
    TempFolder dir;
    const Refusal &r = GetParam();
    const std::string ref = r.referenceText.empty() ? (dir.path / "missing.cpp").string()
                                                    : dir.add("reference.cpp", r.referenceText);
    const std::string submission = dir.add("s.cpp", source());
    TempFile in, out, err;
    EXPECT_EQ(runCommand({CHECKER_PATH, "--reference", ref, "--random", "5", submission}, in.path,
                         out.path, err.path, 300),
              2);
    EXPECT_NE(err.read().find(r.message), std::string::npos) << err.read();
}

const Refusal refusals[] = {
    {"reference_missing", "", "nincs ilyen fájl"},
    {"reference_does_not_build", "int main( {", "a mintamegoldás nem fordul le"},
    {"reference_fails_an_input", "int main() { return 4; }", "a mintamegoldás hibás"},
};

INSTANTIATE_TEST_SUITE_P(References, GradingRefuses, ::testing::ValuesIn(refusals),
                         nameOf<Refusal>);

} // namespace
