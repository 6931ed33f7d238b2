// What holds for the program whatever its tasks compute: the whole dialogue on
// standard error, prompts that arrive before the program waits, labels and
// values in order on a shared console, the shape of the report, and the exit
// status. A task filled in correctly keeps all of it.

#include "compare.h"
#include "dialogues.h"
#include "program.h"

#include <regex>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#endif

namespace {

// A text in one short line, its line breaks shown as \n, cut to 60 bytes.
std::string brief(const std::string &text)
{
    std::string s;
    for (char c : text.substr(0, 60))
        s += c == '\n' ? std::string("\\n") : std::string(1, c);
    return '"' + s + (text.size() > 60 ? "...\"" : "\"");
}

// Each check gives what is wrong, in one short line for the student, or
// nothing.

// Where the dialogue first differs from the skeleton's: that line of each.
std::string changedPrompt(const std::string &expected, const std::string &actual)
{
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    const std::size_t from = at == 0 ? 0 : expected.rfind('\n', at - 1) + 1;
    const auto lineAt = [from](const std::string &text) {
        return text.substr(from, text.find('\n', from) - from);
    };
    return "a párbeszéd megváltozott: a sablon kérdései és címkéi maradjanak, ahogy vannak (az "
           "ellenőrzők ezeket olvassák, a feladat címét is); várt: " +
           brief(lineAt(expected)) + ", kapott: " + brief(lineAt(actual));
}

// Three result lines, then the d line: a count k and k numbers (none when k
// is not positive), each followed by a blank, with no line break.
std::string reportProblem(const std::string &out)
{
    static const std::regex head("(-?[0-9]+)\n(-?[0-9]+)\n(IGEN|NEM)\n((-?[0-9]+ )*)");
    std::smatch m;
    if (!std::regex_match(out, m, head)) {
        if (!out.empty() && out.back() == '\n')
            return "a d sor végén sortörés van (std::endl vagy \"\\n\"), pedig nem kell: " +
                   brief(out);
        return "a kimenetben a négy eredménysoron (a–d) kívül más is van; a hibakereséshez írt "
               "kiírásaid a std::cerr-re menjenek: " +
               brief(out);
    }
    std::istringstream d(m[4].str());
    long long count = 0, value = 0, numbers = 0;
    if (!(d >> count))
        return "a d sorban nincs darabszám: " + brief(out);
    while (d >> value)
        ++numbers;
    if (numbers != (count > 0 ? count : 0))
        return "a d sor darabszáma " + std::to_string(count) + ", de " + std::to_string(numbers) +
               " sorszám követi: " + brief(m[4].str());
    return "";
}

const char *const labels[] = {"a: ", "b: ", "c: ", "d: "};

// Standard error as every task keeps it: the dialogue up to the results
// heading exactly, then the four labels in order. A task may write lines of
// its own between them (a debug line on std::cerr).
std::string dialogueProblem(const std::string &written, int prompts)
{
    const std::string err = check::unixLineEnds(written);
    const std::string head = dialogue(prompts) + "Eredmenyek:\n";
    if (err.compare(0, head.size(), head) != 0)
        return changedPrompt(head, err);
    size_t pos = head.size();
    for (const char *label : labels) {
        pos = err.find(label, pos);
        if (pos == std::string::npos)
            return std::string("hiányzik ") + (label[0] == 'a' ? "az" : "a") + " \"" + label +
                   "\" címke, vagy rossz helyen van";
        pos += 3;
    }
    return "";
}

// The shared console: the dialogue, then each result value after its label
// and before the next label.
std::string consoleProblem(const std::string &bothWritten, const std::string &outWritten,
                           int prompts)
{
    const std::string both = check::unixLineEnds(bothWritten),
                      out = check::unixLineEnds(outWritten);
    const std::string head = dialogue(prompts) + "Eredmenyek:\n";
    if (both.compare(0, head.size(), head) != 0)
        return "a konzolon valami a kérdések közé került: " + brief(both);
    size_t pos = head.size(), line = 0;
    for (size_t k = 0; k < 4; ++k) {
        size_t end = k < 3 ? out.find('\n', line) : out.size();
        end = end == std::string::npos ? out.size() : end + (k < 3 ? 1 : 0);
        const std::string value = out.substr(line, end - line);
        line = end;
        pos = both.find(labels[k], pos);
        const size_t at = pos == std::string::npos ? pos : both.find(value, pos + 3);
        const size_t next = k < 3 && pos != std::string::npos ? both.find(labels[k + 1], pos + 3)
                                                              : std::string::npos;
        if (at == std::string::npos || (next != std::string::npos && at > next))
            return "a kimenet " + std::to_string(k + 1) + ". sora (" + brief(value) + ") nem " +
                   (k == 0 ? "az" : "a") + " \"" + labels[k] +
                   "\" címke után jelenik meg; ha a kimenetnek négynél több sora van, "
                   "valószínűleg egy hibakereső kiírás került a std::cout-ra (a std::cerr-t "
                   "használd)";
        pos = at + value.size();
    }
    return "";
}

class TaskDialogue : public ::testing::TestWithParam<Case> {};

TEST_P(TaskDialogue, PromptsLabelsOrderAndShape)
{
    const Case &c = GetParam();
    Transcript t = converse(c.input);
    std::string why = dialogueProblem(t.err, c.prompts);
    if (why.empty())
        why = consoleProblem(t.both, t.out, c.prompts);
    if (why.empty())
        why = reportProblem(check::unixLineEnds(t.out));
    if (why.empty() && (t.status != 0 || t.bothStatus != 0))
        why = "a program kilépési kódja " +
              std::to_string(t.status != 0 ? t.status : t.bothStatus) + ", nem 0";
    if (!why.empty())
        ADD_FAILURE() << "bemenet " << brief(c.input) << ": " << why;
}

INSTANTIATE_TEST_SUITE_P(Inputs, TaskDialogue, ::testing::ValuesIn(cases), nameOf<Case>);

#ifndef _WIN32

// Two dialogues in one file, read by two runs in turn through one open file:
// each run must leave the other's input unread, so each reports what it
// reports alone.
TEST(SharedInput, TwoRunsInTurnEachGetTheirOwnDialogue)
{
    if (windowsBuild())
        GTEST_SKIP() << "a Windows C runtime keeps what it has read ahead";
    const std::string first = "3\n5 -2 7\n", second = "2\n1 2\n";
    TempFile in(first + second), out, err;
    std::vector<std::string> command = {"/bin/sh", "-c", "\"$@\"; printf '|'; \"$@\"", "sh"};
    for (const std::string &w : programCommand())
        command.push_back(w);
    ASSERT_EQ(runCommand(command, in.path, out.path, err.path), 0);
    EXPECT_EQ(out.read(), converse(first).out + "|" + converse(second).out);
}

// Reads from fd into seen until it holds at least `size` bytes. False on end of
// file, when the deadline passes first, or as soon as what came differs from
// `expected` (where given): a changed prompt fails at once.
bool readUntil(int fd, std::string &seen, size_t size,
               std::chrono::steady_clock::time_point deadline,
               const std::string *expected = nullptr)
{
    while (seen.size() < size) {
        if (expected != nullptr && expected->compare(0, seen.size(), seen) != 0)
            return false;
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
// while the program waits for its answer times out here. Standard input and
// standard error are named pipes, which the run opens in that order.
TEST(LiveDialogue, EachPromptArrivesBeforeTheProgramWaits)
{
    std::signal(SIGPIPE, SIG_IGN);
    TempFile inPipe, errPipe, out;
    for (const TempFile *f : {&inPipe, &errPipe}) {
        std::filesystem::remove(f->path);
        ASSERT_EQ(mkfifo(f->path.c_str(), 0600), 0);
    }
    int status = -2;
    std::thread child([&] { status = run(inPipe.path, out.path, errPipe.path); });
    // Close-on-exec, or the run would hold its own input open and never see its end.
    const int in = open(inPipe.path.c_str(), O_WRONLY | O_CLOEXEC);
    const int err = open(errPipe.path.c_str(), O_RDONLY | O_CLOEXEC);

    struct Step {
        const char *prompt, *answer;
    };
    const Step steps[] = {{"Feladat-tema\n\nElemszam (1..100):", "3\n"},
                          {"Sorozat-elemek:\n1.:", "5\n"},
                          {"2.:", "-2\n"},
                          {"3.:", "7\n"}};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string seen, expected;
    bool answered = true;
    for (const Step &s : steps) {
        expected += eol(s.prompt);
        answered = readUntil(err, seen, expected.size(), deadline, &expected) && seen == expected;
        if (!answered)
            break;
        std::string answer = s.answer;
        answered = write(in, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    }
    close(in); // ends the program's input, whatever went wrong
    if (answered)
        readUntil(err, seen, std::string::npos, deadline); // to end of file
    close(err);
    child.join();
    if (!answered)
        ADD_FAILURE() << (expected.compare(0, seen.size(), seen) != 0
                              ? changedPrompt(expected, seen)
                              : "a program nem írta ki a következő kérdést, mielőtt a választ "
                                "várta; eddig ennyit írt: " +
                                    brief(seen));
    else if (!dialogueProblem(seen, 3).empty())
        ADD_FAILURE() << dialogueProblem(seen, 3);
    if (!answered)
        return; // what follows only repeats it
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.read(), converse("3\n5\n-2\n7\n").out);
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
    const std::string why = dialogueProblem(err.read(), 3);
    if (!why.empty())
        ADD_FAILURE() << why;
}

TEST_F(FullDevice, PromptsThatCannotBeWrittenChangeNoResult)
{
    TempFile in("3\n5 -2 7\n"), out;
    EXPECT_EQ(run(in.path, out.path, "/dev/full"), 0);
    EXPECT_EQ(out.read(), converse("3\n5 -2 7\n").out);
}

#endif

} // namespace
