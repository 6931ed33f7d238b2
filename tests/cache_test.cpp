// What a grading keeps for the next one: only what the compiler decided, and
// only in a folder of the user's alone.

#include "compile.h"

#include "program.h"

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

struct Compilation {
    const char *name;
    check::Outcome::Kind kind;
    int code;
    std::string log;
    bool decided;
};

const Compilation compilations[] = {
    {"built", check::Outcome::Exited, 0, "", true},
    {"refused", check::Outcome::Exited, 1, "main.cpp:3:5: error: expected ';'\n", true},
    {"out_of_processes", check::Outcome::Exited, 1,
     "collect2: fatal error: vfork: Resource temporarily unavailable\n", false},
    {"out_of_memory", check::Outcome::Exited, 1,
     "cc1plus: out of memory allocating 65536 bytes after a total of 2097152000 bytes\n", false},
    {"out_of_disk", check::Outcome::Exited, 1,
     "/usr/bin/ld: final link failed: No space left on device\n", false},
    {"its_part_killed", check::Outcome::Exited, 1,
     "g++: fatal error: Killed signal terminated program cc1plus\n", false},
    {"killed", check::Outcome::Killed, 9, "", false},
    {"timed_out", check::Outcome::TimedOut, 0, "", false},
};

class Compiler : public ::testing::TestWithParam<Compilation> {};

TEST_P(Compiler, DecidedOnlyWhenItRanToItsEndByItself)
{
    const Compilation &c = GetParam();
    check::Outcome o;
    o.kind = c.kind;
    o.code = c.code;
    EXPECT_EQ(check::compilerDecided(o, c.log), c.decided);
}

INSTANTIATE_TEST_SUITE_P(Cache, Compiler, ::testing::ValuesIn(compilations), nameOf<Compilation>);

unsigned modeOf(const fs::path &p)
{
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777U;
}

// The checker grading one right source with FELADAT_CACHE set to `folder`.
Graded gradeWithCache(const fs::path &folder, const fs::path &work)
{
    setenv("FELADAT_CACHE", folder.c_str(), 1);
    const std::string source = (work / "anna.cpp").string();
    writeFile(source, readFile(FIXTURES_DIR "/solution.cpp"));
    const Graded g = grade({"--reference", source, "--random", "1", "--", source});
    unsetenv("FELADAT_CACHE");
    return g;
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
    setenv("FELADAT_CACHE", (dir.path / "cache").c_str(), 1);
    const std::string ref = dir.add("ref.cpp", readFile(FIXTURES_DIR "/solution.cpp"));
    const std::string copy = dir.add("copy.cpp", readFile(ref));
    const std::vector<std::string> args = {"--reference", ref, "--random", "1", "--", copy, ref};
    const Graded first = grade(args), second = grade(args);
    unsetenv("FELADAT_CACHE");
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

} // namespace
