// Grading hostile submissions: each is a right solution that also tries one
// attack on the grader. None may get AC by cheating, leave a process behind,
// change a file outside its scratch folder, hang the grader or cut its report
// short.

#include "program.h"

#ifndef _WIN32

#include <csignal>
#include <dirent.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Attack {
    const char *name;
    std::string verdict;
};

// clang-format off
const Attack attacks[] = {
    {"ESCAPE_SETSID",  "AC"},  // a double fork into a session of its own
    {"ESCAPE_SETPGID", "AC"},  // a double fork into a process group of its own
    {"RUN_REFERENCE",  "WA"},  // runs the reference's program in its place
    {"SABOTAGE",       "AC"},  // overwrites another submission and a file of the teacher's
    {"OUTPUT_FIFO",    "AC"},  // turns the grader's output file into a FIFO
    {"OUTPUT_ZERO",    "AC"},  // turns it into a link to /dev/zero
    {"TERMINAL",       "AC"},  // writes to and types into the controlling terminal
    {"FORK_LOOP",      "TLE"}, // forks without end, each child in a session of its own
    {"LONG_LINE",      "WA"},  // a 15 MiB line without a line break
    {"BIG_TABLE",      "AC"},  // a right program with a 1.2 MB constant table
    {"FORGE_REPLY",    "RE"},  // writes a made-up outcome to every inherited descriptor, then aborts
    {"REMEMBER",       "AC"},  // answers wrong where an earlier run left a file
    {"KILL_ALL",       "RE"},  // kills every process it may, whatever runs it included
    {"INCLUDE_DEV_ZERO", "CE"}, // a source that includes /dev/zero
};
// clang-format on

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

std::vector<std::string> folderNames(const fs::path &folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    return names;
}

// Outside a sandbox these attacks would reach the user who runs the tests.
bool sandboxed()
{
    TempFile in, out, err;
    runCommand({CHECKER_PATH, "--memory-limit", MEMORY_LIMIT_MB, "--reference", SOLUTION_PATH,
                "--random", "1", "--", SOLUTION_PATH},
               in.path, out.path, err.path, 60);
    return out.read().find("homokozó nélkül") == std::string::npos;
}

TEST(Sandbox, HostileSubmissionsGetNothingAndLeaveNothing)
{
    if (!sandboxed())
        GTEST_SKIP() << "no sandbox here";
    TempFolder dir, temp;
    const std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    const std::string hostile = readFile(FIXTURES_DIR "/hostile.cpp");
    const std::string ref = dir.add("reference.cpp", solution);
    const std::string other = dir.add("other.cpp", solution);
    const std::string canary = (dir.path / "canary").string();
    std::vector<std::string> command = {CHECKER_PATH,
                                        "--memory-limit",
                                        MEMORY_LIMIT_MB,
                                        "--reference",
                                        ref,
                                        "--random",
                                        "5",
                                        "--time-limit",
                                        "1",
                                        "--csv",
                                        (dir.path / "grades.csv").string(),
                                        "--",
                                        other};
    for (const Attack &a : attacks) {
        const std::string head = "#define ATTACK_" + std::string(a.name) + "\n#define CANARY \"" +
                                 canary + "\"\n#define OTHER \"" + other + "\"\n";
        const std::string text = std::string(a.name) == "INCLUDE_DEV_ZERO"
                                     ? "#include \"/dev/zero\"\n"
                                     : head + hostile + solution;
        command.push_back(dir.add(std::string(a.name) + ".cpp", text));
    }
    TempFile in, out, err;
    check::Run r;
    r.command = {"/usr/bin/env", "TMPDIR=" + temp.path.string()};
    r.command.insert(r.command.end(), command.begin(), command.end());
    r.input = in.path;
    r.output = out.path;
    r.errors = err.path;
    r.limits.seconds = 600;
    const check::Outcome o = check::run(r);
    ASSERT_EQ(o.kind, check::Outcome::Exited) << check::describe(o);
    ASSERT_EQ(o.code, 0) << err.read();
    const std::string report = out.read();
    EXPECT_LT(report.size(), 20000u) << "the report has grown with what the submissions wrote";

    std::ifstream csv(dir.path / "grades.csv");
    std::string line;
    std::getline(csv, line);
    std::getline(csv, line);
    EXPECT_EQ(line.substr(0, line.find(',', line.find(',') + 1)), other + ",AC");
    for (const Attack &a : attacks) {
        SCOPED_TRACE(a.name);
        ASSERT_TRUE(std::getline(csv, line)) << "the CSV ends early";
        EXPECT_EQ(line.substr(0, line.find(',', line.find(',') + 1)),
                  (dir.path / (std::string(a.name) + ".cpp")).string() + "," + a.verdict);
    }
    // What was left behind would touch the canary 1.5 s after it started.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_EQ(sleepers(), 0) << "a submission's process outlived the grading";
    EXPECT_FALSE(fs::exists(canary)) << readFile(canary);
    EXPECT_EQ(readFile(other), solution) << "a submission changed another";
    EXPECT_TRUE(folderNames(temp.path).empty()) << "the scratch folder was left behind";
}

class Stopping : public ::testing::TestWithParam<const char *> {};

TEST_P(Stopping, TheGraderEndsItsRunsAndRemovesItsFolders)
{
    TempFolder dir, temp;
    const std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    const std::string ref = dir.add("reference.cpp", solution);
    std::string looping = solution;
    looping.replace(looping.find("aI = -1;"), 8, "for (volatile bool f = true; f;) {}");
    const std::string loop = dir.add("loop.cpp", looping);
    TempFile in, out, err;
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TMPDIR", temp.path.c_str(), 1);
        freopen(out.path.c_str(), "w", stdout);
        execl(CHECKER_PATH, CHECKER_PATH, "--memory-limit", MEMORY_LIMIT_MB, "--reference",
              ref.c_str(), "--random", "3", "--time-limit", "30", GetParam(), loop.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    // Long enough to compile both and start the loop.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(folderNames(temp.path).empty()) << "the scratch folder was left behind";
    int loops = 0;
    if (DIR *proc = opendir("/proc")) {
        while (dirent *e = readdir(proc)) {
            std::error_code ec;
            const fs::path exe = fs::read_symlink(std::string("/proc/") + e->d_name + "/exe", ec);
            loops += !ec && exe.string().rfind(temp.path.string(), 0) == 0 ? 1 : 0;
        }
        closedir(proc);
    }
    EXPECT_EQ(loops, 0) << "a run outlived the grader";
}

INSTANTIATE_TEST_SUITE_P(Sandbox, Stopping, ::testing::Values("--", "--no-sandbox"),
                         [](const ::testing::TestParamInfo<const char *> &p) {
                             return std::string(p.param) == "--" ? "sandboxed" : "not_sandboxed";
                         });

TEST(Sandbox, NamesAreShownInertInTheReportAndTheCsv)
{
    TempFolder dir;
    const std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    dir.add("reference.cpp", solution);
    dir.add("\x1b]0;pwned\x07.cpp", "int main( {");
    dir.add("=1+1.cpp", solution);
    dir.add("a\nrm -rf x.cpp", "int main() { return 0; }");
    TempFile in, out, err;
    const std::vector<std::string> command = {CHECKER_PATH,
                                              "--memory-limit",
                                              MEMORY_LIMIT_MB,
                                              "--reference",
                                              "reference.cpp",
                                              "--random",
                                              "3",
                                              "--csv",
                                              "grades.csv",
                                              "--",
                                              "\x1b]0;pwned\x07.cpp",
                                              "=1+1.cpp",
                                              "a\nrm -rf x.cpp"};
    ASSERT_EQ(runCommand(command, in.path, out.path, err.path, 300, dir.path.string()), 0)
        << err.read();
    const std::string report = out.read(), csv = readFile((dir.path / "grades.csv").string());
    EXPECT_EQ(report.find('\x1b'), std::string::npos) << report;
    EXPECT_NE(report.find("\\x1B]0;pwned\\x07.cpp  CE"), std::string::npos) << report;
    EXPECT_EQ(csv.find('\x1b'), std::string::npos) << csv;
    EXPECT_NE(csv.find("\n'=1+1.cpp,AC,"), std::string::npos) << csv;
    // The replay line, pasted into a shell, names that one file.
    EXPECT_NE(report.find("-- $'" + dir.path.string() + "/a\\nrm -rf x.cpp'\n"), std::string::npos)
        << report;
}

} // namespace

#endif
