// Runs the program under test as a child process with its standard streams on
// files, as a user's shell or a grader does. POSIX only.
#ifndef FELADAT_TESTS_PROGRAM_H
#define FELADAT_TESTS_PROGRAM_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

// The command that runs the program: the one this build made, unless the
// environment variable FELADAT names another, with any words before it split
// on blanks (FELADAT="/usr/lib/wine/wine64 feladat.exe").
inline std::vector<std::string> programCommand()
{
    const char *p = std::getenv("FELADAT");
    if (p == nullptr || *p == '\0')
        return {FELADAT_PATH};
    std::vector<std::string> words;
    std::istringstream in(p);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// A line end as the program writes it: "\r\n" where FELADAT_EOL=crlf says the
// program is a Windows build, whose C runtime writes text that way.
inline std::string eol(const std::string &text)
{
    const char *e = std::getenv("FELADAT_EOL");
    if (e == nullptr || std::string(e) != "crlf")
        return text;
    std::string s;
    for (char c : text) {
        if (c == '\n')
            s += '\r';
        s += c;
    }
    return s;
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
inline int exitStatus(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the program with the given file actions, which it then destroys.
inline pid_t spawn(posix_spawn_file_actions_t *actions)
{
    std::vector<std::string> cmd = programCommand();
    std::vector<char *> argv;
    for (std::string &w : cmd)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + cmd[0]);
    return pid;
}

// Standard input from inPath, standard output to outPath, standard error to
// errPath; returns the exit status. The same path for both opens one file for
// both, so that its bytes stand in the order the program wrote them.
inline int run(const std::string &inPath, const std::string &outPath, const std::string &errPath)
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

// Standard error up to the results: the title, the count prompt, the heading
// and `prompts` numbered element prompts.
inline std::string dialogue(int prompts)
{
    std::string s = "Feladat-tema\n\nElemszam (1..100):Sorozat-elemek:\n";
    for (int i = 1; i <= prompts; ++i)
        s += std::to_string(i) + ".:";
    return s;
}

#endif
