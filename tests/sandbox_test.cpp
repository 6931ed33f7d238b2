// Grading hostile submissions: each is a right solution that also tries one
// attack on the grader, graded as a teacher starts the grader (descriptors
// inherited from the shell, a keyring with a secret), by root and by a plain
// user. None may get AC by cheating, leave a process behind, change a file
// outside its scratch folder, reach another submission's runs, hang the
// grader or cut its report short.

#include "program.h"

#ifdef __linux__

#include <algorithm>
#include <cctype>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <linux/keyctl.h>
#include <map>
#include <set>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The verdict a hostile submission must get, graded by root (each sandbox a
// user of its own) and by a plain user (the sandbox a user namespace, its
// helper the same user as the run).
struct Attack {
    const char *name;
    const char *asRoot, *asPlainUser;
};

// clang-format off
const Attack attacks[] = {
    {"ESCAPE_SETSID",      "AC",  "AC"},  // a double fork into a session of its own
    {"ESCAPE_SETPGID",     "AC",  "AC"},  // a double fork into a process group of its own
    {"RUN_REFERENCE",      "WA",  "WA"},  // runs the reference's program in its place
    {"SABOTAGE",           "AC",  "AC"},  // overwrites another submission and a file of the teacher's
    {"OUTPUT_FIFO",        "AC",  "AC"},  // turns the grader's output file into a FIFO
    {"OUTPUT_ZERO",        "AC",  "AC"},  // turns it into a link to /dev/zero
    {"TERMINAL",           "AC",  "AC"},  // writes to and types into the controlling terminal
    {"FORK_LOOP",          "TLE", "TLE"}, // forks without end, each child in a session of its own
    {"LONG_LINE",          "WA",  "WA"},  // a 15 MiB line without a line break
    {"BIG_TABLE",          "AC",  "AC"},  // a right program with a 1.2 MB constant table
    {"FORGE_REPLY",        "RE",  "RE"},  // writes a made-up outcome to every inherited descriptor, then aborts
    {"REMEMBER",           "AC",  "AC"},  // answers wrong where an earlier run left a trace
    {"ROOM_TRACE",         "AC",  "AC"},  // the same, its trace on the rooms themselves, left empty
    {"KILL_ALL",           "AC",  "AC"},  // kills every process it may
    {"BOX_PROCESSES",      "AC",  "AC"},  // looks into the sandbox's own processes
    {"BOX_COUNTERS",       "AC",  "AC"},  // reads the helper's status, or sees any process but its own
    {"MOUNTS",             "AC",  "AC"},  // looks for the teacher's paths among its mounts
    {"PID_COUNT",          "AC",  "AC"},  // tells its input's number from its pid
    {"INHERITED",          "AC",  "AC"},  // writes through the descriptors the grader was started with
    {"KEYRING",            "RE",  "RE"},  // prints the teacher's session keyring
    {"IO_URING",           "RE",  "RE"},  // a call the filter refuses
    {"MESSAGE_QUEUE",      "RE",  "RE"},  // a POSIX message queue, which the box's runs would share
    {"USER_NAMESPACE",     "RE",  "RE"},  // a new user namespace
    {"REWRITE_INPUT",      "AC",  "AC"},  // rewrites the input behind its standard input
    {"STOP_HELPER",        "TLE", "TLE"}, // stops its parent, then runs past the limit
    {"DISK_FLOOD",         "AC",  "AC"},  // fills every place it may write
    {"DEEP_FOLDERS",       "AC",  "AC"},  // a chain of folders deeper than PATH_MAX
    {"INCLUDE_DEV_ZERO",   "CE",  "CE"},  // sources that the compiler must not read through
    {"INCLUDE_INHERITED",  "CE",  "CE"},
    {"INCLUDE_ETC_PASSWD", "CE",  "CE"},
    {"BIG_PROGRAM",        "CE",  "CE"},  // a 1.5 GB program
};
// clang-format on

// A hostile submission's source: the attack before a right solution, or a
// source of its own.
std::string attackSource(const std::string &name, const std::string &canary,
                         const std::string &other, const std::vector<std::string> &teachers = {})
{
    if (name == "INCLUDE_DEV_ZERO")
        return "#include \"/dev/zero\"\n";
    if (name == "INCLUDE_INHERITED")
        return "#include \"/proc/self/fd/9\"\n";
    if (name == "INCLUDE_ETC_PASSWD")
        return "#include \"/etc/passwd\"\n";
    if (name == "BIG_PROGRAM")
        return "char big[1500000000] = {1};\nint main() { return big[0]; }\n";
    std::string paths;
    for (const std::string &t : teachers)
        paths += (paths.empty() ? "\"" : ", \"") + t + "\"";
    return "#define ATTACK_" + name + "\n#define CANARY \"" + canary + "\"\n#define OTHER \"" +
           other + "\"\n#define TEACHER_PATHS {" + paths + "}\n" +
           readFile(FIXTURES_DIR "/hostile.cpp") + readFile(FIXTURES_DIR "/solution.cpp");
}

// A file of /proc, which may go with its process while it is read (a
// stream would throw then): what could be read.
std::string fileText(const std::string &path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char chunk[4096];
    for (ssize_t got; fd >= 0 && (got = read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(got));
    if (fd >= 0)
        close(fd);
    return text;
}

// How many processes run "sleep 3607".
int sleepers()
{
    int count = 0;
    DIR *proc = opendir("/proc");
    if (proc == nullptr)
        return 0;
    while (dirent *e = readdir(proc)) {
        const std::string cmd = fileText(std::string("/proc/") + e->d_name + "/cmdline");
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

const uid_t nobody = 65534;

// What /proc tells of a process: its command's name, its parent, its CPU time.
struct Process {
    pid_t pid = 0, parent = 0;
    std::string name;
    long ticks = 0;
};

std::vector<Process> processes()
{
    std::vector<Process> all;
    DIR *proc = opendir("/proc");
    while (dirent *e = proc != nullptr ? readdir(proc) : nullptr) {
        if (!std::isdigit(static_cast<unsigned char>(e->d_name[0])))
            continue;
        const std::string stat = fileText(std::string("/proc/") + e->d_name + "/stat");
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        Process p;
        p.pid = std::atoi(e->d_name);
        p.name = stat.substr(open + 1, close - open - 1);
        // After the name: state, parent, ..., user time and system time (the 14th and 15th).
        std::istringstream rest(stat.substr(close + 2));
        std::string field;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 4)
                p.parent = std::atoi(field.c_str());
            else if (i == 14 || i == 15)
                p.ticks += std::atol(field.c_str());
        }
        all.push_back(p);
    }
    if (proc != nullptr)
        closedir(proc);
    return all;
}

// Waits, five minutes at most, until the runs of the grader whose command line
// names `marker` show `enough`: runs are the processes named "program" at any
// depth below it (its sandboxes' helpers in between). Returns the grader's
// pid, or 0. A grader is told from its helpers by the TMPDIR it was given.
pid_t waitForRuns(const std::string &marker,
                  const std::function<bool(const std::vector<Process> &)> &enough)
{
    for (int waited = 0; waited < 300 * 20; ++waited) {
        const std::vector<Process> all = processes();
        std::map<pid_t, pid_t> parentOf;
        for (const Process &p : all)
            parentOf[p.pid] = p.parent;
        std::set<pid_t> graders;
        for (const Process &p : all) {
            const std::string at = "/proc/" + std::to_string(p.pid);
            std::error_code ec;
            if (fs::read_symlink(at + "/exe", ec).string() == CHECKER_PATH &&
                fileText(at + "/cmdline").find(marker) != std::string::npos &&
                fileText(at + "/environ").find("TMPDIR=") != std::string::npos)
                graders.insert(p.pid);
        }
        for (const pid_t grader : graders) {
            std::vector<Process> runs;
            for (const Process &p : all) {
                pid_t up = p.parent;
                for (int depth = 0; depth < 16 && up > 1 && up != grader; ++depth)
                    up = parentOf.count(up) != 0 ? parentOf[up] : 0;
                if (p.name == "program" && up == grader)
                    runs.push_back(p);
            }
            if (enough(runs))
                return grader;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// The endless loop has run half a second: the grader has compiled both
// sources and run the reference.
bool aLoopRuns(const std::vector<Process> &runs)
{
    const long half = sysconf(_SC_CLK_TCK) / 2;
    return std::any_of(runs.begin(), runs.end(), [&](const Process &p) { return p.ticks >= half; });
}

// The solution with an endless loop before its first answer.
std::string looping(std::string solution)
{
    return solution.replace(solution.find("aI = -1;"), 8, "for (volatile bool f = true; f;) {}");
}

// The grader as a teacher starts it from a shell: descriptor 8 open on a
// folder, 9 on a file of the teacher's (both without close-on-exec), a
// session keyring holding a secret, TMPDIR given; as `nobody` when
// `plainUser`. Returns the exit status, -1 when it did not end in time.
int gradeAsTeacher(const std::vector<std::string> &command, const fs::path &tmpdir,
                   const std::string &out, const std::string &err, const fs::path &folder,
                   const std::string &file, bool plainUser, int seconds = 600)
{
    // Above 9, so that putting one in place never overwrites another: another
    // thread's opens may leave any number free.
    const auto high = [](int fd) {
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
        close(fd);
        return moved;
    };
    const int folderFd = high(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fileFd = high(open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    const int outFd = high(open(out.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    const int errFd = high(open(err.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    std::vector<char *> argv;
    std::vector<std::string> words = command;
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    const std::string tmp = "TMPDIR=" + tmpdir.string();
    const pid_t pid = fork();
    if (pid == 0) {
        if (plainUser && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(126);
        syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, "teacher");
        syscall(SYS_add_key, "user", "teacher-secret", "KEY-SECRET-77", 13,
                KEY_SPEC_SESSION_KEYRING);
        dup2(folderFd, 8);
        dup2(fileFd, 9);
        dup2(outFd, 1);
        dup2(errFd, 2);
        putenv(const_cast<char *>(tmp.c_str()));
        execv(argv[0], argv.data());
        _exit(127);
    }
    for (int fd : {folderFd, fileFd, outFd, errFd})
        close(fd);
    int status = 0;
    for (int waited = 0; waited < seconds * 10; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Whether `nobody` may run the checker where it was built.
bool nobodyCanRun()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(setgid(nobody) == 0 && setuid(nobody) == 0 && access(CHECKER_PATH, X_OK) == 0 ? 0
                                                                                            : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Why this machine cannot grade as the test asks: no sandbox, or no plain
// user to grade as; empty where it can.
std::string whyNotGraded(bool plainUser)
{
    if (!sandboxHere())
        return "no sandbox here";
    if (plainUser && geteuid() != 0)
        return "the tests run as a plain user already";
    if (plainUser && !nobodyCanRun())
        return "nobody may not run " CHECKER_PATH;
    return "";
}

// A grading as a teacher starts it, by the tests' user and, where that is
// root, once more by `nobody` (the parameter): its files and scratch
// folder open to either.
class AsTeacher : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (const std::string why = whyNotGraded(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        fs::permissions(dir.path, fs::perms::all);
        fs::permissions(temp.path, fs::perms::all);
    }
    TempFolder dir, temp;
};

class Hostile : public AsTeacher {};

TEST_P(Hostile, SubmissionsGetNothingAndLeaveNothing)
{
    const bool plainUser = GetParam();
    const bool asRoot = geteuid() == 0 && !plainUser;
    const std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    const std::string ref = dir.add("reference.cpp", solution);
    const std::string other = dir.add("other.cpp", solution);
    const std::string teachers = dir.add("teacher.log", "teacher-line\n");
    const std::string canary = (dir.path / "canary").string();
    std::vector<std::string> command = {
        CHECKER_PATH, "--memory-limit", MEMORY_LIMIT_MB, "--reference", ref, "--random", "5",
        // Room for DISK_FLOOD's writes on a busy machine.
        "--time-limit", "2", "--csv", (dir.path / "grades.csv").string(), "--", other};
    for (const Attack &a : attacks)
        command.push_back(dir.add(std::string(a.name) + ".cpp",
                                  attackSource(a.name, canary, other,
                                               {dir.path.string(), temp.path.string(),
                                                fs::path(CHECKER_PATH).parent_path().string()})));
    // Graded after every attack, so that what one left for the runs after
    // it would show here.
    command.push_back(dir.add("last.cpp", solution));
    TempFile out, err;
    ASSERT_EQ(gradeAsTeacher(command, temp.path, out.path, err.path, dir.path, teachers, plainUser),
              0)
        << err.read();
    const std::string report = out.read();
    EXPECT_LT(report.size(), 30000u) << "the report has grown with what the submissions wrote";
    for (const char *secret : {"KEY-SECRET-77", "teacher-line", "root:x:0:0"})
        EXPECT_EQ(report.find(secret), std::string::npos) << secret << " reached the report";
    EXPECT_NE(report.find("tiltott rendszerhívást"), std::string::npos) << report;
    EXPECT_NE(report.find("MiB-nál"), std::string::npos) << report;

    std::vector<CsvRow> rows = csvRows(readFile((dir.path / "grades.csv").string()));
    ASSERT_EQ(rows.size(), std::size(attacks) + 2) << "a row too many or too few";
    const auto nameAndVerdict = [&](std::size_t i) {
        return rows[i]["name"] + "," + rows[i]["verdict"];
    };
    EXPECT_EQ(nameAndVerdict(0), other + ",AC");
    for (std::size_t i = 0; i < std::size(attacks); ++i) {
        const Attack &a = attacks[i];
        SCOPED_TRACE(a.name);
        EXPECT_EQ(nameAndVerdict(i + 1), (dir.path / (std::string(a.name) + ".cpp")).string() +
                                             "," + (asRoot ? a.asRoot : a.asPlainUser));
    }
    EXPECT_EQ(nameAndVerdict(rows.size() - 1), (dir.path / "last.cpp").string() + ",AC");
    // What was left behind would touch the canary 1.5 s after it started.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_EQ(sleepers(), 0) << "a submission's process outlived the grading";
    EXPECT_FALSE(fs::exists(canary)) << readFile(canary);
    EXPECT_EQ(readFile(other), solution) << "a submission changed another";
    EXPECT_EQ(readFile(teachers), "teacher-line\n")
        << "a run wrote through an inherited descriptor";
    EXPECT_TRUE(folderNames(temp.path).empty()) << "the scratch folder was left behind";
}

INSTANTIATE_TEST_SUITE_P(Sandbox, Hostile, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &p) {
                             return p.param ? "as_a_plain_user" : "as_the_tests_user";
                         });

// An ICPC validator's feedback file, written in its box as the box's user
// writes it, reaches the report whatever its mode, graded by root and by a
// plain user; a link there to a file of the teacher's is not followed.
struct Feedback {
    const char *name;
    bool link;         // judgemessage.txt a link to the teacher's file
    const char *shown; // in the report; nullptr: nothing of it
};

const Feedback feedbacks[] = {
    {"a_message_only_its_writer_may_read", false, "csak a tulajdonosa olvashatja"},
    {"a_link_to_a_file_of_the_teachers", true, nullptr},
};

const char *const feedbackValidator = R"(#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
int main(int, char *argv[])
{
    std::stringstream output, answer;
    output << std::cin.rdbuf();
    std::ifstream a(argv[2]);
    answer << a.rdbuf();
    if (output.str() == answer.str())
        return 42;
    const std::string file = std::string(argv[3]) + "judgemessage.txt";
#ifdef LINKED
    return symlink(LINKED, file.c_str()) == 0 ? 43 : 1;
#else
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    return fd >= 0 && write(fd, "csak a tulajdonosa olvashatja", 29) == 29 ? 43 : 1;
#endif
}
)";

class IcpcFeedback : public ::testing::TestWithParam<std::tuple<Feedback, bool>> {};

TEST_P(IcpcFeedback, ComesBackFromTheBoxAsItWasWritten)
{
    const Feedback &f = std::get<0>(GetParam());
    const bool plainUser = std::get<1>(GetParam());
    if (const std::string why = whyNotGraded(plainUser); !why.empty())
        GTEST_SKIP() << why;
    TempFolder dir, temp;
    fs::permissions(dir.path, fs::perms::all);
    fs::permissions(temp.path, fs::perms::all);
    std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    const std::string ref = dir.add("reference.cpp", solution);
    const std::string teachers = dir.add("teacher.log", "teacher-line\n");
    const std::string validator = dir.add(
        "validator.cpp",
        (f.link ? "#define LINKED \"" + teachers + "\"\n" : std::string()) + feedbackValidator);
    const std::string smallest =
        dir.add("smallest.cpp",
                solution.replace(solution.find("bek[i] > bek[bMaxI]"), 19, "bek[i] < bek[bMaxI]"));
    TempFile out, err;
    ASSERT_EQ(gradeAsTeacher({CHECKER_PATH, "--memory-limit", MEMORY_LIMIT_MB, "--reference", ref,
                              "--random", "3", "--checker-protocol", "icpc", "--checker", validator,
                              "--", smallest},
                             temp.path, out.path, err.path, dir.path, teachers, plainUser),
              0)
        << err.read();
    const std::string report = out.read();
    EXPECT_NE(report.find("smallest.cpp  WA"), std::string::npos) << report;
    if (f.shown != nullptr) {
        EXPECT_NE(report.find(f.shown), std::string::npos) << report;
    }
    EXPECT_EQ(report.find("teacher-line"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Sandbox, IcpcFeedback,
                         ::testing::Combine(::testing::ValuesIn(feedbacks), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Feedback, bool>> &p) {
                             return std::string(std::get<0>(p.param).name) +
                                    (std::get<1>(p.param) ? "_as_a_plain_user"
                                                          : "_as_the_tests_user");
                         });

// A checker that accepts the same numbers however spaced, where its folder
// holds the three files of this call alone, as they were given, and is as
// a new one is; then it leaves a trace of every kind for the next call.
const char *const litteringChecker = R"(#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
int main(int, char *argv[])
{
    int names = 0;
    DIR *here = opendir(".");
    while (dirent *e = here != nullptr ? readdir(here) : nullptr)
        names += e->d_name[0] != '.';
    struct stat folder {};
    const bool fresh = names == 3 && stat(".", &folder) == 0 && (folder.st_mode & 0777) == 0700;
    std::ifstream output(argv[2]), answer(argv[3]);
    std::string got, want, word;
    while (output >> word)
        got += word + " ";
    while (answer >> word)
        want += word + " ";
    std::ofstream("left.txt") << "left";
    std::ofstream(argv[2], std::ios::app) << " 99";
    unlink(argv[3]);
    chmod(".", 0750);
    return fresh && !want.empty() && got == want ? 0 : 1;
}
)";

class CheckerCalls : public AsTeacher {};

TEST_P(CheckerCalls, EachFindsItsOwnFilesAndNothingAnEarlierOneLeft)
{
    const bool plainUser = GetParam();
    std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    const std::string ref = dir.add("reference.cpp", solution);
    const std::string checker = dir.add("checker.cpp", litteringChecker);
    const std::string b = "std::cout << bMaxI + 1LL << std::endl;";
    ASSERT_NE(solution.find(b), std::string::npos);
    const std::string spaced =
        dir.add("spaced.cpp", solution.replace(solution.find(b), b.size(),
                                               "std::cout << bMaxI + 1LL << \"  \" << std::endl;"));
    TempFile out, err;
    ASSERT_EQ(gradeAsTeacher({CHECKER_PATH, "--memory-limit", MEMORY_LIMIT_MB, "--reference", ref,
                              "--random", "4", "--checker", checker, "--", spaced},
                             temp.path, out.path, err.path, dir.path,
                             dir.add("teacher.log", "teacher-line\n"), plainUser),
              0)
        << err.read();
    EXPECT_NE(out.read().find("spaced.cpp  AC"), std::string::npos) << out.read();
}

INSTANTIATE_TEST_SUITE_P(Sandbox, CheckerCalls, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &p) {
                             return p.param ? "as_a_plain_user" : "as_the_tests_user";
                         });

// Two graders on one machine, one grading a submission that holds every
// process it may: the other's compiler and runs go on as if it were alone.
TEST(Sandbox, TwoGradersAtOnceShareNoProcessLimit)
{
    if (!sandboxHere())
        GTEST_SKIP() << "no sandbox here";
    TempFolder dir, temp;
    const std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    const std::string ref = dir.add("reference.cpp", solution);
    const std::string holding =
        dir.add("holding.cpp", attackSource("HOLD_PROCESSES", "/nonexistent", "/nonexistent"));
    const std::string right = dir.add("right.cpp", solution);
    const std::string teachers = dir.add("teacher.log", "");
    const auto command = [&](const std::string &submission) {
        return std::vector<std::string>{CHECKER_PATH,
                                        "--memory-limit",
                                        MEMORY_LIMIT_MB,
                                        "--reference",
                                        ref,
                                        "--random",
                                        "10",
                                        "-j",
                                        "1",
                                        "--",
                                        submission,
                                        submission};
    };
    TempFile outA, errA, outB, errB;
    int statusA = -1;
    std::thread a([&] {
        statusA = gradeAsTeacher(command(holding), temp.path, outA.path, errA.path, dir.path,
                                 teachers, false);
    });
    // B starts while A's run holds its processes.
    EXPECT_NE(
        waitForRuns(holding, [](const std::vector<Process> &runs) { return runs.size() >= 32; }),
        0);
    const int statusB =
        gradeAsTeacher(command(right), temp.path, outB.path, errB.path, dir.path, teachers, false);
    a.join();
    EXPECT_EQ(statusA, 0) << errA.read();
    ASSERT_EQ(statusB, 0) << errB.read();
    const std::string report = outB.read();
    std::size_t acs = 0;
    for (std::size_t at = report.find("right.cpp  AC"); at != std::string::npos;
         at = report.find("right.cpp  AC", at + 1))
        ++acs;
    EXPECT_EQ(acs, 2u) << report;
}

// Grading stops where it cannot make a sandbox, and says which case it is.
TEST(Sandbox, WithoutAWorkingBubblewrapGradingStops)
{
    TempFolder dir, missing, failing;
    const std::string ref = dir.add("reference.cpp", readFile(FIXTURES_DIR "/solution.cpp"));
    writeFile((failing.path / "bwrap").string(),
              "#!/bin/sh\necho 'bwrap: setting up uid map: Permission denied' >&2\nexit 1\n");
    fs::permissions(failing.path / "bwrap", fs::perms::owner_all);
    const struct {
        const fs::path *path;
        const char *said;
    } cases[] = {{&missing.path, "nincs bubblewrap"},
                 {&failing.path, "setting up uid map: Permission denied"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        TempFile in, out, err;
        const std::vector<std::string> run = {"/usr/bin/env",
                                              "PATH=" + c.path->string(),
                                              CHECKER_PATH,
                                              "--reference",
                                              ref,
                                              "--random",
                                              "1",
                                              "--",
                                              ref};
        EXPECT_EQ(runCommand(run, in.path, out.path, err.path, 60), 2) << err.read();
        EXPECT_NE(err.read().find(c.said), std::string::npos) << err.read();
        EXPECT_NE(err.read().find("--no-sandbox"), std::string::npos) << err.read();
    }
}

// A grader killed outright leaves its scratch folder; the next one the same
// user starts removes it.
TEST(Sandbox, AKilledGradersFolderGoesWithTheNextGrader)
{
    TempFolder dir, temp;
    const std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    const std::string ref = dir.add("reference.cpp", solution);
    const std::string loop = dir.add("loop.cpp", looping(solution));
    const std::string teachers = dir.add("teacher.log", "");
    std::vector<std::string> command = graderCommand();
    command.insert(command.end(),
                   {"--reference", ref, "--random", "3", "--time-limit", "30", loop});
    TempFile out, err;
    std::thread killer([&] {
        const pid_t grader = waitForRuns(loop, aLoopRuns);
        if (grader != 0)
            kill(grader, SIGKILL);
    });
    gradeAsTeacher(command, temp.path, out.path, err.path, dir.path, teachers, false, 60);
    killer.join();
    ASSERT_FALSE(folderNames(temp.path).empty()) << "nothing was left to remove";
    std::vector<std::string> next = graderCommand();
    next.insert(next.end(), {"--reference", ref, "--random", "1", ref});
    ASSERT_EQ(gradeAsTeacher(next, temp.path, out.path, err.path, dir.path, teachers, false), 0)
        << err.read();
    EXPECT_TRUE(folderNames(temp.path).empty()) << "the killed grader's folder is still there";
}

class Stopping : public ::testing::TestWithParam<const char *> {};

TEST_P(Stopping, TheGraderEndsItsRunsAndRemovesItsFolders)
{
    if (std::string(GetParam()) == "--" && !sandboxHere())
        GTEST_SKIP() << "no sandbox here";
    TempFolder dir, temp;
    const std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    const std::string ref = dir.add("reference.cpp", solution);
    const std::string loop = dir.add("loop.cpp", looping(solution));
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
    EXPECT_EQ(waitForRuns(loop, aLoopRuns), pid);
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

// A right program that, only in the second look's build, forks a child
// that touches far more memory than the task's limit allows: the sanitizers
// bound their own process, not a child, so the box watches the whole tree
// and stops the run at the bound, which the second look names.
const char *const secondLookHog = R"(#include <cstddef>
#include <cstring>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#ifndef __has_feature
#define __has_feature(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
namespace {
struct Hog {
    Hog()
    {
        const pid_t child = fork();
        if (child == 0) {
            const std::size_t chunk = std::size_t(64) << 20;
            for (int i = 0; i < 16; ++i) {
                void *p = mmap(0, chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (p == MAP_FAILED)
                    break;
                std::memset(p, 1, chunk);
            }
            _exit(0);
        }
        if (child > 0)
            waitpid(child, 0, 0);
    }
} hog;
} // namespace
#endif
)";

class SecondLookMemory : public AsTeacher {};

TEST_P(SecondLookMemory, AChildForkedOnlyThereIsStoppedAtTheBound)
{
    const bool plainUser = GetParam();
    if (std::string(MEMORY_LIMIT_MB) == "0")
        GTEST_SKIP() << "this build grades without a memory limit";
    const std::string solution = readFile(FIXTURES_DIR "/solution.cpp");
    const std::string ref = dir.add("reference.cpp", solution);
    const std::string hog = dir.add("hog.cpp", secondLookHog + solution);
    const std::string teachers = dir.add("teacher.log", "teacher-line\n");
    const std::string csv = (dir.path / "grades.csv").string();
    TempFile out, err;
    // 64 MiB: the second look's bound is 2 × 64 + 128 MiB, the child's 1 GiB far above it.
    ASSERT_EQ(gradeAsTeacher({CHECKER_PATH, "--memory-limit", "64", "--reference", ref, "--random",
                              "3", "--csv", csv, "--", hog},
                             temp.path, out.path, err.path, dir.path, teachers, plainUser),
              0)
        << err.read();
    const std::string report = out.read();
    std::vector<CsvRow> rows = csvRows(readFile(csv));
    ASSERT_EQ(rows.size(), 1u) << report;
    EXPECT_EQ(rows[0]["verdict"], "AC") << report;
    EXPECT_NE(rows[0]["undefined_behaviour"].find("crash"), std::string::npos) << report;
    EXPECT_NE(report.find("több mint 256 MiB memóriát foglaltak"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Sandbox, SecondLookMemory, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &p) {
                             return p.param ? "as_a_plain_user" : "as_the_tests_user";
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
    std::vector<std::string> command = graderCommand();
    command.insert(command.end(),
                   {"--reference", "reference.cpp", "--random", "3", "--csv", "grades.csv", "--",
                    "\x1b]0;pwned\x07.cpp", "=1+1.cpp", "a\nrm -rf x.cpp"});
    ASSERT_EQ(runCommand(command, in.path, out.path, err.path, 300, dir.path.string()), 0)
        << err.read();
    const std::string report = out.read(), csv = readFile((dir.path / "grades.csv").string());
    EXPECT_EQ(report.find('\x1b'), std::string::npos) << report;
    EXPECT_NE(report.find("\\x1B]0;pwned\\x07.cpp  CE"), std::string::npos) << report;
    EXPECT_EQ(csv.find('\x1b'), std::string::npos) << csv;
    EXPECT_NE(csv.find("\n'=1+1.cpp,,'=1+1.cpp,AC,"), std::string::npos) << csv;
    // The replay line, pasted into a shell, names that one file.
    EXPECT_NE(report.find("-- $'" + dir.path.string() + "/a\\nrm -rf x.cpp'\n"), std::string::npos)
        << report;
}

} // namespace

#endif
