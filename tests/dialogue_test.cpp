// Runs the built program as a child process with a given standard input and
// checks what it writes to each stream, to both streams in one file (the order a
// shared console shows), and its exit status.

#include "program.h"

#include <poll.h>

#include <chrono>
#include <csignal>

namespace {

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
    EXPECT_EQ(t.out, eol("1\n"
                         "1\n"
                         "NEM\n"
                         "3 6 -1 8 "));
    EXPECT_EQ(t.err, eol("Feladat-tema\n"
                         "\n"
                         "Elemszam (1..100):Sorozat-elemek:\n"
                         "1.:2.:3.:Eredmenyek:\n"
                         "a: b: c: d: "));
    EXPECT_EQ(t.both, eol("Feladat-tema\n"
                          "\n"
                          "Elemszam (1..100):Sorozat-elemek:\n"
                          "1.:2.:3.:Eredmenyek:\n"
                          "a: 1\n"
                          "b: 1\n"
                          "c: NEM\n"
                          "d: 3 6 -1 8 "));
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.bothStatus, 0);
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

std::ostream &operator<<(std::ostream &os, const Case &c)
{
    return os << c.name;
}

class DialogueCase : public ::testing::TestWithParam<Case> {};

TEST_P(DialogueCase, Transcript)
{
    const Case &c = GetParam();
    Transcript t = converse(c.input);
    EXPECT_EQ(t.out, eol("1\n1\nNEM\n" + c.dLine));
    EXPECT_EQ(t.err, eol(dialogue(c.prompts) + "Eredmenyek:\na: b: c: d: "));
    EXPECT_EQ(t.both, eol(dialogue(c.prompts) + "Eredmenyek:\na: 1\nb: 1\nc: NEM\nd: " + c.dLine));
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.bothStatus, 0);
}

const Case cases[] = {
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
    Case{"smallest_int_element", "1\n-2147483648\n", 1, "1 -2147483647 "},
};

INSTANTIATE_TEST_SUITE_P(Inputs, DialogueCase, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

// Reads from fd into seen until it holds at least `size` bytes. False on end of
// file or when the deadline passes first.
bool readUntil(int fd, std::string &seen, size_t size,
               std::chrono::steady_clock::time_point deadline)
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
        expected += eol(s.prompt);
        ASSERT_TRUE(readUntil(err[0], seen, expected.size(), deadline))
            << "waiting for prompt \"" << s.prompt << "\"; standard error so far: \"" << seen
            << '"';
        ASSERT_EQ(seen, expected);
        std::string answer = s.answer;
        ASSERT_EQ(write(in[1], answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    }
    close(in[1]);
    expected += eol("Eredmenyek:\na: b: c: d: ");
    readUntil(err[0], seen, expected.size() + 1, deadline); // to end of file
    close(err[0]);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(child.finish(), 0);
    EXPECT_EQ(out.read(), eol("1\n1\nNEM\n3 6 -1 8 "));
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
    EXPECT_EQ(err.read(), eol(dialogue(3) + "Eredmenyek:\na: b: c: d: "));
}

TEST_F(FullDevice, PromptsThatCannotBeWrittenChangeNoResult)
{
    TempFile in("3\n5 -2 7\n"), out;
    EXPECT_EQ(run(in.path, out.path, "/dev/full"), 0);
    EXPECT_EQ(out.read(), eol("1\n1\nNEM\n3 6 -1 8 "));
}

} // namespace
