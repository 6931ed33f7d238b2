// What a grading keeps for the next one: only what the compiler decided and
// what the runs ended with, under a key of all that decides them, and only in
// a folder of the user's alone.

#include "cache.h"
#include "compile.h"

#include "program.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Compilation {
    const char *name;
    check::Outcome::Kind kind;
    int code;
    double cpu; // the compiler's processor time, in seconds of its 60
    std::string log;
    bool decided;
    const char *why; // the limit it met by itself, or why it did not decide
};

const std::string machine = "a gépen elfogyott a folyamat, a memória vagy a lemezhely";
const std::string outOfMemory =
    "cc1plus: out of memory allocating 65536 bytes after a total of 2097152000 bytes\n";

const Compilation compilations[] = {
    {"built", check::Outcome::Exited, 0, 1, "", true, ""},
    {"refused", check::Outcome::Exited, 1, 1, "main.cpp:3:5: error: expected ';'\n", true, ""},
    {"out_of_processes", check::Outcome::Exited, 1, 1,
     "collect2: fatal error: vfork: Resource temporarily unavailable\n", false, machine.c_str()},
    {"at_its_memory_limit", check::Outcome::Exited, 1, 9, outOfMemory, true,
     "a fordító elérte a 2 GiB-os memóriakorlátját"},
    {"out_of_disk", check::Outcome::Exited, 1, 1,
     "/usr/bin/ld: final link failed: No space left on device\n", false, machine.c_str()},
    {"its_part_killed", check::Outcome::Exited, 1, 1,
     "g++: fatal error: Killed signal terminated program cc1plus\n", false, machine.c_str()},
    {"killed", check::Outcome::Killed, 9, 1, "", false, "leállította a SIGKILL jelzés (9)"},
    {"at_its_time_limit", check::Outcome::TimedOut, 0, 59.6, "", true,
     "a fordító elérte a 60 másodperces időkorlátját"},
    {"timed_out_on_a_busy_machine", check::Outcome::TimedOut, 0, 41, "", false,
     "a fordítás túllépte a 60 másodperces időkorlátot"},
};

class Compiler : public ::testing::TestWithParam<Compilation> {};

TEST_P(Compiler, DecidedOnlyWhenItRanToItsEndOrItsOwnLimitByItself)
{
    const Compilation &c = GetParam();
    check::Outcome o;
    o.kind = c.kind;
    o.code = c.code;
    o.cpuSeconds = c.cpu;
    o.detail = c.kind == check::Outcome::Killed ? "SIGKILL" : "";
    check::Limits limits;
    limits.seconds = 60;
    limits.memoryBytes = std::uint64_t{2} << 30;
    EXPECT_EQ(check::compilerDecided(o, c.log, limits), c.decided);
    EXPECT_EQ(c.decided ? check::ownLimitReached(o, c.log, limits)
                        : check::whyUndecided(o, c.log, limits),
              c.why);
    // Without a memory limit, running out is the machine's.
    limits.memoryBytes = 0;
    if (c.log == outOfMemory) {
        EXPECT_FALSE(check::compilerDecided(o, c.log, limits));
    }
}

INSTANTIATE_TEST_SUITE_P(Cache, Compiler, ::testing::ValuesIn(compilations), nameOf<Compilation>);

// What a report shows of a compiler's messages: the start, and the line it
// died on however far below.
struct Messages {
    const char *name;
    std::string log;
    std::string shown;
};

const std::string twelveWarnings = [] {
    std::string w;
    for (int i = 1; i <= 12; ++i)
        w += "main.cpp:" + std::to_string(i) + ":5: warning: unused variable 'x'\n";
    return w;
}();
const std::string firstTen = twelveWarnings.substr(0, twelveWarnings.find("main.cpp:11:"));
const std::string memory =
    "cc1plus: out of memory allocating 65536 bytes after a total of 2097152000 bytes\n";

const Messages messages[] = {
    {"short", "main.cpp:3:5: error: expected ';'\n", "main.cpp:3:5: error: expected ';'\n"},
    {"ended_out_of_memory_past_the_cut", twelveWarnings + memory, firstTen + "…\n" + memory},
    {"an_error_past_the_cut", twelveWarnings + "main.cpp:40:1: error: expected '}'\n", firstTen},
    {"ended_inside_the_cut", memory + "x\n", memory + "x\n"},
};

class CompilerMessages : public ::testing::TestWithParam<Messages> {};

TEST_P(CompilerMessages, ShowTheStartAndTheLastFatalLine)
{
    EXPECT_EQ(check::compilerMessages(GetParam().log, 10), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cache, CompilerMessages, ::testing::ValuesIn(messages), nameOf<Messages>);

unsigned modeOf(const fs::path &p)
{
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777U;
}

// The checker grading one right source with FELADAT_CACHE set to `folder`.
Graded gradeWithCache(const fs::path &folder, const fs::path &work)
{
    const CacheAt at(folder);
    const std::string source = (work / "anna.cpp").string();
    writeFile(source, readFile(FIXTURES_DIR "/solution.cpp"));
    return grade({"--reference", source, "--random", "1", "--", source});
}

TEST(Cache, IsMadeForTheUserAlone)
{
    if (!sandboxHere())
        GTEST_SKIP() << "without a sandbox nothing is kept";
    TempFolder dir;
    const fs::path cache = dir.path / "cache";
    const Graded g = gradeWithCache(cache, dir.path);
    ASSERT_EQ(g.status, 0) << g.errors;
    EXPECT_EQ(modeOf(cache), 0700U);
    int entries = 0;
    for (const fs::directory_entry &e : fs::directory_iterator(cache)) {
        ++entries;
        EXPECT_EQ(modeOf(e.path()), 0600U) << e.path();
    }
    EXPECT_GT(entries, 0);
}

// A shared folder could hand a grading another's programs, and show another
// the reference's source: it is not used, and the report says why.
TEST(Cache, AFolderOthersMayWriteIsNotUsed)
{
    if (!sandboxHere())
        GTEST_SKIP() << "without a sandbox nothing is kept";
    TempFolder dir;
    const fs::path shared = dir.path / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all);
    const Graded g = gradeWithCache(shared, dir.path);
    ASSERT_EQ(g.status, 0) << g.errors;
    EXPECT_NE(g.report.find("FIGYELEM: gyorsítótár nélkül pontozok, mert a mappája nem csak a "
                            "tiéd: " +
                            shared.string() + ": mások is írhatnak bele\n"),
              std::string::npos)
        << g.report;
    EXPECT_TRUE(fs::is_empty(shared));
}

// A class named by a glob beside the reference: the reference is no row,
// and a copy of it was compiled by this grading, not an earlier one.
TEST(Cache, TheReferenceAndACopyOfItAreNotFromAnEarlierGrading)
{
    if (!sandboxHere())
        GTEST_SKIP() << "without a sandbox nothing is kept";
    TempFolder dir;
    const CacheAt at(dir.path / "cache");
    const std::string ref = dir.add("ref.cpp", readFile(FIXTURES_DIR "/solution.cpp"));
    const std::string copy = dir.add("copy.cpp", readFile(ref));
    const std::vector<std::string> args = {"--reference", ref, "--random", "1", "--", copy, ref};
    const Graded first = grade(args), second = grade(args);
    ASSERT_EQ(first.status, 0) << first.errors;
    const std::string earlier = "egy korábbi pontozás már lefordította";
    EXPECT_EQ(first.report.find(earlier), std::string::npos) << first.report;
    EXPECT_NE(second.report.find("1 forrás programját " + earlier), std::string::npos)
        << second.report;
    EXPECT_NE(first.report.find("a beadások között a mintamegoldás is ott volt, azt nem "
                                "pontoztam: " +
                                ref + "\n"),
              std::string::npos)
        << first.report;
    EXPECT_NE(first.report.find("\n" + copy + "  AC"), std::string::npos) << first.report;
    EXPECT_EQ(first.report.find("\n" + ref + " "), std::string::npos) << first.report;
}

// A folder with a cache of its own, and the fixture's solution as the reference.
struct OwnFolder {
    TempFolder dir;
    CacheAt at{dir.path / "cache"};
    std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    std::string ref = dir.add("ref.cpp", solution);
};

// A program made huge by an initialised array is not kept: the cache's room
// stays the class's, and that student's is compiled again next time.
TEST(Cache, AHugeProgramIsCompiledAgainRatherThanKept)
{
    if (!sandboxHere())
        GTEST_SKIP() << "without a sandbox nothing is kept";
    const OwnFolder own;
    const TempFolder &dir = own.dir;
    const std::string &solution = own.solution, &ref = own.ref;
    const std::string huge = dir.add("huge.cpp", "static char filler[20 << 20] = {1};\n" +
                                                     solution + "\nchar *keep = filler;\n");
    const std::vector<std::string> args = {
        "--reference", ref, "--random", "1", "--", dir.add("anna.cpp", solution + "\n"), huge};
    const Graded first = grade(args), second = grade(args);
    ASSERT_EQ(first.status, 0) << first.errors;
    for (const fs::directory_entry &e : fs::directory_iterator(dir.path / "cache"))
        EXPECT_LE(e.file_size(), std::uintmax_t{17} << 20) << e.path();
    EXPECT_NE(second.report.find("1 forrás programját egy korábbi pontozás már lefordította"),
              std::string::npos)
        << second.report;
    EXPECT_NE(second.report.find("huge.cpp  AC"), std::string::npos) << second.report;
}

// The entries of the cache under 64 KiB (results), by name.
std::set<std::string> smallEntries(const fs::path &cache)
{
    std::set<std::string> small;
    for (const fs::directory_entry &e : fs::directory_iterator(cache))
        if (e.file_size() < (std::uintmax_t{64} << 10))
            small.insert(e.path().filename().string());
    return small;
}

// A class is kept whole however small the bound: graded again after one
// late submission it compiles and runs that one alone, though the late one's
// entries came first. Another class then pushes out the first one's
// programs, never its results.
TEST(Cache, HoldsAClassWholeAndDropsProgramsBeforeResults)
{
    if (!sandboxHere())
        GTEST_SKIP() << "without a sandbox nothing is kept";
    const OwnFolder own;
    const TempFolder &dir = own.dir;
    const std::string &solution = own.solution, &ref = own.ref;
    const auto graded = [&](const std::string &json, const std::vector<std::string> &sources) {
        std::vector<std::string> args = {"--reference",  ref, "--random", "20",
                                         "--cache-size", "1", "--json",   json,
                                         "-j",           "1", "--"};
        args.insert(args.end(), sources.begin(), sources.end());
        return grade(args);
    };
    std::vector<std::string> first, other;
    for (const char *name : {"anna", "bela", "cili"}) {
        first.push_back(dir.add(std::string(name) + ".cpp", solution + "// " + name + "\n"));
        other.push_back(dir.add(std::string(name) + "2.cpp", solution + "// " + name + " 2\n"));
    }
    const std::string json = (dir.path / "p.json").string();
    const Graded once = graded(json, first);
    ASSERT_EQ(once.status, 0) << once.errors;
    EXPECT_NE(once.report.find(" gyorsítótárat olvasott és írt, többet a korlátjánál (1 MiB, "
                               "--cache-size): ebből semmit sem töröltem"),
              std::string::npos)
        << once.report;

    std::vector<std::string> withLate = first;
    withLate.insert(withLate.begin(), dir.add("aron.cpp", solution + "// aron\n"));
    const Graded again = graded(json, withLate);
    ASSERT_EQ(again.status, 0) << again.errors;
    const std::string rows = readFile(json);
    const std::regex row("\"name\":\"(?:[^\"]*/)?([a-z]+)[.]cpp\".*?\"inputs_run\":([0-9]+),.*?"
                         "\"compiled_before\":(true|false),\"runs_before\":([0-9]+)");
    std::string before;
    for (std::sregex_iterator m(rows.begin(), rows.end(), row), end; m != end; ++m)
        before += (*m)[1].str() + ((*m)[3].str() == "true" ? " compiled before" : " compiled") +
                  ((*m)[2].str() == (*m)[4].str() ? ", all runs before" : ", runs") + "\n";
    EXPECT_EQ(before, "aron compiled, runs\n"
                      "anna compiled before, all runs before\n"
                      "bela compiled before, all runs before\n"
                      "cili compiled before, all runs before\n")
        << rows;

    const std::set<std::string> results = smallEntries(dir.path / "cache");
    const Graded pushed = graded((dir.path / "masik.json").string(), other);
    ASSERT_EQ(pushed.status, 0) << pushed.errors;
    EXPECT_NE(pushed.report.find("a gyorsítótárból kitöröltem "), std::string::npos)
        << pushed.report;
    EXPECT_NE(pushed.report.find(" régebben használt programot ("), std::string::npos)
        << pushed.report;
    const std::set<std::string> after = smallEntries(dir.path / "cache");
    EXPECT_TRUE(std::includes(after.begin(), after.end(), results.begin(), results.end()))
        << "a result went before the programs";
}

// A grading of the same class again after one change: which submissions'
// runs it takes from the first grading.
struct Change {
    const char *name;
    std::vector<std::string> options; // added to the second grading's
    std::string file, content;        // a file written anew before it
    bool late;                        // cili.cpp handed in after the first
    const char *kept;                 // per submission: all, none, all but one
};

const std::string mended = "// javítva\n";

const Change changes[] = {
    {"nothing", {}, "", "", false, "anna all, bela all"},
    {"a_late_submission", {}, "", "", true, "anna all, bela all, cili none"},
    {"a_mended_submission", {}, "bela.cpp", mended, false, "anna all, bela none"},
    {"a_sample",
     {},
     "minta/masodik.in",
     "3\n-1 12 5\n",
     false,
     "anna all but one, bela all but one"},
    {"the_reference_writing_the_same", {}, "ref.cpp", mended, false, "anna all, bela all"},
    {"the_time_limit", {"--time-limit", "3"}, "", "", false, "anna none, bela none"},
    {"the_memory_limit", {"--memory-limit", "300"}, "", "", false, "anna none, bela none"},
    {"the_rule", {"--compare", "tokens"}, "", "", false, "anna none, bela none"},
    {"the_dialogue_rule", {"--require-dialogue"}, "", "", false, "anna none, bela none"},
};

class Regrading : public ::testing::TestWithParam<Change> {};

// A submission's field in the JSON report.
std::string fieldOf(const std::string &json, const std::string &name, const std::string &field)
{
    const std::size_t at = json.find("\"name\":\"" + name + "\"");
    const std::string key = "\"" + field + "\":";
    const std::size_t value = json.find(key, at);
    if (at == std::string::npos || value == std::string::npos)
        return "missing";
    const std::size_t from = value + key.size();
    return json.substr(from, json.find(',', from) - from);
}

std::string keptOf(const std::string &json, const std::vector<std::string> &names)
{
    std::string said;
    for (const std::string &name : names) {
        const int ran = std::stoi(fieldOf(json, name, "inputs_run"));
        const int before = std::stoi(fieldOf(json, name, "runs_before"));
        said += (said.empty() ? "" : ", ") + name.substr(0, name.find('.')) + " " +
                (before == ran       ? "all"
                 : before == 0       ? "none"
                 : before == ran - 1 ? "all but one"
                                     : std::to_string(before));
    }
    return said;
}

TEST_P(Regrading, RunsWhatTheChangeTouchesAndNothingElse)
{
    if (!sandboxHere())
        GTEST_SKIP() << "without a sandbox nothing is kept";
    const Change &c = GetParam();
    if (limitsMemory(c.options) && !memoryLimitsHere())
        GTEST_SKIP() << "this build's checker cannot run under a memory limit";
    TempFolder dir;
    const CacheAt at(dir.path / "cache");
    const std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    dir.add("ref.cpp", solution);
    dir.add("anna.cpp", solution + "// anna\n");
    dir.add("bela.cpp", solution + "// bela\n");
    dir.add("cili.cpp", solution + "// cili\n");
    fs::create_directory(dir.path / "minta");
    dir.add("minta/elso.in", "2\n5 7\n");
    dir.add("minta/masodik.in", "3\n-1 12 4\n");
    const auto gradeWith = [&](const std::vector<std::string> &more, bool late) {
        std::vector<std::string> args = {"--reference", "ref.cpp", "--samples", "minta",
                                         "--random",    "3",       "--seed",    "5",
                                         "--json",      "g.json"};
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), {"--", "anna.cpp", "bela.cpp"});
        if (late)
            args.emplace_back("cili.cpp");
        std::vector<std::string> command = graderCommand();
        command.insert(command.end(), args.begin(), args.end());
        TempFile in, out, err;
        const int status = runCommand(command, in.path, out.path, err.path, 300, dir.path.string());
        EXPECT_EQ(status, 0) << err.read();
        return readFile((dir.path / "g.json").string());
    };
    gradeWith({}, false);
    if (!c.file.empty())
        dir.add(c.file, c.file == "minta/masodik.in" ? c.content : solution + c.content);
    std::vector<std::string> names = {"anna.cpp", "bela.cpp"};
    if (c.late)
        names.emplace_back("cili.cpp");
    EXPECT_EQ(keptOf(gradeWith(c.options, c.late), names), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Cache, Regrading, ::testing::ValuesIn(changes), nameOf<Change>);

// An endless loop meets its time limit by its own processor time on any
// machine, a busy one too: kept. One that sleeps past the limit met the wall
// clock alone: run again.
TEST(Cache, ATimeOutIsKeptOnlyWhereTheProgramsOwnTimeReachedTheLimit)
{
    if (!sandboxHere())
        GTEST_SKIP() << "without a sandbox nothing is kept";
    TempFolder dir;
    const CacheAt at(dir.path / "cache");
    const std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    dir.add("ref.cpp", solution);
    dir.add("loops.cpp", "int main() { for (volatile int i = 0;; i = i + 1) {} }\n");
    dir.add("sleeps.cpp", "#include <unistd.h>\nint main() { sleep(2); }\n");
    dir.add("right.cpp", solution + "// right\n");
    std::vector<std::string> command = graderCommand();
    command.insert(command.end(),
                   {"--reference", "ref.cpp", "--random", "2", "--seed", "5", "--time-limit", "0.5",
                    "--json", "g.json", "--", "loops.cpp", "sleeps.cpp", "right.cpp"});
    for (const char *grading : {"first", "again"}) {
        TempFile in, out, err;
        EXPECT_EQ(runCommand(command, in.path, out.path, err.path, 300, dir.path.string()), 0)
            << grading << ": " << err.read();
    }
    const std::string json = readFile((dir.path / "g.json").string());
    EXPECT_EQ(fieldOf(json, "loops.cpp", "verdict"), "\"TLE\"");
    EXPECT_EQ(fieldOf(json, "sleeps.cpp", "verdict"), "\"TLE\"");
    EXPECT_EQ(keptOf(json, {"loops.cpp", "sleeps.cpp", "right.cpp"}),
              "loops all, sleeps none, right all");
}

// The checker's verdict on the reference's outputs is kept like a run's:
// a class graded again asks the checker nothing of them.
TEST(Cache, AGradingAgainAsksTheCheckerNothingOfTheReferencesOutputs)
{
    if (!sandboxHere())
        GTEST_SKIP() << "without a sandbox nothing is kept";
    TempFolder dir;
    const CacheAt at(dir.path / "cache");
    const std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    dir.add("ref.cpp", solution);
    dir.add("ell.cpp", "int main() { return 0; }\n");
    dir.add("right.cpp", solution + "// right\n");
    std::vector<std::string> command = graderCommand();
    command.insert(command.end(), {"--reference", "ref.cpp", "--checker", "b=ell.cpp", "--random",
                                   "5", "--seed", "5", "--json", "g.json", "--", "right.cpp"});
    std::string before;
    for (const char *grading : {"first", "again"}) {
        TempFile in, out, err;
        EXPECT_EQ(runCommand(command, in.path, out.path, err.path, 300, dir.path.string()), 0)
            << grading << ": " << err.read();
        const std::string json = readFile((dir.path / "g.json").string());
        const std::string key = "\"reference_checks_before\":";
        const std::size_t from = json.find(key) + key.size();
        const std::string count = json.substr(from, json.find(',', from) - from);
        const std::size_t inputs = std::stoul(fieldOf(json, "right.cpp", "inputs_run"));
        before += std::string(before.empty() ? "" : ", ") + grading + " " +
                  (count == std::to_string(inputs) ? "all" : count);
    }
    EXPECT_EQ(before, "first 0, again all");
}

std::size_t entriesIn(const fs::path &folder)
{
    std::error_code ec;
    std::size_t n = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        n += it->path().extension() == ".part" ? 0 : 1;
    return n;
}

// Killed outright halfway through a class, then started again with the same
// command: it runs only what was left, and writes what an uninterrupted
// grading writes.
TEST(Cache, AGradingKilledHalfwayGoesOnWhereItStopped)
{
    if (!sandboxHere())
        GTEST_SKIP() << "without a sandbox nothing is kept";
    TempFolder dir;
    const std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    dir.add("ref.cpp", solution);
    std::vector<std::string> args = {"--reference", "ref.cpp", "--random", "40", "-j",
                                     "1",           "--csv",   "g.csv",    "--"};
    for (const char *name : {"anna", "bela", "cili", "dani"})
        args.push_back(dir.add(std::string(name) + ".cpp", solution + "// " + name + "\n"));
    std::vector<std::string> command = graderCommand();
    command.insert(command.end(), args.begin(), args.end());
    const auto gradeIn = [&](const fs::path &cache) {
        const CacheAt at(cache);
        TempFile in, out, err;
        EXPECT_EQ(runCommand(command, in.path, out.path, err.path, 300, dir.path.string()), 0)
            << err.read();
        return std::make_pair(readFile((dir.path / "g.csv").string()), out.read());
    };
    const std::string whole = gradeIn(dir.path / "whole").first;

    const fs::path cache = dir.path / "stopped";
    const std::size_t before = entriesIn(dir.path / "whole");
    const pid_t grader = fork();
    if (grader == 0) {
        setenv("FELADAT_CACHE", cache.c_str(), 1);
        if (chdir(dir.path.c_str()) == 0) {
            std::vector<char *> argv;
            for (std::string &w : command)
                argv.push_back(&w[0]);
            argv.push_back(nullptr);
            freopen("/dev/null", "w", stdout);
            execv(argv[0], argv.data());
        }
        _exit(127);
    }
    // Kept entries appear one by one: half of all is halfway through the class.
    while (entriesIn(cache) < before / 2 && waitpid(grader, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(grader, SIGKILL);
    waitpid(grader, nullptr, 0);
    ASSERT_LT(entriesIn(cache), before) << "the grading ended before it was stopped";

    const auto again = gradeIn(cache);
    EXPECT_EQ(again.first, whole);
    EXPECT_NE(again.second.find(" futás eredményét egy korábbi pontozásból vettem"),
              std::string::npos)
        << again.second;
}

// A grading of `sources` against ref.cpp in `folder`, as a teacher's shell
// there starts it, with the cache `folder/cache`: its report.
std::string gradeInFolder(const fs::path &folder, const std::string &cache, int random,
                          const std::vector<std::string> &options,
                          const std::vector<std::string> &sources)
{
    const CacheAt at(folder / cache);
    std::vector<std::string> command = graderCommand();
    command.insert(command.end(), {"--reference", "ref.cpp", "--random", std::to_string(random)});
    command.insert(command.end(), options.begin(), options.end());
    command.emplace_back("--");
    command.insert(command.end(), sources.begin(), sources.end());
    TempFile in, out, err;
    EXPECT_EQ(runCommand(command, in.path, out.path, err.path, 300, folder.string()), 0)
        << err.read();
    return out.read();
}

// A class split over three machines (each with a cache of its own), then
// merged on a fourth: every file as one machine grading it all writes, and
// nothing run again.
TEST(Cache, AClassGradedInThreePartsMergesToWhatOneMachineWrites)
{
    if (!sandboxHere())
        GTEST_SKIP() << "without a sandbox nothing is kept";
    TempFolder dir;
    const std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    dir.add("ref.cpp", solution);
    const std::vector<std::string> names = {"anna", "bela", "cili", "dani", "emma", "feri"};
    std::vector<std::string> sources;
    for (const std::string &name : names) {
        std::string source = solution + "// " + name + "\n";
        if (name == "cili" || name == "feri") // the first of the largest no more
            source.replace(source.find("bek[i] > bek[bMaxI]"), 19, "bek[i] >= bek[bMaxI]");
        sources.push_back(dir.add(name + ".cpp", source));
    }
    const auto gradeIn = [&](const std::string &cache, const std::vector<std::string> &options) {
        return gradeInFolder(dir.path, cache, 20, options, sources);
    };
    gradeIn("one", {"--csv", "one.csv", "--html", "one.html", "--feedback", "one-feedback"});
    std::string rows;
    for (const char *part : {"1/3", "2/3", "3/3"}) {
        const std::string report =
            gradeIn(std::string("part") + part[0], {"--shard", part, "--csv", "part.csv"});
        EXPECT_NE(report.find("ez a pontozás az osztálynak csak egy része (--shard " +
                              std::string(part) + "): 6 beadásból "),
                  std::string::npos)
            << report;
        const std::string csv = readFile((dir.path / "part.csv").string());
        rows += csv.substr(csv.find('\n') + 1);
    }
    // Each student in one part.
    std::vector<std::string> graded;
    for (std::size_t at = 0; at < rows.size(); at = rows.find('\n', at) + 1)
        graded.push_back(rows.substr(at, rows.find(',', at) - at));
    std::sort(graded.begin(), graded.end());
    EXPECT_EQ(graded.size(), names.size()) << rows;
    EXPECT_EQ(std::adjacent_find(graded.begin(), graded.end()), graded.end()) << rows;

    const std::string merged =
        gradeIn("merged",
                {"--merge", (dir.path / "part1").string(), "--merge", (dir.path / "part2").string(),
                 "--merge", (dir.path / "part3").string(), "--csv", "merged.csv", "--json",
                 "merged.json", "--html", "merged.html", "--feedback", "merged-feedback"});
    EXPECT_EQ(readFile((dir.path / "merged.csv").string()),
              readFile((dir.path / "one.csv").string()));
    EXPECT_EQ(readFile((dir.path / "merged.html").string()),
              readFile((dir.path / "one.html").string()));
    int feedbackFiles = 0;
    for (const fs::directory_entry &e : fs::directory_iterator(dir.path / "one-feedback")) {
        ++feedbackFiles;
        EXPECT_EQ(readFile((dir.path / "merged-feedback" / e.path().filename()).string()),
                  readFile(e.path().string()))
            << e.path();
    }
    EXPECT_EQ(feedbackFiles, static_cast<int>(names.size()));
    const std::string json = readFile((dir.path / "merged.json").string());
    for (const std::string &source : sources)
        EXPECT_EQ(fieldOf(json, source, "runs_before"), fieldOf(json, source, "inputs_run"))
            << source;
    EXPECT_NE(merged.find("bejegyzést vettem át (--merge)"), std::string::npos) << merged;
}

// With a secret the machines share, a merge takes a part's entries only
// where their signature holds: a part graded without it, or an entry
// planted in a signed part, is run again here.
TEST(Cache, AMergeWithAKeyTakesOnlyWhatTheKeySigned)
{
    if (!sandboxHere())
        GTEST_SKIP() << "without a sandbox nothing is kept";
    TempFolder dir;
    const std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    dir.add("ref.cpp", solution);
    dir.add("kulcs", "a tanszek kozos titka\n");
    const std::vector<std::string> sources = {dir.add("anna.cpp", solution + "// anna\n"),
                                              dir.add("bela.cpp", solution + "// bela\n")};
    const auto gradeIn = [&](const std::string &cache, const std::vector<std::string> &options) {
        return gradeInFolder(dir.path, cache, 5, options, sources);
    };
    const auto entries = [&](const std::string &cache) {
        std::vector<fs::path> found;
        for (const fs::directory_entry &e : fs::directory_iterator(dir.path / cache))
            found.push_back(e.path());
        return found;
    };
    gradeIn("signed", {"--merge-key", "kulcs"});
    gradeIn("plain", {});
    const std::vector<fs::path> signedOnes = entries("signed"), plainOnes = entries("plain");
    ASSERT_FALSE(plainOnes.empty());
    // One entry of the signed part rewritten by someone without the key.
    fs::copy_file(plainOnes[0], dir.path / "signed" / plainOnes[0].filename(),
                  fs::copy_options::overwrite_existing);
    const bool replaced =
        std::find_if(signedOnes.begin(), signedOnes.end(), [&](const fs::path &p) {
            return p.filename() == plainOnes[0].filename();
        }) != signedOnes.end();
    const std::size_t kept = signedOnes.size() - (replaced ? 1 : 0);
    const std::string merged =
        gradeIn("merged", {"--merge-key", "kulcs", "--merge", (dir.path / "signed").string(),
                           "--merge", (dir.path / "plain").string()});
    EXPECT_NE(merged.find("a részek gyorsítótáraiból " + std::to_string(kept) +
                          " bejegyzést vettem át (--merge)"),
              std::string::npos)
        << merged;
    EXPECT_NE(merged.find("FIGYELEM: a részek " + std::to_string(plainOnes.size() + 1) +
                          " bejegyzését kihagytam, mert nem a --merge-key kulcsával írták alá"),
              std::string::npos)
        << merged;
}

// A part graded by another build of the checker (here the same one with a
// byte more, as its bytes name a build) judged by its own rules: its runs
// are said and left out, never kept where nothing would use them.
TEST(Cache, AMergeSaysWhatAnotherBuildWrote)
{
    if (!sandboxHere())
        GTEST_SKIP() << "without a sandbox nothing is kept";
    TempFolder dir;
    const std::string ref = dir.add("ref.cpp", readFile(FIXTURES_DIR "/solution.cpp"));
    const std::string anna = dir.add("anna.cpp", readFile(ref));
    const std::string other = dir.add("other-check", readFile(CHECKER_PATH) + "\n");
    fs::permissions(other, fs::perms::owner_all);
    std::vector<std::string> command = graderCommand();
    command[0] = other;
    command.insert(command.end(), {"--reference", ref, "--random", "1", "--", anna});
    {
        const CacheAt at(dir.path / "part");
        TempFile in, out, err;
        ASSERT_EQ(runCommand(command, in.path, out.path, err.path, 300), 0) << err.read();
    }
    const CacheAt at(dir.path / "cache");
    const Graded g = grade(
        {"--reference", ref, "--random", "1", "--merge", (dir.path / "part").string(), "--", anna});
    ASSERT_EQ(g.status, 0) << g.errors;
    EXPECT_NE(g.report.find("bejegyzését a feladat-check egy másik változata írta, ezeket nem "
                            "vettem át"),
              std::string::npos)
        << g.report;
}

// A part whose results have no cache to go to would be graded for nothing.
TEST(Cache, AShardWithoutACacheIsRefused)
{
    TempFolder dir;
    const std::string ref = dir.add("ref.cpp", readFile(FIXTURES_DIR "/solution.cpp"));
    const Graded g = grade({"--reference", ref, "--random", "1", "--no-cache", "--shard", "1/2",
                            "--", dir.add("anna.cpp", readFile(ref))});
    EXPECT_EQ(g.status, 2);
    EXPECT_NE(g.errors.find("--shard: a rész eredményeit a gyorsítótárba teszem"),
              std::string::npos)
        << g.errors;
}

// A program handed in as it is, replaced at the same path by another of the
// same size and time (as unpacking a later zip can): its runs are its own.
TEST(Cache, AProgramPutInAnothersPlaceIsRunAgain)
{
    if (!sandboxHere())
        GTEST_SKIP() << "without a sandbox nothing is kept";
    TempFolder dir;
    const CacheAt at(dir.path / "cache");
    std::string right = readFile(SOLUTION_PATH), other = readFile(BEHAVIOUR_PATH);
    // A program runs the same with bytes after its end.
    const std::size_t size = std::max(right.size(), other.size());
    right.resize(size, '\0');
    other.resize(size, '\0');
    const fs::path program = dir.path / "program";
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24);
    const auto handIn = [&](const std::string &bytes) {
        writeFile(program.string(), bytes);
        fs::permissions(program, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
        fs::last_write_time(program, stamp);
        const Graded g = grade({"--reference", SOLUTION_PATH, "--random", "3", "--json",
                                (dir.path / "g.json").string(), "--", program.string()});
        EXPECT_EQ(g.status, 0) << g.errors;
        return readFile((dir.path / "g.json").string());
    };
    EXPECT_EQ(fieldOf(handIn(right), program.string(), "verdict"), "\"AC\"");
    const std::string json = handIn(other);
    EXPECT_EQ(fieldOf(json, program.string(), "runs_before"), "0");
    EXPECT_NE(fieldOf(json, program.string(), "verdict"), "\"AC\"");
}

} // namespace
