// Runs the built program as a child process with a given standard input and
// checks what it writes to each stream, to both streams in one file (the order a
// shared console shows), and its exit status.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace {

// The program under test: the one this build made, unless FELADAT names another.
std::string program()
{
    const char *p = std::getenv("FELADAT");
    return p != nullptr && *p != '\0' ? p : FELADAT_PATH;
}

// A scratch file, removed when it goes out of scope.
struct TempFile {
    std::string path;

    explicit TempFile(const std::string &content = "")
    {
        std::string name = ::testing::TempDir() + "feladat_test.XXXXXX";
        std::vector<char> buf(name.begin(), name.end());
        buf.push_back('\0');
        int fd = mkstemp(buf.data());
        if (fd < 0)
            throw std::runtime_error("mkstemp failed");
        path = buf.data();
        for (size_t done = 0; done < content.size();) {
            ssize_t w = write(fd, content.data() + done, content.size() - done);
            if (w <= 0)
                throw std::runtime_error("write failed");
            done += static_cast<size_t>(w);
        }
        close(fd);
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile() { unlink(path.c_str()); }

    std::string read() const
    {
        std::string s;
        int fd = open(path.c_str(), O_RDONLY);
        char chunk[4096];
        ssize_t r;
        while ((r = ::read(fd, chunk, sizeof chunk)) > 0)
            s.append(chunk, static_cast<size_t>(r));
        close(fd);
        return s;
    }
};

// Exit status of a reaped child; -1 when it did not exit normally (a signal).
int exitStatus(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t spawn(posix_spawn_file_actions_t *actions)
{
    std::string prog = program();
    char *argv[] = {&prog[0], nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, prog.c_str(), actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + prog);
    return pid;
}

// Standard input from inPath, standard output to outPath, standard error to
// errPath. The same path for both opens one file for both, so that its bytes
// stand in the order the program wrote them.
int run(const std::string &inPath, const std::string &outPath, const std::string &errPath)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
    if (errPath == outPath)
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
    else
        posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);
    return exitStatus(spawn(&fa));
}

struct Transcript {
    std::string out, err, both;
    int status = -1, bothStatus = -1;
};

Transcript converse(const std::string &input)
{
    TempFile in(input), out, err, both;
    Transcript t;
    t.status = run(in.path, out.path, err.path);
    t.out = out.read();
    t.err = err.read();
    t.bothStatus = run(in.path, both.path, both.path);
    t.both = both.read();
    return t;
}

TEST(Dialogue, WorkedExampleAsConsoleAndGraderSeeIt)
{
    Transcript t = converse("3\n5 -2 7\n");
    EXPECT_EQ(t.out, "1\n"
                     "1\n"
                     "NEM\n"
                     "3 6 -1 8 ");
    EXPECT_EQ(t.err, "Feladat-tema\n"
                     "\n"
                     "Elemszam (1..100):Sorozat-elemek:\n"
                     "1.:2.:3.:Eredmenyek:\n"
                     "a: b: c: d: ");
    EXPECT_EQ(t.both, "Feladat-tema\n"
                      "\n"
                      "Elemszam (1..100):Sorozat-elemek:\n"
                      "1.:2.:3.:Eredmenyek:\n"
                      "a: 1\n"
                      "b: 1\n"
                      "c: NEM\n"
                      "d: 3 6 -1 8 ");
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.bothStatus, 0);
}

// Standard error up to the results: the title, the count prompt, the heading
// and `prompts` numbered element prompts.
std::string dialogue(int prompts)
{
    std::string s = "Feladat-tema\n\nElemszam (1..100):Sorozat-elemek:\n";
    for (int i = 1; i <= prompts; ++i)
        s += std::to_string(i) + ".:";
    return s;
}

// "from from+1 ... to ", each number followed by a blank.
std::string upTo(int from, int to)
{
    std::string s;
    for (int v = from; v <= to; ++v)
        s += std::to_string(v) + ' ';
    return s;
}

// Tasks a, b and c have no computation, so every run reports 1, 1 and NEM;
// the rows differ in the element prompts and in the d line.
struct Case {
    const char *name;
    std::string input;
    int prompts;
    std::string dLine;
};

std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.name; }

class DialogueCase : public ::testing::TestWithParam<Case> {};

TEST_P(DialogueCase, Transcript)
{
    const Case &c = GetParam();
    Transcript t = converse(c.input);
    EXPECT_EQ(t.out, "1\n1\nNEM\n" + c.dLine);
    EXPECT_EQ(t.err, dialogue(c.prompts) + "Eredmenyek:\na: b: c: d: ");
    EXPECT_EQ(t.both, dialogue(c.prompts) + "Eredmenyek:\na: 1\nb: 1\nc: NEM\nd: " + c.dLine);
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.bothStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DialogueCase,
    ::testing::Values(
        Case{"one_line", "3\n5 -2 7\n", 3, "3 6 -1 8 "},
        Case{"one_value_per_line", "3\n5\n-2\n7\n", 3, "3 6 -1 8 "},
        Case{"count_zero", "0\n", 0, "0 "},
        Case{"count_negative", "-4\n", 0, "-4 "},
        Case{"letters_for_count", "abc\n", 0, "0 "},
        // The failed read stops every later one: 9 is never read.
        Case{"letters_among_elements", "3\n8 abc 9\n", 3, "3 9 1 1 "},
        Case{"empty_input", "", 0, "0 "},
        Case{"input_ends_early", "3\n8\n", 3, "3 9 1 1 "},
        Case{"count_at_capacity", "100\n" + upTo(1, 100), 100, "100 " + upTo(2, 101)},
        Case{"count_above_capacity", "150\n" + upTo(1, 150), 100, "100 " + upTo(2, 101)},
        // Out of int range: stored neither as 0 nor as the clamped limit.
        Case{"count_out_of_range", "99999999999\n3\n", 0, "0 "},
        Case{"element_out_of_range", "3\n5 99999999999 7\n", 3, "3 6 1 1 "},
        Case{"largest_int_element", "1\n2147483647\n", 1, "1 2147483648 "},
        Case{"smallest_int_element", "1\n-2147483648\n", 1, "1 -2147483647 "}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Reads from fd into seen until it holds at least `size` bytes. False on end of
// file or when the deadline passes first.
bool readUntil(int fd, std::string &seen, size_t size, std::chrono::steady_clock::time_point deadline)
{
    while (seen.size() < size) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char chunk[256];
        ssize_t r = read(fd, chunk, sizeof chunk);
        if (r <= 0)
            return false;
        seen.append(chunk, static_cast<size_t>(r));
    }
    return true;
}

// Answers each prompt only once it has arrived: a prompt left in a buffer
// while the program waits for its answer times out here.
TEST(Dialogue, EachPromptArrivesBeforeTheProgramWaits)
{
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], err[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(err), 0);
    TempFile out;

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.path.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    for (int fd : {in[0], in[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&fa, fd);
    pid_t pid = spawn(&fa);
    close(in[0]);
    close(err[1]);

    // Kills the program if an assertion leaves it waiting for input.
    struct Reaper {
        pid_t pid;
        int status = -1;
        int finish()
        {
            if (pid > 0)
                status = exitStatus(pid);
            pid = 0;
            return status;
        }
        ~Reaper()
        {
            if (pid > 0) {
                kill(pid, SIGKILL);
                finish();
            }
        }
    } child{pid};

    struct Step {
        const char *prompt, *answer;
    };
    const Step steps[] = {{"Feladat-tema\n\nElemszam (1..100):", "3\n"},
                          {"Sorozat-elemek:\n1.:", "5\n"},
                          {"2.:", "-2\n"},
                          {"3.:", "7\n"}};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string seen, expected;
    for (const Step &s : steps) {
        expected += s.prompt;
        ASSERT_TRUE(readUntil(err[0], seen, expected.size(), deadline))
            << "waiting for prompt \"" << s.prompt << "\"; standard error so far: \"" << seen << '"';
        ASSERT_EQ(seen, expected);
        std::string answer = s.answer;
        ASSERT_EQ(write(in[1], answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    }
    close(in[1]);
    expected += "Eredmenyek:\na: b: c: d: ";
    readUntil(err[0], seen, expected.size() + 1, deadline); // to end of file
    close(err[0]);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(child.finish(), 0);
    EXPECT_EQ(out.read(), "1\n1\nNEM\n3 6 -1 8 ");
}

class FullDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/dev/full", W_OK) != 0)
            GTEST_SKIP() << "no /dev/full here";
    }
};

TEST_F(FullDevice, ResultsThatCannotBeWrittenAreNoSuccess)
{
    TempFile in("3\n5 -2 7\n"), err;
    EXPECT_EQ(run(in.path, "/dev/full", err.path), 1);
    EXPECT_EQ(err.read(), dialogue(3) + "Eredmenyek:\na: b: c: d: ");
}

TEST_F(FullDevice, PromptsThatCannotBeWrittenChangeNoResult)
{
    TempFile in("3\n5 -2 7\n"), out;
    EXPECT_EQ(run(in.path, out.path, "/dev/full"), 0);
    EXPECT_EQ(out.read(), "1\n1\nNEM\n3 6 -1 8 ");
}

} // namespace
