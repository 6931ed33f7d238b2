// Runs the program under test as a child process with its standard streams on
// files, as a user's shell or a grader does, through the checker's process
// interface.
#ifndef FELADAT_TESTS_PROGRAM_H
#define FELADAT_TESTS_PROGRAM_H

#include "platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// A command line split on blanks.
inline std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        w.push_back(word);
    return w;
}

// The command that runs the program: the one this build made, unless the
// environment variable FELADAT names another, with any words before it
// (FELADAT="/usr/lib/wine/wine64 feladat.exe").
inline std::vector<std::string> programCommand()
{
    const char *p = std::getenv("FELADAT");
    if (p == nullptr || *p == '\0')
        return {FELADAT_PATH};
    return words(p);
}

// True when the program is a Windows build (FELADAT_EOL=crlf), whose C runtime
// writes text with CR LF line ends.
inline bool windowsBuild()
{
    const char *e = std::getenv("FELADAT_EOL");
    return e != nullptr && std::string(e) == "crlf";
}

// A line end as the program writes it.
inline std::string eol(const std::string &text)
{
    if (!windowsBuild())
        return text;
    std::string s;
    for (char c : text) {
        if (c == '\n')
            s += '\r';
        s += c;
    }
    return s;
}

inline void writeFile(const std::string &path, const std::string &content)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
}

inline std::string readFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A path in the temporary folder that no other test uses.
inline std::filesystem::path uniqueTempPath()
{
    static std::atomic<unsigned> serial{0};
    static const unsigned run = std::random_device{}();
    return std::filesystem::path(::testing::TempDir()) /
           ("feladat_test_" + std::to_string(run) + "_" + std::to_string(serial++));
}

// A scratch file, removed when it goes out of scope.
struct TempFile {
    std::string path;

    explicit TempFile(const std::string &content = "") : path(uniqueTempPath().string())
    {
        write(content);
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile()
    {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }

    void write(const std::string &content) const { writeFile(path, content); }
    std::string read() const { return readFile(path); }
};

// A scratch folder, removed with everything in it when it goes out of scope.
struct TempFolder {
    std::filesystem::path path;

    TempFolder() : path(uniqueTempPath()) { std::filesystem::create_directories(path); }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }

    // Writes a file into the folder; returns its path.
    std::string add(const std::string &name, const std::string &content) const
    {
        const std::string file = (path / name).string();
        writeFile(file, content);
        return file;
    }
};

// A CSV line's fields; a quoted field, with "" for a quote inside it, is
// read whole, separators and all.
inline std::vector<std::string> csvFields(const std::string &line, char separator = ',')
{
    std::vector<std::string> f(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"')
            f.back() += line[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == separator && !quoted)
            f.emplace_back();
        else
            f.back() += c;
    }
    return f;
}

// A CSV's rows as maps from its header's names, so that a test names the
// columns it reads; a byte-order mark and CR LF line ends are taken off.
using CsvRow = std::map<std::string, std::string>;
inline std::vector<CsvRow> csvRows(std::string text, char separator = ',')
{
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::istringstream in(text);
    std::string line;
    const auto next = [&] {
        if (!std::getline(in, line))
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    };
    std::vector<CsvRow> rows;
    if (!next())
        return rows;
    const std::vector<std::string> names = csvFields(line, separator);
    while (next()) {
        const std::vector<std::string> f = csvFields(line, separator);
        CsvRow row;
        for (std::size_t i = 0; i < names.size() && i < f.size(); ++i)
            row[names[i]] = f[i];
        rows.push_back(row);
    }
    return rows;
}

// An environment variable set while this lives, then back as it was.
struct VariableAt {
    std::string name, was;
    bool wasSet;

    VariableAt(const std::string &variable, const std::string &value)
        : name(variable),
          was(std::getenv(variable.c_str()) != nullptr ? std::getenv(variable.c_str()) : ""),
          wasSet(std::getenv(variable.c_str()) != nullptr)
    {
        setenv(name.c_str(), value.c_str(), 1);
    }
    VariableAt(const VariableAt &) = delete;
    VariableAt &operator=(const VariableAt &) = delete;
    ~VariableAt()
    {
        if (wasSet)
            setenv(name.c_str(), was.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// FELADAT_CACHE pointed at a folder while this lives.
struct CacheAt : VariableAt {
    explicit CacheAt(const std::filesystem::path &folder)
        : VariableAt("FELADAT_CACHE", folder.string())
    {
    }
};

// Each test process grades with a cache of its own: a test sees the runs it
// makes happen, never those of another test or of an earlier run of itself.
struct OwnCache {
    TempFolder folder;
    CacheAt at{folder.path / "cache"};
};
inline const OwnCache ownCache;

// Runs a command with standard input from inPath, standard output to outPath
// and standard error to errPath (the same path as outPath: both in that one
// file, in the order they were written). Returns the exit status, or -1 when
// the command did not exit by itself within `seconds`.
// `folder`, when given, is the working folder.
inline int runCommand(const std::vector<std::string> &command, const std::string &inPath,
                      const std::string &outPath, const std::string &errPath, double seconds = 30,
                      const std::string &folder = "")
{
    check::Run r;
    r.command = command;
    r.input = inPath;
    r.output = outPath;
    r.errors = errPath;
    r.folder = folder;
    r.limits.seconds = seconds; // a program left waiting must not hold the suite
    const check::Outcome o = check::run(r);
    EXPECT_NE(o.kind, check::Outcome::NotStarted) << check::describe(o);
    return o.kind == check::Outcome::Exited ? o.code : -1;
}

inline int run(const std::string &inPath, const std::string &outPath, const std::string &errPath)
{
    return runCommand(programCommand(), inPath, outPath, errPath);
}

#ifdef CHECKER_PATH
// The checker's command for what runs the reference: with --no-sandbox where
// there is no sandbox here (no bubblewrap, or no user namespaces), as
// grading refuses to go on without one unless told.
inline std::vector<std::string> checkerCommand()
{
    // Asked with nothing to grade: the refusal comes before any run.
    static const bool sandbox = [] {
        TempFile in, out, err;
        runCommand({CHECKER_PATH, "--memory-limit", MEMORY_LIMIT_MB, "--reference", SOLUTION_PATH,
                    "--random", "0", "--", SOLUTION_PATH},
                   in.path, out.path, err.path, 60);
        return err.read().find("homokozó nélkül nem pontozok") == std::string::npos;
    }();
    if (sandbox)
        return {CHECKER_PATH, "--memory-limit", MEMORY_LIMIT_MB};
    return {CHECKER_PATH, "--no-sandbox", "--memory-limit", MEMORY_LIMIT_MB};
}

// The same for grading, two runs at a time: the tests run side by side, and
// as many runs as the machine has processors in each of them would pass
// their time limits on waiting for a processor alone. A test's own -j comes
// later and wins.
// The grader as the tests start it: two workers, and without the second
// look (a second build of every source, which would double the suite's
// time) unless `secondLook`: its own tests ask for it, and the hostile
// gradings, started as a teacher starts them, take it.
inline std::vector<std::string> graderCommand(bool secondLook = false)
{
    std::vector<std::string> command = checkerCommand();
    command.insert(command.begin() + 1, {"-j", "2"});
    if (!secondLook)
        command.insert(command.begin() + 1, "--no-ub-check");
    return command;
}

inline bool sandboxHere()
{
    return checkerCommand().size() == 3;
}

// Whether a grading here may be given a memory limit: a checker built with
// AddressSanitizer reserves far more address space than any limit, and its
// own helper in the sandbox cannot start under one.
inline bool memoryLimitsHere()
{
    return std::string(MEMORY_LIMIT_MB) != "0";
}

inline bool limitsMemory(const std::vector<std::string> &options)
{
    for (const std::string &o : options)
        if (o == "--memory-limit")
            return true;
    return false;
}

struct Graded {
    int status;
    std::string report, errors;
};

// A command of the checker's run as a teacher's shell runs it.
inline Graded ranWith(const std::vector<std::string> &command, int seconds = 900)
{
    TempFile in, out, err;
    Graded g;
    g.status = runCommand(command, in.path, out.path, err.path, seconds);
    g.report = out.read();
    g.errors = err.read();
    return g;
}

// The checker grading with these arguments.
inline Graded grade(const std::vector<std::string> &args, bool secondLook = false)
{
    std::vector<std::string> command = graderCommand(secondLook);
    command.insert(command.end(), args.begin(), args.end());
    return ranWith(command);
}
#endif

// Standard error up to the results: the title, the count prompt, the heading
// and `prompts` numbered element prompts.
inline std::string dialogue(int prompts)
{
    std::string s = "Feladat-tema\n\nElemszam (1..100):Sorozat-elemek:\n";
    for (int i = 1; i <= prompts; ++i)
        s += std::to_string(i) + ".:";
    return s;
}

// What one input makes the program write: each stream on its own, both in one
// file (the order a shared console shows), and the exit status of each run.
struct Transcript {
    std::string out, err, both;
    int status = -1, bothStatus = -1;
};

inline Transcript converse(const std::string &input)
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

// A parameterized test's name: its row's own.
template <class Row> std::string nameOf(const ::testing::TestParamInfo<Row> &p)
{
    return p.param.name;
}

#endif
