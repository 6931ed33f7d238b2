// feladat-check against programs whose behaviour is known: a filled-in task
// on samples that match it or differ from it by one byte, and a fixture that
// exits, crashes, loops or sleeps as its input tells it.
//
// FELADAT_CHECK names another checker to run (its words split on blanks, as
// for FELADAT), FELADAT_CHECK_SOLUTION and FELADAT_CHECK_BEHAVIOUR the
// programs that it checks: a Windows build under Wine, say.

#include "compare.h"
#include "platform.h"
#include "program.h"
#include "verdict.h"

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

const std::string solution = fromEnvironment("FELADAT_CHECK_SOLUTION", SOLUTION_PATH);
const std::string behaviour = fromEnvironment("FELADAT_CHECK_BEHAVIOUR", BEHAVIOUR_PATH);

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

// The solution's answer to it: no element above 10, the largest is the third,
// one is negative, and the second is the one even.
const std::string workedIn = "3\n5 -2 7\n", workedOut = "0\n3\nIGEN\n1 2 ";

struct Row {
    const char *name;
    bool onBehaviour; // else on the solution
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
    args.push_back(r.onBehaviour ? behaviour : solution);
    const Checked c = checker(args);
    EXPECT_EQ(c.status, r.status) << c.out << c.err;
    EXPECT_NE(c.out.find(r.report), std::string::npos) << c.out;
}

// clang-format off
const Row rows[] = {
    {"right", false, workedIn, workedOut, {}, 0, "AC   minta"},
    {"crlf_line_ends_count_as_lf", false, workedIn, "0\r\n3\r\nIGEN\r\n1 2 ", {}, 0,
     "AC   minta"},
    {"trailing_blank_missing", false, workedIn, "0\n3\nIGEN\n1 2", {}, 1,
     "PE   minta: első eltérés: a d) részfeladatnál (4. sor)\n"
     "       várt:   1·2[nincs sortörés]\n"
     "       kapott: 1·2·[nincs sortörés]\n"},
    // An editor's line break at the end of the .out: the hint says so.
    {"final_line_break_only_expected", false, workedIn, "0\n3\nIGEN\n1 2 \n", {}, 1,
     "PE   minta: első eltérés: a d) részfeladatnál (4. sor)\n"
     "       várt:   1·2·↵\n"
     "       kapott: 1·2·[nincs sortörés]\n"
     "       lehet, hogy a minta.out a hibás"},
    {"one_number_differs", false, workedIn, "0\n2\nIGEN\n1 2 ", {}, 1,
     "WA   minta: első eltérés: a b) részfeladatnál (2. sor)\n"
     "       várt:   2↵\n"
     "       kapott: 3↵\n"
     "       a részfeladatok ezen a mintán: a) helyes, b) hibás, c) helyes, d) helyes\n"},
    {"output_runs_on", false, workedIn, "0\n3\n", {}, 1,
     "WA   minta: első eltérés: a c) részfeladatnál (3. sor)\n"
     "       várt:   [nincs ilyen sor]\n"
     "       kapott: IGEN↵\n"},
    {"byte_order_mark_in_the_input", false, "\xEF\xBB\xBF" + workedIn, workedOut, {}, 1,
     "bájtsorrend-jellel (BOM) kezdődik, ezért a program már az elemszámot sem tudja beolvasni"},
    {"byte_order_mark_in_the_expected", false, workedIn, "\xEF\xBB\xBF" + workedOut, {}, 1,
     "       várt:   \\uFEFF0↵\n"},
    {"exit_status", true, "exit 3", "partial", {}, 1, "RE   minta: a program hibakóddal ért véget (kilépési kód: 3)"},
    {"crash", true, "crash", "", {}, 1,
     windowsBuild() ? "RE   minta: leállt: kivétel 0xC0000005"
                    : "RE   minta: a program összeomlott: leállította a SIGSEGV jelzés"},
    {"endless_loop", true, "loop", "", {"--time-limit", "0.3"}, 1, "TLE  minta"},
    {"endless_sleep", true, "sleep", "", {"--time-limit", "0.3"}, 1, "TLE  minta"},
    {"output_flood", true, "flood", "", {}, 1, "RE   minta: túl sok kimenetet írt"},
    {"trailing_blank_missing_in_the_out", false, workedIn, "0\n3\nIGEN\n1 2", {}, 1,
     "lehet, hogy a minta.out a hibás: a d sor végéről hiányzik a szóköz"},
    // std::endl after d, and an editor's line break at the end of the .out:
    // alike, and both wrong.
    {"line_break_after_d_in_both", true, "print 0\n3\nIGEN\n1 2 \n", "0\n3\nIGEN\n1 2 \n", {}, 1,
     "PE   minta: a d sor végén sortörés van, a program kimenetében és a minta.out végén is, "
     "pedig a d sor után nem kell: töröld a std::endl-t"},
    {"debug_line_on_cout", true, "print aI = 0\n0\n3\nIGEN\n1 2 ", workedOut, {}, 1,
     "a hibakereséshez írt kiírásaid a std::cerr-re menjenek"},
    // The skeleton's own sample, a task filled: no verdict, but what it is.
    {"a_placeholder_once_the_task_is_filled", false, workedIn, "1\n1\nNEM\n3 6 -1 8 ", {}, 1,
     "--   minta: a sablon saját mintája, nem a feladatodé\n"
     "ezek a sablon saját mintái, nem a feladatodéi: kérd el a tanárodtól a feladat mintáit "
     "(samples/)\n"},
    // The skeleton as it is passes its own samples.
    {"a_placeholder_the_skeleton_passes", true, "print 1\n1\nNEM\n0 ", "1\n1\nNEM\n0 ", {}, 0,
     "AC   minta"},
    // Any rule may stand behind AC: the tokens rule takes the line break.
    {"compared_as_tokens", false, workedIn, "0\n3\nIGEN\n1 2 \n", {"--compare", "tokens"}, 0,
     "AC   minta"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Samples, CheckerVerdict, ::testing::ValuesIn(rows), nameOf<Row>);

TEST(Checker, ReportsEverySampleAndCountsTheRightOnes)
{
    TempFolder dir;
    dir.add("a.in", workedIn);
    dir.add("a.out", workedOut);
    dir.add("b.in", workedIn);
    dir.add("b.out", "wrong");
    dir.add("c.in", workedIn);     // no c.out
    dir.add("d.out", "1\n");       // no d.in
    dir.add("e.in.txt", workedIn); // an editor's name for e.in
    const Checked c = checker({"--samples", dir.path.string(), solution});
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.out.find("AC   a"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("WA   b"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("c: hiányzik"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("c.out (a várt kimenet)"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("d.in (a bemenet)"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("??   e.in.txt: nem minta"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("4 mintából 1 helyes"), std::string::npos) << c.out;
    // The legend says only what a samples check gives: no checker, no compiler here.
    EXPECT_NE(c.out.find("(AC: elfogadva, PE: formai hiba, WA: rossz válasz, TLE: időtúllépés, "
                         "RE: futási hiba)"),
              std::string::npos)
        << c.out;
    // Which build it checked, so that a student sees the new one ran.
    EXPECT_NE(c.out.find("ellenőrzött program: "), std::string::npos) << c.out;
    EXPECT_NE(c.out.find(" (fordítva: 20"), std::string::npos) << c.out;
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
    {"unknown_option", {"--bogus", solution}, "ismeretlen kapcsoló: --bogus"},
    {"no_program", {"--samples", PLACEHOLDER_SAMPLES}, "nincs megadva a program"},
    {"bad_time_limit", {"--time-limit", "soon", solution}, "--time-limit: nem szám"},
    {"missing_folder", {"--samples", "no/such/folder", solution}, "nincs ilyen mintamappa"},
    {"program_missing",
     {"--samples", PLACEHOLDER_SAMPLES, "no/such/program"},
     "nincs ilyen program: no/such/program (ha a fordító hibát jelzett"},
    {"grading_option_alone", {"--random", "5", solution}, "csak a --reference mellett"},
    {"unknown_rule",
     {"--compare", "fuzzy", solution},
     "--compare: exact, line_ends, trailing_blanks, lines vagy tokens legyen, nem fuzzy"},
    {"an_unreadable_due_time",
     {"--reference", solution, "--points", "1,1,1,1", "--due", "holnap este", solution},
     "--due: nem dátum: holnap este (így írd: 2026-12-20 23:59)"},
    {"a_penalty_past_everything",
     {"--reference", solution, "--points", "1,1,1,1", "--due", "2026-12-20 23:59", "--late-penalty",
      "150", solution},
     "--late-penalty: nem szám vagy nem 0 és 100 között van: 150"},
    {"a_penalty_without_a_due_time",
     {"--reference", solution, "--points", "1,1,1,1", "--late-penalty", "10", solution},
     "add meg a határidőt is (--due vagy --extensions)"},
    {"a_due_time_without_points",
     {"--reference", solution, "--due", "2026-12-20 23:59", solution},
     "a késés a pontszámból von le, add meg a pontokat is"},
    {"an_extension_that_is_no_date",
     {"--reference", solution, "--points", "1,1,1,1", "--extensions",
      FIXTURES_DIR "/extensions_unreadable.csv", solution},
     "extensions_unreadable.csv 3. sora: nem dátum: „holnap” (így írd: 2026-12-20 23:59)"},
    {"a_previous_grading_of_another_task",
     {"--no-sandbox", "--reference", solution, "--previous",
      FIXTURES_DIR "/previous_other_task.json", solution},
     "previous_other_task.json egy másik feladat pontozása (a mintamegoldása "
     "masik_feladat.cpp, most "},
    {"a_previous_grading_by_other_points",
     {"--no-sandbox", "--reference", solution, "--points", "1,1,1,1", "--previous",
      FIXTURES_DIR "/previous_other_points.json", solution},
     "previous_other_points.json más pontokkal készült (--points 10,10,10,10, most --points "
     "1,1,1,1): a pontszámai nem vethetők össze ezzel a pontozással"},
    {"a_previous_score_past_the_points",
     {"--no-sandbox", "--reference", solution, "--points", "1,1,1,1", "--previous",
      FIXTURES_DIR "/previous_score_past_the_points.json", solution},
     "previous_score_past_the_points.json: Kiss Kata korábbi pontszáma nem lehet e pontozás "
     "pontszáma (0 és 4 között kellene lennie)"},
    {"changes_without_a_previous_grading",
     {"--reference", solution, "--changes", "valtozasok.csv", solution},
     "--changes: add meg a korábbi pontozást is (--previous)"},
    {"handouts_without_the_task_text",
     {"--reference", solution, "--variants", FIXTURES_DIR "/variants.csv", "--handouts", "ki"},
     "--handouts: add meg a mintamegoldást (--reference), a változatokat (--variants) és a "
     "feladat szövegét (--task-text) is"},
    {"an_assigned_variant_the_table_lacks",
     {"--reference", solution, "--variants", FIXTURES_DIR "/variants.csv", "--assign",
      FIXTURES_DIR "/assign_unknown.csv", solution},
     "--assign: 500003 változata (Z) nincs a változatok között"},
    {"a_shard_past_the_parts",
     {"--reference", solution, "--shard", "4/3", solution},
     "--shard: I/N legyen, 1 ≤ I ≤ N ≤ 1000 (például 2/3), nem 4/3"},
};

INSTANTIATE_TEST_SUITE_P(Arguments, CheckerMisuse, ::testing::ValuesIn(misuses), nameOf<Misuse>);

TEST(Checker, EmptyFolderIsNoSuccess)
{
    TempFolder dir;
    const Checked c = checker({"--samples", dir.path.string(), solution});
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.err.find("nincs minta"), std::string::npos) << c.err;
}

#ifndef _WIN32

// A thread's out-of-range while grading is the checker's own bug: said so,
// and told apart from the teacher's mistakes by its status.
TEST(Checker, AnInternalFaultAsksForAReportWithItsOwnStatus)
{
    TempFile out, err;
    const int status = runCommand(
        {"/usr/bin/env", "FELADAT_FAULT=1", FAULT_CHECKER_PATH, "--reference", solution, solution},
        "/dev/null", out.path, err.path);
    EXPECT_EQ(status, check::internalStatus);
    EXPECT_EQ(err.read(), "feladat-check: belső hiba (feladat-check " PROJECT_VERSION
                          "): vector::_M_range_check: __n (which is 7) >= this->size() (which "
                          "is 7). Kérlek, jelentsd ezt a hibát, a parancssorral együtt.\n");
}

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
    r.command = {BEHAVIOUR_PATH};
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
