// feladat-check against programs whose behaviour is known: the skeleton on
// samples that match it or differ from it by one byte, and a fixture that
// exits, crashes, loops or sleeps as its input tells it.

#include "program.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A samples folder of the test's own, removed afterwards.
struct SampleDir {
    fs::path path;
    SampleDir()
    {
        static int serial = 0;
        path = fs::path(::testing::TempDir()) /
               ("feladat_samples_" + std::to_string(std::random_device{}()) + "_" +
                std::to_string(serial++));
        fs::create_directories(path);
    }
    SampleDir(const SampleDir &) = delete;
    SampleDir &operator=(const SampleDir &) = delete;
    ~SampleDir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void add(const std::string &file, const std::string &content) const
    {
        std::ofstream f(path / file, std::ios::binary);
        f << content;
    }
};

struct Checked {
    int status;
    std::string out, err;
};

Checked checker(const std::vector<std::string> &args)
{
    std::vector<std::string> command = {CHECKER_PATH};
    command.insert(command.end(), args.begin(), args.end());
    TempFile in, out, err;
    Checked c;
    c.status = runCommand(command, in.path, out.path, err.path);
    c.out = out.read();
    c.err = err.read();
    return c;
}

const std::string workedIn = "3\n5 -2 7\n";

struct Row {
    const char *name;
    std::string program; // FELADAT_PATH or FIXTURE_PATH
    std::string in, out;
    std::vector<std::string> options;
    int status;
    std::string report; // what the checker's standard output must hold
};

class CheckerVerdict : public ::testing::TestWithParam<Row> {};

TEST_P(CheckerVerdict, OnOneSample)
{
    const Row &r = GetParam();
    SampleDir dir;
    dir.add("minta.in", r.in);
    dir.add("minta.out", r.out);
    std::vector<std::string> args = {"--samples", dir.path.string()};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.push_back(r.program);
    const Checked c = checker(args);
    EXPECT_EQ(c.status, r.status) << c.out << c.err;
    EXPECT_NE(c.out.find(r.report), std::string::npos) << c.out;
}

const std::string dot = "\xc2\xb7", lineEnd = "\xe2\x86\xb5", noLineEnd = "[nincs sorvég]";

const Row rows[] = {
    {"right", FELADAT_PATH, workedIn, "1\n1\nNEM\n3 6 -1 8 ", {}, 0, "AC   minta"},
    {"crlf_line_ends_count_as_lf",
     FELADAT_PATH,
     workedIn,
     "1\r\n1\r\nNEM\r\n3 6 -1 8 ",
     {},
     0,
     "AC   minta"},
    {"trailing_blank_missing",
     FELADAT_PATH,
     workedIn,
     "1\n1\nNEM\n3 6 -1 8",
     {},
     1,
     "WA   minta: első eltérés: 4. sor\n"
     "       várt:   3" +
         dot + "6" + dot + "-1" + dot + "8" + noLineEnd +
         "\n"
         "       kapott: 3" +
         dot + "6" + dot + "-1" + dot + "8" + dot + noLineEnd + "\n"},
    {"final_line_end_extra",
     FELADAT_PATH,
     workedIn,
     "1\n1\nNEM\n3 6 -1 8 \n",
     {},
     1,
     "       várt:   3" + dot + "6" + dot + "-1" + dot + "8" + dot + lineEnd + "\n"},
    {"one_number_differs",
     FELADAT_PATH,
     workedIn,
     "1\n2\nNEM\n3 6 -1 8 ",
     {},
     1,
     "WA   minta: első eltérés: 2. sor\n"
     "       várt:   2" +
         lineEnd +
         "\n"
         "       kapott: 1" +
         lineEnd + "\n"},
    {"output_runs_on",
     FELADAT_PATH,
     workedIn,
     "1\n1\n",
     {},
     1,
     "       várt:   [nincs ilyen sor]\n       kapott: NEM" + lineEnd + "\n"},
    {"exit_status", FIXTURE_PATH, "exit 3", "partial", {}, 1, "RE   minta: kilépési kód 3"},
#ifdef _WIN32
    {"crash", FIXTURE_PATH, "crash", "", {}, 1, "RE   minta: leállt: kivétel 0xC0000005"},
#else
    {"crash", FIXTURE_PATH, "crash", "", {}, 1, "RE   minta: leállította a SIGSEGV jelzés"},
#endif
    {"endless_loop", FIXTURE_PATH, "loop", "", {"--time-limit", "0.3"}, 1, "TLE  minta"},
    {"endless_sleep", FIXTURE_PATH, "sleep", "", {"--time-limit", "0.3"}, 1, "TLE  minta"},
    {"output_flood", FIXTURE_PATH, "flood", "", {}, 1, "RE   minta: túl sok kimenetet írt"},
};

INSTANTIATE_TEST_SUITE_P(Samples, CheckerVerdict, ::testing::ValuesIn(rows), nameOf<Row>);

TEST(Checker, SkeletonPassesItsOwnSamples)
{
    const Checked c = checker({"--samples", SAMPLES_DIR, FELADAT_PATH});
    EXPECT_EQ(c.status, 0) << c.out << c.err;
    EXPECT_NE(c.out.find("AC   pelda"), std::string::npos) << c.out;
}

TEST(Checker, ReportsEverySampleAndCountsTheRightOnes)
{
    SampleDir dir;
    dir.add("a.in", workedIn);
    dir.add("a.out", "1\n1\nNEM\n3 6 -1 8 ");
    dir.add("b.in", workedIn);
    dir.add("b.out", "wrong");
    dir.add("c.in", workedIn); // no c.out
    dir.add("d.out", "1\n");   // no d.in
    const Checked c = checker({"--samples", dir.path.string(), FELADAT_PATH});
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.out.find("AC   a"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("WA   b"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("c: hiányzik"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("c.out (a várt kimenet)"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("d.in (a bemenet)"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("1/4 minta helyes"), std::string::npos) << c.out;
}

struct Misuse {
    const char *name;
    std::vector<std::string> args;
    std::string message;
};

class CheckerMisuse : public ::testing::TestWithParam<Misuse> {};

TEST_P(CheckerMisuse, SaysWhyAndExitsTwo)
{
    const Checked c = checker(GetParam().args);
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.err.find(GetParam().message), std::string::npos) << c.err;
}

const Misuse misuses[] = {
    {"unknown_option", {"--bogus", FELADAT_PATH}, "ismeretlen kapcsoló: --bogus"},
    {"no_program", {"--samples", SAMPLES_DIR}, "nincs megadva a program"},
    {"bad_time_limit", {"--time-limit", "soon", FELADAT_PATH}, "nem szám: soon"},
    {"missing_folder", {"--samples", "no/such/folder", FELADAT_PATH}, "nincs ilyen mintamappa"},
    {"program_missing", {"--samples", SAMPLES_DIR, "no/such/program"}, "nem indítható"},
};

INSTANTIATE_TEST_SUITE_P(Arguments, CheckerMisuse, ::testing::ValuesIn(misuses), nameOf<Misuse>);

TEST(Checker, EmptyFolderIsNoSuccess)
{
    SampleDir dir;
    const Checked c = checker({"--samples", dir.path.string(), FELADAT_PATH});
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.err.find("nincs minta"), std::string::npos) << c.err;
}

} // namespace
