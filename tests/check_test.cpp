// feladat-check against programs whose behaviour is known: the skeleton on
// samples that match it or differ from it by one byte, and a fixture that
// exits, crashes, loops or sleeps as its input tells it.
//
// FELADAT_CHECK names another checker to run (its words split on blanks, as
// for FELADAT), FELADAT_CHECK_PROGRAM and FELADAT_CHECK_FIXTURE the skeleton
// and the fixture that it checks: a Windows build under Wine, say.

#include "compare.h"
#include "program.h"

#include <filesystem>
#include <thread>

#ifndef _WIN32
#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;

struct Checked {
    int status;
    std::string out, err;
};

std::string fromEnvironment(const char *name, const std::string &fallback)
{
    const char *v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : fallback;
}

const std::string skeleton = fromEnvironment("FELADAT_CHECK_PROGRAM", FELADAT_PATH);
const std::string fixture = fromEnvironment("FELADAT_CHECK_FIXTURE", FIXTURE_PATH);

Checked checker(const std::vector<std::string> &args)
{
    std::vector<std::string> command = words(fromEnvironment("FELADAT_CHECK", CHECKER_PATH));
    command.push_back("--memory-limit"); // none where the sanitizers need the address space
    command.push_back(MEMORY_LIMIT_MB);
    command.insert(command.end(), args.begin(), args.end());
    TempFile in, out, err;
    Checked c;
    c.status = runCommand(command, in.path, out.path, err.path);
    c.out = check::unixLineEnds(out.read()); // a Windows build writes CR LF
    c.err = check::unixLineEnds(err.read());
    return c;
}

const std::string workedIn = "3\n5 -2 7\n";

struct Row {
    const char *name;
    bool onFixture; // else on the skeleton
    std::string in, out;
    std::vector<std::string> options;
    int status;
    std::string report; // what the checker's standard output must hold
};

class CheckerVerdict : public ::testing::TestWithParam<Row> {};

TEST_P(CheckerVerdict, OnOneSample)
{
    const Row &r = GetParam();
    TempFolder dir;
    dir.add("minta.in", r.in);
    dir.add("minta.out", r.out);
    std::vector<std::string> args = {"--samples", dir.path.string()};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.push_back(r.onFixture ? fixture : skeleton);
    const Checked c = checker(args);
    EXPECT_EQ(c.status, r.status) << c.out << c.err;
    EXPECT_NE(c.out.find(r.report), std::string::npos) << c.out;
}

// clang-format off
const Row rows[] = {
    {"right", false, workedIn, "1\n1\nNEM\n3 6 -1 8 ", {}, 0, "AC   minta"},
    {"crlf_line_ends_count_as_lf", false, workedIn, "1\r\n1\r\nNEM\r\n3 6 -1 8 ", {}, 0,
     "AC   minta"},
    {"trailing_blank_missing", false, workedIn, "1\n1\nNEM\n3 6 -1 8", {}, 1,
     "PE   minta: első eltérés: 4. sor\n"
     "       várt:   3·6·-1·8[nincs sorvég]\n"
     "       kapott: 3·6·-1·8·[nincs sorvég]\n"},
    {"final_line_end_extra", false, workedIn, "1\n1\nNEM\n3 6 -1 8 \n", {}, 1,
     "PE   minta: első eltérés: 4. sor\n"
     "       várt:   3·6·-1·8·↵\n"
     "       kapott: 3·6·-1·8·[nincs sorvég]\n"},
    {"one_number_differs", false, workedIn, "1\n2\nNEM\n3 6 -1 8 ", {}, 1,
     "WA   minta: első eltérés: 2. sor\n"
     "       várt:   2↵\n"
     "       kapott: 1↵\n"},
    {"output_runs_on", false, workedIn, "1\n1\n", {}, 1,
     "WA   minta: első eltérés: 3. sor\n"
     "       várt:   [nincs ilyen sor]\n"
     "       kapott: NEM↵\n"},
    {"exit_status", true, "exit 3", "partial", {}, 1, "RE   minta: kilépési kód 3"},
    {"crash", true, "crash", "", {}, 1,
     windowsBuild() ? "RE   minta: leállt: kivétel 0xC0000005"
                    : "RE   minta: leállította a SIGSEGV jelzés"},
    {"endless_loop", true, "loop", "", {"--time-limit", "0.3"}, 1, "TLE  minta"},
    {"endless_sleep", true, "sleep", "", {"--time-limit", "0.3"}, 1, "TLE  minta"},
    {"output_flood", true, "flood", "", {}, 1, "RE   minta: túl sok kimenetet írt"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Samples, CheckerVerdict, ::testing::ValuesIn(rows), nameOf<Row>);

TEST(Checker, SkeletonPassesItsOwnSamples)
{
    const Checked c = checker({"--samples", SAMPLES_DIR, skeleton});
    EXPECT_EQ(c.status, 0) << c.out << c.err;
    EXPECT_NE(c.out.find("AC   pelda"), std::string::npos) << c.out;
}

TEST(Checker, ReportsEverySampleAndCountsTheRightOnes)
{
    TempFolder dir;
    dir.add("a.in", workedIn);
    dir.add("a.out", "1\n1\nNEM\n3 6 -1 8 ");
    dir.add("b.in", workedIn);
    dir.add("b.out", "wrong");
    dir.add("c.in", workedIn); // no c.out
    dir.add("d.out", "1\n");   // no d.in
    const Checked c = checker({"--samples", dir.path.string(), skeleton});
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
    {"unknown_option", {"--bogus", skeleton}, "ismeretlen kapcsoló: --bogus"},
    {"no_program", {"--samples", SAMPLES_DIR}, "nincs megadva a program"},
    {"bad_time_limit", {"--time-limit", "soon", skeleton}, "--time-limit: nem szám"},
    {"missing_folder", {"--samples", "no/such/folder", skeleton}, "nincs ilyen mintamappa"},
    {"program_missing", {"--samples", SAMPLES_DIR, "no/such/program"}, "nem indítható"},
};

INSTANTIATE_TEST_SUITE_P(Arguments, CheckerMisuse, ::testing::ValuesIn(misuses), nameOf<Misuse>);

TEST(Checker, EmptyFolderIsNoSuccess)
{
    TempFolder dir;
    const Checked c = checker({"--samples", dir.path.string(), skeleton});
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.err.find("nincs minta"), std::string::npos) << c.err;
}

#ifndef _WIN32

// True once the process is gone or a zombie that its new parent has yet to reap.
bool gone(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return kill(static_cast<pid_t>(pid), 0) != 0;
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && line.compare(close, 3, ") Z") == 0;
}

TEST(Process, NothingThatTheProgramStartedIsLeftRunning)
{
    TempFile in("spawn"), out;
    check::Run r;
    r.command = {FIXTURE_PATH};
    r.input = in.path;
    r.output = out.path;
    r.limits.seconds = 10;
    const check::Outcome o = check::run(r);
    EXPECT_EQ(o.kind, check::Outcome::Exited) << check::describe(o);
    const long pid = std::atol(out.read().c_str());
    ASSERT_GT(pid, 0);
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = gone(pid);
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended)
        kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_TRUE(ended) << "process " << pid << " outlived the run";
}

#endif

} // namespace
