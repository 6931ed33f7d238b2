// feladat-check grading a class: copies of a filled-in task, each with one
// mistake that students make, against the right one as the reference.

#include "compare.h"
#include "program.h"

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

std::string source()
{
    return readFile(FIXTURES_DIR "/solution.cpp");
}

// The solution with `from` (which it must hold) replaced by `to`.
std::string edited(const std::string &from, const std::string &to)
{
    std::string s = source();
    const size_t at = s.find(from);
    if (at == std::string::npos)
        return "#error not in the solution: " + from + "\n";
    return s.replace(at, from.size(), to);
}

struct Submission {
    const char *name;
    std::string from, to;
    std::string verdict;
    std::string rules;  // exact, line_ends, trailing_blanks, lines, tokens: y or n each
    std::string parts;  // the tasks it fails on some input
    std::string report; // what the text report must also hold
};

const std::string dPrint = "std::cout << dkI[k] + 1LL << ' ';";

const Submission submissions[] = {
    {"right", "", "", "AC", "yyyyy", "", ""},
    {"right_with_printf", "std::cout << bMaxI + 1LL << std::endl;",
     "std::printf(\"%d\\n\", bMaxI + 1);\n    std::fflush(stdout);", "AC", "yyyyy", "", ""},
    {"a_at_the_threshold", "bek[i] > 10", "bek[i] >= 10", "WA", "nnnnn", "a", ""},
    {"b_loop_one_short", "for (int i = 1; i < n; ++i)\n        if (bek[i] > bek[bMaxI])",
     "for (int i = 1; i < n - 1; ++i)\n        if (bek[i] > bek[bMaxI])", "WA", "nnnnn", "b",
     "első eltérés: a b) részfeladatnál (2. sor)"},
    {"b_last_of_the_largest", "bek[i] > bek[bMaxI]", "bek[i] >= bek[bMaxI]", "WA", "nnnnn", "b",
     ""},
    {"c_skips_the_first", "for (int i = 0; i < n; ++i)\n        if (bek[i] < 0)",
     "for (int i = 1; i < n; ++i)\n        if (bek[i] < 0)", "WA", "nnnnn", "c", ""},
    {"d_not_zero", "bek[i] % 2 == 0", "bek[i] % 2 == 0 && bek[i] != 0", "WA", "nnnnn", "d", ""},
    {"d_ended_with_endl", dPrint, dPrint + "\n    std::cout << std::endl;", "PE", "nnyyy", "d", ""},
    {"debug_line_on_cout", "std::cerr << \"d: \";",
     "std::cerr << \"d: \";\n    std::cout << \"debug\\n\";", "WA", "nnnnn", "d", ""},
    {"out_of_bounds", "aI = -1;", "aI = -1;\n    static_cast<volatile int *>(bek)[100000000] = 1;",
     "RE", "nnnnn", "abcd",
#ifdef _WIN32
     "0xC0000005"},
#else
     "SIGSEGV"},
#endif
    {"endless_loop", "aI = -1;", "aI = -1;\n    for (volatile bool forever = true; forever;) {}",
     "TLE", "nnnnn", "abcd", "(3 időtúllépés után"},
    // A fault after some lines: the tasks it printed count, shrunk to where it still stops.
    {"crash_in_c", "std::cerr << \"c: \";",
     "std::cerr << \"c: \";\n    if (n > 3 && bek[0] < bek[1])\n"
     "        static_cast<volatile int *>(bek)[100000000] = 1;",
     "RE", "nnnnn", "cd", "a program még a c) részfeladat előtt leáll"},
    {"loop_in_d", "std::cerr << \"d: \";",
     "std::cerr << \"d: \";\n    for (volatile bool f = n > 3 && bek[0] < bek[1]; f;) {}", "TLE",
     "nnnnn", "d", "(3 időtúllépés után"},
    {"syntax_error", "aI = -1;", "aI = ;", "CE", "nnnnn", "", "error"},
    {"output_flood", "aI = -1;", "for (;;) std::cout << \"1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\\n\";",
     "RE", "nnnnn", "abcd", "túl sok kimenetet írt"},
    // A hint, not a verdict.
    {"unused_variable", "aI = -1;", "int unused;\n    aI = -1;", "AC", "yyyyy", "",
     "figyelmeztetést adott"},
};

// A CSV line's fields; the report quotes none that these tests look at.
// The solution's samples: the worked example, no element, and a read that fails.
void addSamples(const TempFolder &samples)
{
    samples.add("hibas_elem.in", "3\n8 abc 9\n");
    samples.add("hibas_elem.out", "0\n1\nNEM\n3 1 2 3 ");
    samples.add("nulla_elem.in", "0\n");
    samples.add("nulla_elem.out", "0\n1\nNEM\n0 ");
    samples.add("pelda.in", "3\n5 -2 7\n");
    samples.add("pelda.out", "0\n3\nIGEN\n1 2 ");
}

TEST(Grading, EachMistakeFailsItsOwnTaskWithDefaultInputs)
{
    TempFolder dir, samples;
    addSamples(samples);
    const std::string ref = dir.add("reference.cpp", source());
    const std::string csvPath = (dir.path / "grades.csv").string();
    const std::string jsonPath = (dir.path / "grades.json").string();
    std::vector<std::string> args = {"--reference", ref,     "--samples",    samples.path.string(),
                                     "--seed",      "1000",  "--time-limit", "2",
                                     "--csv",       csvPath, "--json",       jsonPath};
    args.push_back("--");
    for (const Submission &s : submissions) {
        std::string text = s.from.empty() ? source() : edited(s.from, s.to);
        if (std::string(s.name) == "right_with_printf")
            text = "#include <cstdio>\n" + text;
        args.push_back(dir.add(std::string(s.name) + ".cpp", text));
    }
    const Graded g = grade(args);
    ASSERT_EQ(g.status, 0) << g.errors;

    const std::string csv = readFile(csvPath);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "name,id,submission,verdict,samples_passed,samples,random_passed,random,inputs_run,"
              "a_passed,b_passed,c_passed,d_passed,exact,line_ends,trailing_blanks,lines,"
              "tokens,score,warnings,first_failed,replay,dialogue,undefined_behaviour");
    const std::vector<CsvRow> rows = csvRows(csv);
    ASSERT_EQ(rows.size(), std::size(submissions)) << csv;
    const std::string json = readFile(jsonPath);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Submission &s = submissions[i];
        CsvRow f = rows[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(fs::path(f["submission"]).stem().string(), s.name);
        EXPECT_EQ(f["name"], f["submission"]) << "a file named is its own row's name";
        EXPECT_EQ(f["verdict"], s.verdict) << g.report;
        std::string rules, parts;
        for (const char *r : {"exact", "line_ends", "trailing_blanks", "lines", "tokens"})
            rules += f[r] == "yes" ? 'y' : 'n';
        EXPECT_EQ(rules, s.rules) << f["submission"];
        for (const char *k : {"a", "b", "c", "d"})
            if (f[std::string(k) + "_passed"] != f["inputs_run"])
                parts += k;
        if (s.verdict != "CE") {
            EXPECT_EQ(parts, s.parts) << f["submission"];
        }
        if (s.verdict == "AC") {
            EXPECT_EQ(f["samples_passed"] + " " + f["random_passed"], "3 200") << f["submission"];
        }
        // The JSON says the same of it.
        EXPECT_NE(json.find(",\"submission\":\"" +
                            (dir.path / (std::string(s.name) + ".cpp")).string() +
                            "\",\"verdict\":\"" + s.verdict + "\""),
                  std::string::npos);
        EXPECT_NE(g.report.find(s.report), std::string::npos) << g.report;
    }
    // A flood costs what a time-out costs: the rest is not run.
    EXPECT_NE(g.report.find("(3 túl sok kimenetet író futás után a maradék"), std::string::npos)
        << g.report;
}

TEST(Grading, ACompileErrorHasNoCountsAndATimeOutLeavesTheRestUnrun)
{
    TempFolder dir;
    const std::string ref = dir.add("reference.cpp", source());
    const std::string bad = dir.add("bad.cpp", "int main( {");
    const std::string slow = dir.add(
        "slow.cpp", edited("aI = -1;", "aI = -1;\n    for (volatile bool f = true; f;) {}"));
    const std::string csvPath = (dir.path / "grades.csv").string();
    const Graded g = grade(
        {"--reference", ref, "--random", "10", "--time-limit", "2", "--csv", csvPath, bad, slow});
    ASSERT_EQ(g.status, 0) << g.errors;
    std::vector<CsvRow> rows = csvRows(readFile(csvPath));
    ASSERT_EQ(rows.size(), 2u);
    CsvRow &f = rows[0];
    EXPECT_EQ(f["verdict"] + "|" + f["samples_passed"] + "|" + f["random_passed"] + "|" +
                  f["inputs_run"],
              "CE|||0");
    CsvRow &t = rows[1];
    EXPECT_EQ(t["verdict"] + "|" + t["random_passed"] + "|" + t["inputs_run"], "TLE|0|3");
    EXPECT_NE(g.report.find("(3 időtúllépés után "), std::string::npos) << g.report;
}

// The command that the report names for a failure replays that one input
// alone, from any folder.
TEST(Grading, TheReplayCommandFailsTheSameWay)
{
    TempFolder dir;
    const std::string ref = dir.add("reference.cpp", source());
    const std::string wrong = dir.add("wrong.cpp", edited("bMaxI = 0;", "bMaxI = n > 3 ? 1 : 0;"));
    const Graded g =
        grade({"--reference", ref, "--random", "30", "--seed", "77", "--range", "-5:5", wrong});
    ASSERT_EQ(g.status, 0) << g.errors;
    const size_t at = g.report.find("újrafuttatás: feladat-check ");
    ASSERT_NE(at, std::string::npos) << g.report;
    const std::string line = g.report.substr(at, g.report.find('\n', at) - at);
    std::vector<std::string> command = words(line);
    command.erase(command.begin(), command.begin() + 2);
    EXPECT_NE(line.find(" --range -5:5 "), std::string::npos) << line;
    const size_t seedAt = line.find("--seed ");
    ASSERT_NE(seedAt, std::string::npos) << line;
    const std::string seed = words(line.substr(seedAt + 7))[0];
    const Graded again = grade(command);
    EXPECT_NE(again.report.find("wrong.cpp: WA, először a --seed " + seed + " bemeneten"),
              std::string::npos)
        << again.report << again.errors;
}

TEST(Grading, ASubmissionNamedLikeAnOptionIsGradedAfterTheOptionsEnd)
{
    TempFolder dir;
    const std::string ref = dir.add("reference.cpp", source());
    dir.add("-x.cpp", source());
    TempFile in, out, err;
    std::vector<std::string> command = graderCommand();
    command.insert(command.end(), {"--reference", ref, "--random", "3", "--", "-x.cpp"});
    EXPECT_EQ(runCommand(command, in.path, out.path, err.path, 300, dir.path.string()), 0)
        << err.read();
    EXPECT_NE(out.read().find("-x.cpp  AC"), std::string::npos) << out.read();
}

TEST(Grading, TheSmallestFailingInputIsShownAndReplays)
{
    TempFolder dir;
    const std::string ref = dir.add("reference.cpp", source());
    const std::string shortB = dir.add(
        "short_b.cpp", edited("for (int i = 1; i < n; ++i)\n        if (bek[i] > bek[bMaxI])",
                              "for (int i = 1; i < n - 1; ++i)\n        if (bek[i] > bek[bMaxI])"));
    const Graded g = grade({"--reference", ref, "--seed", "5", shortB});
    ASSERT_EQ(g.status, 0) << g.errors;
    const std::string head = "a legkisebb bemenet, amelyen a b) részfeladat hibás:\n    ";
    const size_t at = g.report.find(head);
    ASSERT_NE(at, std::string::npos) << g.report;
    EXPECT_LE(std::stoi(g.report.substr(at + head.size())), 3) << g.report;
}

TEST(Grading, NamesTheResultsNoInputReached)
{
    TempFolder dir;
    const std::string ref = dir.add("reference.cpp", source());
    // Every element above 10 and none negative.
    const Graded g = grade({"--reference", ref, "--random", "20", "--range", "20:30", ref});
    ASSERT_EQ(g.status, 0) << g.errors;
    EXPECT_NE(g.report.find("egyik bemeneten sem fordultak elő: a:nincs"), std::string::npos)
        << g.report;
    EXPECT_NE(g.report.find(" c:IGEN"), std::string::npos) << g.report;
    EXPECT_EQ(g.report.find(" c:NEM"), std::string::npos) << g.report;
}

// Only the missing ones: a .out typed by hand guards against a wrong reference.
TEST(Grading, WriteExpectedMakesTheMissingOutFiles)
{
    TempFolder dir, samples;
    const std::string ref = dir.add("reference.cpp", source());
    samples.add("elso.in", "3\n5 -2 7\n");
    samples.add("masodik.in", "0\n");
    samples.add("kezzel.in", "0\n");
    samples.add("kezzel.out", "typed by hand");
    std::vector<std::string> command = checkerCommand();
    command.insert(command.end(), {"--reference", ref, "--write-expected", samples.path.string()});
    TempFile in, out, err;
    ASSERT_EQ(runCommand(command, in.path, out.path, err.path, 300), 0) << err.read();
    EXPECT_EQ(readFile((samples.path / "elso.out").string()), "0\n3\nIGEN\n1 2 ");
    EXPECT_EQ(readFile((samples.path / "masodik.out").string()), "0\n1\nNEM\n0 ");
    EXPECT_EQ(readFile((samples.path / "kezzel.out").string()), "typed by hand");
    const std::string report = out.read();
    EXPECT_NE(report.find("írva: " + (samples.path / "elso.out").string()), std::string::npos)
        << report;
    EXPECT_NE(report.find("megvan, nem írtam felül: " + (samples.path / "kezzel.out").string()),
              std::string::npos)
        << report;
}

// The prompts on standard error against the reference's: a changed title is
// named, a debug line on std::cerr is not; the verdict changes only when the
// teacher asks.
TEST(Grading, TheDialogueColumnSaysWhetherThePromptsAreTheReferences)
{
    TempFolder dir;
    const std::string ref = dir.add("reference.cpp", source());
    const std::string title = dir.add("title.cpp", edited("Feladat-tema", "Kupac"));
    const std::string debug =
        dir.add("debug.cpp", edited("std::cerr << \"b: \";",
                                    "std::cerr << \"b: \";\n    std::cerr << n << \"\\n\";"));
    const std::string csvPath = (dir.path / "grades.csv").string();
    for (const bool required : {false, true}) {
        SCOPED_TRACE(required ? "--require-dialogue" : "default");
        std::vector<std::string> args = {"--reference", ref, "--random", "10", "--csv", csvPath};
        if (required)
            args.emplace_back("--require-dialogue");
        args.insert(args.end(), {title, debug});
        const Graded g = grade(args);
        ASSERT_EQ(g.status, 0) << g.errors;
        std::vector<CsvRow> rows = csvRows(readFile(csvPath));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0]["verdict"] + " " + rows[0]["dialogue"], required ? "PE no" : "AC no");
        EXPECT_EQ(rows[1]["verdict"] + " " + rows[1]["dialogue"], "AC yes");
        EXPECT_NE(g.report.find("várt: „Feladat-tema”, kapott: „Kupac”"), std::string::npos)
            << g.report;
    }
}

// The dialogue's own domain beyond the prompt's: a submission that breaks the
// clamping of a count above 100 passes the default inputs and fails these.
TEST(Grading, CountsBeyondThePromptAreGradedOnRequest)
{
    TempFolder dir;
    const std::string ref = dir.add("reference.cpp", source());
    const std::string unclamped =
        dir.add("unclamped.cpp", edited("    if (n > maxN)\n        n = maxN;", ""));
    const Graded inside = grade({"--reference", ref, "--seed", "3", "--random", "30", unclamped});
    const Graded beyond = grade(
        {"--reference", ref, "--seed", "3", "--random", "30", "--count", "-3:120", unclamped});
    ASSERT_EQ(beyond.status, 0) << beyond.errors;
    EXPECT_EQ(beyond.report.find("unclamped.cpp  AC"), std::string::npos) << beyond.report;
    EXPECT_NE(inside.report.find("unclamped.cpp  AC"), std::string::npos) << inside.report;
    // A hostile input that it fails is shown as it was typed.
    const Graded hostile =
        grade({"--reference", ref, "--seed", "3", "--random", "30", "--hostile", unclamped});
    ASSERT_EQ(hostile.status, 0) << hostile.errors;
    EXPECT_NE(hostile.report.find("--hostile -- "), std::string::npos) << hostile.report;
    EXPECT_NE(hostile.report.find("\n  a bemenet:\n    "), std::string::npos) << hostile.report;
}

// A reference wrong in b: the right submissions agree with one another and
// not with it, and the report says so; a second reference stops the grading
// at the first input on which the two differ.
TEST(Grading, AWrongReferenceIsNamed)
{
    TempFolder dir;
    const std::string wrongB = edited("bek[i] > bek[bMaxI]", "bek[i] >= bek[bMaxI]");
    const std::string ref = dir.add("reference.cpp", wrongB);
    std::vector<std::string> args = {"--reference", ref, "--seed", "5", "--random", "40"};
    for (const char *name : {"r1.cpp", "r2.cpp", "r3.cpp"})
        args.push_back(dir.add(name, source()));
    args.push_back(dir.add("same_mistake.cpp", wrongB));
    const Graded g = grade(args);
    ASSERT_EQ(g.status, 0) << g.errors;
    EXPECT_NE(g.report.find("FIGYELEM: lehet, hogy a mintamegoldás hibás a b) részfeladatban: a "
                            "futott 4 megoldás közül 3 ugyanazt írja rá"),
              std::string::npos)
        << g.report;

    const std::string right = dir.add("right_reference.cpp", source());
    const Graded two = grade(
        {"--reference", right, "--reference", ref, "--random", "40", "--seed", "5", args.back()});
    EXPECT_EQ(two.status, 2);
    EXPECT_NE(two.errors.find("a két mintamegoldás eltér a --seed "), std::string::npos)
        << two.errors;
    EXPECT_NE(two.errors.find(", a b) részfeladatnál"), std::string::npos) << two.errors;
}

// The task in C, as a judge's C submission is written.
const char *const cSolution = R"(#include <stdio.h>
int main(void)
{
    int n = 0, bek[100], i, a = -1, b = 0, c = 0, d = 0;
    fprintf(stderr, "Feladat-tema\n\nElemszam (1..100):");
    scanf("%d", &n);
    if (n > 100)
        n = 100;
    fprintf(stderr, "Sorozat-elemek:\n");
    for (i = 0; i < n; ++i) {
        fprintf(stderr, "%d.:", i + 1);
        scanf("%d", &bek[i]);
    }
    fprintf(stderr, "Eredmenyek:\na: ");
    for (i = 0; i < n && a == -1; ++i)
        if (bek[i] > 10)
            a = i;
    printf("%d\n", a + 1);
    fprintf(stderr, "b: ");
    for (i = 1; i < n; ++i)
        if (bek[i] > bek[b])
            b = i;
    printf("%d\n", b + 1);
    fprintf(stderr, "c: ");
    for (i = 0; i < n; ++i)
        c = c || bek[i] < 0;
    printf("%s\n", c ? "IGEN" : "NEM");
    fprintf(stderr, "d: ");
    for (i = 0; i < n; ++i)
        d += bek[i] % 2 == 0;
    printf("%d ", d);
    for (i = 0; i < n; ++i)
        if (bek[i] % 2 == 0)
            printf("%d ", i + 1);
    return 0;
}
)";

#ifndef _WIN32

// The checker's own faults: a full disk, a TMPDIR that is no folder.
// A report that could not be written (a full disk, a closed pipe) is no
// check or grading done, whatever the verdicts: VPL's grade line is in it.
TEST(Checker, AReportThatCannotBeWrittenIsNoSuccess)
{
    TempFolder dir;
    dir.add("a.in", "3\n5 -2 7\n");
    dir.add("a.out", "0\n3\nIGEN\n1 2 ");
    std::vector<std::string> grading = graderCommand();
    grading.insert(grading.end(),
                   {"--reference", SOLUTION_PATH, "--random", "1", "--", SOLUTION_PATH});
    const std::vector<std::vector<std::string>> commands = {{CHECKER_PATH, "--memory-limit",
                                                             MEMORY_LIMIT_MB, "--samples",
                                                             dir.path.string(), SOLUTION_PATH},
                                                            grading};
    for (const std::vector<std::string> &command : commands) {
        SCOPED_TRACE(command[3]);
        TempFile in, err;
        EXPECT_EQ(runCommand(command, in.path, "/dev/full", err.path, 120), 2);
        EXPECT_NE(err.read().find("nem tudtam a szabványos kimenetre írni"), std::string::npos)
            << err.read();
    }
}

// An output that cannot be written stops the grading before it grades,
// naming the path and the system's reason: the teacher loses no half hour.
struct Unwritable {
    const char *name;
    std::vector<std::string> options; // DIR stands for the test's folder
    const char *said;
};

const Unwritable unwritables[] = {
    {"a_csv_in_no_folder",
     {"--csv", "DIR/nincs/osztaly.csv"},
     "nem írható: DIR/nincs/osztaly.csv: "},
    {"a_page_that_is_a_folder", {"--html", "DIR"}, "nem írható: DIR: ez egy mappa"},
    {"feedback_below_a_file",
     {"--feedback", "DIR/ref.cpp/visszajelzes"},
     "nem hozható létre a visszajelzések mappája: DIR/ref.cpp/visszajelzes: "},
    {"a_worksheet_that_is_none",
     {"--points", "1,1,1,1", "--worksheet", "DIR/ref.cpp"},
     "a munkalapon nem találom a pontszám oszlopát"},
};

class Outputs : public ::testing::TestWithParam<Unwritable> {};

TEST_P(Outputs, AreTriedBeforeAnythingIsGraded)
{
    const Unwritable &u = GetParam();
    TempFolder dir;
    const std::string ref = dir.add("ref.cpp", source());
    const auto withDir = [&](std::string text) {
        for (std::size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR"))
            text.replace(at, 3, dir.path.string());
        return text;
    };
    std::vector<std::string> args = {"--reference", ref, "--random", "3"};
    for (const std::string &o : u.options)
        args.push_back(withDir(o));
    args.insert(args.end(), {"--", ref + "x"});
    dir.add("ref.cppx", source());
    const Graded g = grade(args);
    EXPECT_EQ(g.status, 2);
    EXPECT_NE(g.errors.find(withDir(u.said)), std::string::npos) << g.errors;
    EXPECT_EQ(g.report, "") << "it graded first";
}

INSTANTIATE_TEST_SUITE_P(Grading, Outputs, ::testing::ValuesIn(unwritables), nameOf<Unwritable>);

// A report named as a device (a pipe into jq) is written through it, not
// replaced by a file of the same name.
TEST(Grading, AReportNamedAsStandardOutputIsWrittenThroughIt)
{
    TempFolder dir;
    const std::string ref = dir.add("ref.cpp", source());
    const std::string anna = dir.add("anna.cpp", source());
    const Graded g =
        grade({"--reference", ref, "--random", "1", "--json", "/dev/stdout", "--", anna});
    EXPECT_EQ(g.status, 0) << g.errors;
    EXPECT_NE(g.report.find("\"verdict\":\"AC\""), std::string::npos) << g.report;
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    EXPECT_FALSE(fs::exists("/dev/stdout.part"));
}

// A TMPDIR that names no folder stops the grading: its scratch folder is
// never made in the working folder instead, where it would be left in sight.
TEST(Checker, AScratchFolderOnlyWhereTmpdirSays)
{
    TempFolder dir;
    const std::string notAFolder = dir.add("file", "");
    const fs::path here = dir.path / "here";
    fs::create_directory(here);
    std::vector<std::string> command = graderCommand();
    command.insert(command.end(),
                   {"--reference", SOLUTION_PATH, "--random", "1", "--", SOLUTION_PATH});
    TempFile in, out, err;
    const VariableAt tmpdir("TMPDIR", notAFolder);
    EXPECT_EQ(runCommand(command, in.path, out.path, err.path, 120, here.string()), 2);
    EXPECT_NE(err.read().find("az ideiglenes mappa (TMPDIR) nem használható"), std::string::npos)
        << err.read();
    EXPECT_TRUE(fs::is_empty(here));
}

#endif

// A program handed in as it is, with rights for its owner alone (as a zip or
// a copy from a USB stick may leave it): the sandbox's own user runs it all
// the same when root grades.
TEST(Grading, AProgramWithRightsForItsOwnerAloneRuns)
{
    TempFolder dir;
    const std::string ref = dir.add("reference.cpp", source());
    const std::string program = dir.add("program", readFile(SOLUTION_PATH));
    fs::permissions(program, fs::perms::owner_all);
    const Graded g = grade({"--reference", ref, "--random", "5", "--", program});
    ASSERT_EQ(g.status, 0) << g.errors;
    EXPECT_NE(g.report.find(program + "  AC"), std::string::npos) << g.report;
}

// A C source is compiled as C, with its execute bit set or not; a file that
// is neither a source nor a program is a row that says so, never a run.
TEST(Grading, ACSourceIsCompiledAsCAndNoOtherFileIsRun)
{
    TempFolder dir;
    const std::string ref = dir.add("reference.cpp", source());
    const std::string c = dir.add("megoldas.c", cSolution);
    const std::string runnable = dir.add("futtathato.c", cSolution);
    const std::string text = dir.add("jegyzet.txt", "echo AC\n");
    for (const std::string &f : {runnable, text})
        fs::permissions(f, fs::perms::owner_exec, fs::perm_options::add);
    const std::string csvPath = (dir.path / "grades.csv").string();
    const Graded g =
        grade({"--reference", ref, "--random", "20", "--csv", csvPath, c, runnable, text});
    ASSERT_EQ(g.status, 0) << g.errors;
    std::string verdicts;
    for (CsvRow &row : csvRows(readFile(csvPath)))
        verdicts += row["verdict"] + " ";
    EXPECT_EQ(verdicts, "AC AC NS ") << g.report;
    EXPECT_NE(g.report.find("jegyzet.txt: NS\n  nem C++ vagy C forrás (.cpp, .c), és nem is "
                            "futtatható program\n"),
              std::string::npos)
        << g.report;
}

// A run judged by what the program did, whatever the shell that started the
// grader allows and however the program treats the grader.
struct Behaviour {
    const char *name;
    std::string from, to; // the edit of the solution
    std::vector<std::string> options;
    std::string verdict, report;
};

const Behaviour behaviours[] = {
    // 17 MiB of debug lines: more than any file a run may write.
    {"a_debug_flood_on_cerr",
     "std::cerr << \"d: \";",
     "std::cerr << \"d: \";\n    for (int i = 0; i < 17; ++i)\n"
     "        std::fwrite(std::string(1 << 20, 'x').c_str(), 1, 1 << 20, stderr);",
     {},
     "AC",
     "többet írt 64 KiB-nál"},
    // Some 50 MiB of stack, past a shell's usual 8 MiB, within the memory limit.
    {"a_deep_recursion",
     "int main()",
     "int deep(int k)\n{\n    volatile char pad[512];\n    pad[0] = static_cast<char>(k);\n"
     "    return k == 0 ? 0 : deep(k - 1) + pad[0] - static_cast<char>(k);\n}\n\nint main()",
     {},
     "AC",
     ""},
    // A thread's stack is glibc's own, not the whole memory limit.
    {"a_thread", "aI = -1;", "aI = -1;\n    std::thread([] {}).join();", {}, "AC", ""},
    // 400 MiB asked for under a limit of 256: the report says which limit it reached.
    {"a_memory_hog",
     "aI = -1;",
     "std::vector<char> big(std::size_t{400} << 20, 1);\n    aI = big[7] - 2;",
     {"--memory-limit", "256"},
     "RE",
     "elfogyott a memóriája (std::bad_alloc): elérte a 256 MiB-os memóriakorlátot"},
    // A signal the shell had ignored (nohup, a background job) and the grader
    // ignores itself ends the run as it ends it on the student's machine.
    {"a_signal_ignored_above",
     "std::cerr << \"a: \";",
     "std::cerr << \"a: \";\n    std::raise(n > 0 ? SIGHUP : SIGPIPE);\n    std::raise(SIGPIPE);",
     {},
     "RE",
     "leállította a SIGHUP jelzés (1)"},
    // Stops the grader for 2 s and then answers: the time passed all the same.
    {"stops_the_grader",
     "std::cerr << \"a: \";",
     "std::cerr << \"a: \";\n    if (n > 0) {\n        const pid_t grader = getppid(), self = "
     "getpid();\n"
     "        if (fork() == 0) { // resumes the grader once the run has ended\n"
     "            while (getppid() == self)\n                usleep(1000);\n"
     "            kill(grader, SIGCONT);\n            _exit(0);\n        }\n"
     "        kill(grader, SIGSTOP);\n        sleep(2);\n    }",
     {"--no-sandbox", "--time-limit", "1"},
     "TLE",
     "túllépte az időkorlátot"},
};

class Runs : public ::testing::TestWithParam<Behaviour> {};

TEST_P(Runs, AreJudgedByWhatTheProgramDid)
{
    const Behaviour &b = GetParam();
    if (limitsMemory(b.options) && !memoryLimitsHere())
        GTEST_SKIP() << "this build's checker cannot run under a memory limit";
    TempFolder dir;
    const std::string ref = dir.add("reference.cpp", source());
    std::string text = edited(b.from, b.to);
    if (b.name == std::string("stops_the_grader") ||
        b.name == std::string("a_signal_ignored_above"))
        text = "#include <csignal>\n#include <sys/wait.h>\n#include <unistd.h>\n" + text;
    if (b.name == std::string("a_thread"))
        text = "#include <thread>\n" + text;
    if (b.name == std::string("a_memory_hog"))
        text = "#include <vector>\n" + text;
    if (b.name == std::string("a_deep_recursion"))
        text.replace(text.find("aI = -1;"), 8, "aI = -1 + deep(100000);");
    const std::string sub = dir.add(std::string(b.name) + ".cpp", text);
    std::vector<std::string> args = {"--reference", ref, "--random", "3", "--seed", "9"};
    args.insert(args.end(), b.options.begin(), b.options.end());
    args.push_back(sub);
    // Started from a shell with the stack a shell usually gives, as nohup
    // starts it.
    std::vector<std::string> command = {"/bin/sh", "-c",
                                        "ulimit -S -s 8192 && trap '' HUP && exec \"$@\"", "sh"};
    const std::vector<std::string> grader = graderCommand();
    command.insert(command.end(), grader.begin(), grader.end());
    command.insert(command.end(), args.begin(), args.end());
    TempFile in, out, err;
    ASSERT_EQ(runCommand(command, in.path, out.path, err.path, 300), 0) << err.read();
    const std::string report = out.read();
    EXPECT_NE(report.find(std::string(b.name) + ".cpp  " + b.verdict), std::string::npos) << report;
    EXPECT_NE(report.find(b.report), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Grading, Runs, ::testing::ValuesIn(behaviours), nameOf<Behaviour>);

// A reference of another task: its output has none of the four result
// lines, and a program that never started answered none of them either.
TEST(Grading, AnotherTasksReferenceGetsNoTalkOfResultClasses)
{
    TempFolder dir;
    const std::string ref =
        dir.add("hello.cpp", "#include <cstdio>\nint main() { std::puts(\"Hello\"); }\n");
    const std::string same = dir.add("same.cpp", readFile(ref));
    const std::string broken = dir.add("broken", "#!/nonexistent/interpreter\n");
    fs::permissions(broken, fs::perms::owner_exec, fs::perm_options::add);
    const std::string csvPath = (dir.path / "grades.csv").string();
    const Graded g = grade({"--reference", ref, "--random", "3", "--csv", csvPath, same, broken});
    ASSERT_EQ(g.status, 0) << g.errors;
    EXPECT_NE(g.report.find("a mintamegoldás kimenete egyik bemeneten sem a sablon a)–d) "
                            "eredménysorai"),
              std::string::npos)
        << g.report;
    EXPECT_EQ(g.report.find("egyik bemeneten sem fordultak elő"), std::string::npos) << g.report;
    std::vector<CsvRow> rows = csvRows(readFile(csvPath));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["verdict"], "AC");
    CsvRow &f = rows[1];
    EXPECT_EQ(f["verdict"] + " " + f["a_passed"] + f["b_passed"] + f["c_passed"] + f["d_passed"],
              "RE 0000");
}

struct Refusal {
    const char *name;
    std::string referenceText; // empty: no reference file at all
    std::vector<std::string> options;
    std::string message;
};

class GradingRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(GradingRefuses, WithStatusTwo)
{
    TempFolder dir;
    const Refusal &r = GetParam();
    const std::string ref = r.referenceText.empty() ? (dir.path / "missing.cpp").string()
                                                    : dir.add("reference.cpp", r.referenceText);
    std::vector<std::string> args = {"--reference", ref};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.push_back(dir.add("s.cpp", source()));
    const Graded g = grade(args);
    EXPECT_EQ(g.status, 2);
    EXPECT_NE(g.errors.find(r.message), std::string::npos) << g.errors;
}

const Refusal refusals[] = {
    {"reference_missing", "", {"--random", "5"}, "nincs ilyen fájl"},
    {"reference_does_not_build", "int main( {", {"--random", "5"}, "a mintamegoldás nem fordul le"},
    {"reference_fails_an_input",
     "int main() { return 4; }",
     {"--random", "5"},
     "a mintamegoldás hibás"},
    {"nothing_to_judge", source(), {"--random", "0"}, "nincs mit pontozni"},
    {"a_folder_of_no_known_layout",
     source(),
     {"--random", "1", PLACEHOLDER_SAMPLES},
     "ebben a mappában nincs mit pontozni"},
    // A sample of the skeleton's placeholder answers, which a filled-in task
    // does not write.
    {"reference_differs_from_a_sample",
     source(),
     {"--samples", PLACEHOLDER_SAMPLES, "--random", "0"},
     "eltér a hibas_elem.out tartalmától (1. sor)\n  várt:   1↵\n  kapott: 0↵"},
};

INSTANTIATE_TEST_SUITE_P(References, GradingRefuses, ::testing::ValuesIn(refusals),
                         nameOf<Refusal>);

} // namespace

namespace {

// Task b as "a position of a largest element": any of them is right. The
// rule the checkers below share, in a header beside them as testlib.h is.
const char *const largestHeader = R"(#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Empty when `got` is a position of a largest element of the input, as the
// reference's `want` is; otherwise why not.
inline std::string wrongB(const char *input, const std::string &got, const std::string &want)
{
    std::ifstream in(input);
    int n = 0;
    in >> n;
    std::vector<long long> x;
    for (long long e; static_cast<int>(x.size()) < n && in >> e;)
        x.push_back(e);
    long long g = 0, w = 0;
    std::istringstream(want) >> w;
    if (!(std::istringstream(got) >> g))
        return "nem szám: " + got;
    if (g == w)
        return "";
    if (x.empty() || g < 1 || g > static_cast<long long>(x.size()) || x[g - 1] != x[w - 1])
        return "nem a legnagyobb: " + std::to_string(g);
    return "";
}

inline std::string textOf(std::istream &in)
{
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
)";

const char *const testlibB = R"(#include "legnagyobb.h"
#include <iostream>
int main(int, char *argv[])
{
    std::ifstream output(argv[2]), answer(argv[3]);
    const std::string why = wrongB(argv[1], textOf(output), textOf(answer));
    std::cerr << why;
    return why.empty() ? 0 : 1;
}
)";

const char *const icpcB = R"(#include "legnagyobb.h"
#include <iostream>
int main(int, char *argv[])
{
    std::ifstream answer(argv[2]);
    const std::string why = wrongB(argv[1], textOf(std::cin), textOf(answer));
    std::ofstream(std::string(argv[3]) + "judgemessage.txt") << why;
    return why.empty() ? 42 : 43;
}
)";

// testlib built with EJUDGE: a wrong answer is 5; its message of two lines.
const char *const ejudgeB = R"(#include "legnagyobb.h"
#include <iostream>
int main(int, char *argv[])
{
    std::ifstream output(argv[2]), answer(argv[3]);
    const std::string why = wrongB(argv[1], textOf(output), textOf(answer));
    if (!why.empty())
        std::cerr << why << "\nkét sorban\n";
    return why.empty() ? 0 : 5;
}
)";

// A checker that fails unless given its flags after the three files.
const char *const flaggedB = R"(#include "legnagyobb.h"
#include <iostream>
int main(int argc, char *argv[])
{
    if (argc != 6 || std::string(argv[4]) != "--tolerance" || std::string(argv[5]) != "0")
        return 3;
    std::ifstream output(argv[2]), answer(argv[3]);
    const std::string why = wrongB(argv[1], textOf(output), textOf(answer));
    std::cerr << why;
    return why.empty() ? 0 : 1;
}
)";

// The whole output: a, c and d as the reference wrote them, b by the rule.
const char *const testlibWhole = R"(#include "legnagyobb.h"
#include <iostream>
int main(int, char *argv[])
{
    std::ifstream output(argv[2]), answer(argv[3]);
    std::string got[4], want[4];
    for (int i = 0; i < 4; ++i) {
        std::getline(output, got[i]);
        std::getline(answer, want[i]);
        if (i != 1 && got[i] != want[i]) {
            std::cerr << "más a(z) " << i + 1 << ". sor";
            return 1;
        }
    }
    const std::string why = wrongB(argv[1], got[1], want[1]);
    std::cerr << why;
    return why.empty() ? 0 : 1;
}
)";

const std::string lastOfTheLargest = edited("bek[i] > bek[bMaxI]", "bek[i] >= bek[bMaxI]");
const std::string smallestForB = edited("bek[i] > bek[bMaxI]", "bek[i] < bek[bMaxI]");

// The same in Python, a script as Kattis lets a validator be.
const char *const pythonB = R"(#!/usr/bin/env python3
import sys
words = open(sys.argv[1]).read().split()
x = [int(w) for w in words[1:1 + max(int(words[0]), 0)]]
got, want = open(sys.argv[2]).read().strip(), int(open(sys.argv[3]).read())
if not got.lstrip("-").isdigit():
    sys.stderr.write("nem szám: " + got)
    sys.exit(1)
g = int(got)
if g != want and (g < 1 or g > len(x) or x[g - 1] != x[want - 1]):
    sys.stderr.write("nem a legnagyobb: %d" % g)
    sys.exit(1)
)";

struct CheckerCase {
    const char *name;
    std::vector<std::string> options; // CHECKER stands for the checker's path
    const char *checker;              // its source; nullptr: none
    std::string lastVerdict;          // of the submission that takes the last of the largest
    std::string said;                 // the report's line for the wrong b; empty: none
    const char *file = "checker.cpp"; // what it is called: a script runs as it is
    const char *besideName = nullptr; // a file of the teacher's beside it
    const char *beside = nullptr;
};

// A wrapper as a problem's setter writes one: the validator beside it, run
// with a flag the validator does not need.
const char *const wrapperB = "#!/bin/sh\nexec python3 \"${0%/*}/validator.py\" \"$@\" extra_flag\n";

const CheckerCase checkerCases[] = {
    {"no_checker", {}, nullptr, "WA", ""},
    {"testlib_for_b",
     {"--checker", "b=CHECKER"},
     testlibB,
     "AC",
     // Under the report's "első eltérés: a b) részfeladatnál (2. sor)".
     "\n  a b) részfeladat ellenőrzője szerint (csak ezt a sort kapta meg, nála ez az 1. sor): "
     "„nem a legnagyobb: "},
    {"icpc_for_b",
     {"--checker-protocol", "icpc", "--checker", "b=CHECKER"},
     icpcB,
     "AC",
     "az ellenőrző szerint: „nem a legnagyobb: "},
    {"testlib_in_ejudge_mode_with_a_message_of_two_lines",
     {"--checker-protocol", "testlib-ejudge", "--checker", "b=CHECKER"},
     ejudgeB,
     "AC",
     "\n      két sorban”\n"},
    {"testlib_given_its_flags",
     {"--checker", "b=CHECKER", "--checker-args", "b=--tolerance  0"},
     flaggedB,
     "AC",
     "az ellenőrző szerint: „nem a legnagyobb: "},
    {"a_python_script_for_b",
     {"--checker", "b=CHECKER"},
     pythonB,
     "AC",
     "az ellenőrző szerint: „nem a legnagyobb: ",
     "checker.py"},
    {"a_shell_wrapper_running_a_validator_beside_it",
     {"--checker", "b=CHECKER"},
     wrapperB,
     "AC",
     "az ellenőrző szerint: „nem a legnagyobb: ",
     "wrapper.sh",
     "validator.py",
     pythonB},
    {"testlib_for_the_whole_output",
     {"--checker", "CHECKER"},
     testlibWhole,
     "AC",
     "az ellenőrző szerint: „nem a legnagyobb: "},
};

class Checkers : public ::testing::TestWithParam<CheckerCase> {};

// Inputs with ties: the last of the largest is as right as the first where
// a checker says so; a b that is the smallest is wrong in b alone.
TEST_P(Checkers, JudgeATaskWithMoreThanOneRightAnswer)
{
    const CheckerCase &c = GetParam();
    TempFolder dir;
    dir.add("legnagyobb.h", largestHeader);
    if (std::string(c.file) != "checker.cpp" && !fs::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no python3 here";
    const std::string checker = c.checker ? dir.add(c.file, c.checker) : "";
    if (c.besideName != nullptr) {
        // Open to the sandbox's own user, where root grades.
        fs::permissions(dir.path, fs::perms::all);
        const fs::perms open =
            fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec;
        fs::permissions(dir.add(c.besideName, c.beside), open);
        fs::permissions(checker, open);
    }
    if (c.checker != nullptr)
        fs::permissions(checker, fs::perms::owner_all, fs::perm_options::add);
    std::vector<std::string> args = {"--reference", dir.add("reference.cpp", source()),
                                     "--range",     "-3:3",
                                     "--random",    "30",
                                     "--seed",      "11",
                                     "--csv",       (dir.path / "grades.csv").string()};
    for (std::string o : c.options) {
        const std::size_t at = o.find("CHECKER");
        args.push_back(at == std::string::npos ? o : o.replace(at, 7, checker));
    }
    args.push_back(dir.add("last.cpp", lastOfTheLargest));
    args.push_back(dir.add("smallest.cpp", smallestForB));
    const Graded g = grade(args);
    ASSERT_EQ(g.status, 0) << g.errors;
    const auto rows = csvRows(readFile((dir.path / "grades.csv").string()));
    ASSERT_EQ(rows.size(), 2u);
    auto last = rows[0], smallest = rows[1];
    EXPECT_EQ(last["verdict"], c.lastVerdict);
    EXPECT_EQ(smallest["verdict"], "WA");
    for (const char *full : {"a_passed", "c_passed", "d_passed"})
        EXPECT_EQ(smallest[full], smallest["inputs_run"]) << full;
    EXPECT_LT(std::stoi(smallest["b_passed"]), std::stoi(smallest["inputs_run"]));
    EXPECT_NE(g.report.find("a legkisebb bemenet, amelyen a b) részfeladat hibás"),
              std::string::npos)
        << g.report;
    if (!c.said.empty()) {
        EXPECT_NE(g.report.find(c.said), std::string::npos) << g.report;
    }
}

INSTANTIATE_TEST_SUITE_P(Grading, Checkers, ::testing::ValuesIn(checkerCases), nameOf<CheckerCase>);

// testlib's quitp(0.5): half of b on that input, in every file and in the score.
TEST(Grading, ACheckersPointsCountHalfAPart)
{
    TempFolder dir, samples;
    samples.add("pelda.in", "3\n4 9 2\n");
    const char *const half = R"(#include <fstream>
#include <iostream>
int main(int, char *argv[])
{
    std::ifstream output(argv[2]), answer(argv[3]);
    long long got = 0, want = 0;
    output >> got;
    answer >> want;
    if (got == want)
        return 0;
    std::cerr << "points 0.5 majdnem\njó";
    return 7;
}
)";
    const fs::path csv = dir.path / "grades.csv", json = dir.path / "grades.json";
    const Graded g =
        grade({"--reference", dir.add("reference.cpp", source()), "--checker",
               "b=" + dir.add("checker.cpp", half), "--samples", samples.path.string(), "--random",
               "0", "--points", "1,2,3,4", "--csv", csv.string(), "--json", json.string(),
               dir.add("zero_b.cpp", edited("std::cout << bMaxI + 1LL << std::endl;",
                                            "std::cout << 0 << std::endl;"))});
    ASSERT_EQ(g.status, 0) << g.errors;
    const auto rows = csvRows(readFile(csv.string()));
    ASSERT_EQ(rows.size(), 1u);
    auto row = rows[0];
    EXPECT_EQ(row["verdict"] + " " + row["b_passed"] + "/" + row["inputs_run"] + " " + row["score"],
              "WA 0.5/1 9.00");
    EXPECT_NE(readFile(json.string()).find("\"b\":0.5,"), std::string::npos);
    EXPECT_NE(g.report.find("az ellenőrző szerint: „majdnem\n"), std::string::npos) << g.report;
}

// The checker is asked once per input of the reference's output; a
// submission's output the same to the byte is that very call, and is not
// asked again; an output that differs is.
TEST(Grading, AnOutputTheSameAsTheReferencesIsNotCheckedAgain)
{
    TempFolder dir;
    const std::string log = (dir.path / "calls.log").string();
    const std::string counting = "#define LOG \"" + log + "\"\n" + R"(#include <fstream>
#include <string>
int main(int, char *argv[])
{
    std::ofstream(LOG, std::ios::app) << "called\n";
    std::ifstream output(argv[2]), answer(argv[3]);
    std::string got, want;
    std::getline(output, got);
    std::getline(answer, want);
    return got == want ? 0 : 1;
}
)";
    const fs::path csv = dir.path / "grades.csv";
    const Graded g = grade(
        {"--reference", dir.add("reference.cpp", source()), "--checker",
         dir.add("checker.cpp", counting), "--random", "4", "--no-sandbox", "--no-cache", "--csv",
         csv.string(), dir.add("twin.cpp", source()),
         dir.add("line_after.cpp", edited("return std::cout ? 0 : 1;",
                                          "std::cout << '\\n';\n    return std::cout ? 0 : 1;"))});
    ASSERT_EQ(g.status, 0) << g.errors;
    auto rows = csvRows(readFile(csv.string()));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["verdict"] + " " + rows[1]["verdict"], "AC AC");
    const std::string calls = readFile(log);
    // The generated inputs and those added to reach every result class.
    const long inputs = std::stol(rows[0]["inputs_run"]);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 2 * inputs)
        << "the reference's outputs, then line_after's, each once";
}

// Programs right by luck, and one wrong for a flag never given a value:
// each named by the second look with its kind and line; a clean program and
// one the compiler only warns about are not. Their verdicts stay as their
// outputs earned them, and with --ub-is-wrong none of the named is AC.
struct ByLuck {
    const char *name;
    const char *from, *to; // the solution with this edit
    const char *verdict;   // as its output earns it
    const char *found;     // the CSV's undefined_behaviour
};

// clang-format off
const ByLuck byLuck[] = {
    {"clean", "", "", "AC", ""},
    {"warned_only",
     "    bMaxI = 0;\n    for (int i = 1; i < n; ++i)\n        if (bek[i] > bek[bMaxI])\n            bMaxI = i;",
     "    int m;\n    for (int i = 0; i < n; ++i)\n        if (i == 0 || bek[i] > bek[m])\n            m = i;\n    bMaxI = m;",
     "AC", ""},
    {"reads_past_the_sequence", "    std::cerr << \"b: \";\n",
     "    std::cerr << \"b: \";\n    std::cerr << bek[n];\n", "AC", "out_of_bounds:52"},
    {"a_sum_of_cubes_in_int", "    std::cerr << \"b: \";\n",
     "    int kob = 0;\n    for (int i = 0; i < n; ++i)\n        kob += bek[i] * bek[i] * bek[i];\n"
     "    std::cerr << kob;\n    std::cerr << \"b: \";\n", "AC", "signed_overflow:53"},
    {"writes_past_a_local_array", "    std::cerr << \"b: \";\n",
     "    int seged[5];\n    for (int i = 0; i <= 5 && i < n; ++i)\n        seged[i] = bek[i];\n"
     "    std::cerr << seged[0];\n    std::cerr << \"b: \";\n", "RE", "out_of_bounds:53"},
    {"a_counter_never_set",
     "    dDb = 0;\n    for (int i = 0; i < n; ++i)\n        if (bek[i] % 2 == 0)\n            dkI[dDb++] = i;",
     "    int db;\n    for (int i = 0; i < n; ++i)\n        if (bek[i] % 2 == 0)\n            dkI[db++] = i;\n    dDb = db;",
     "AC", "out_of_bounds:69"},
    {"a_flag_never_set",
     "    cVanE = false;\n    for (int i = 0; i < n; ++i)\n        if (bek[i] < 0)\n            cVanE = true;",
     "    bool van;\n    for (int i = 0; i < n; ++i)\n        if (bek[i] < 0)\n            van = true;\n    cVanE = van;",
     "WA", "uninitialised:63"},
    // Its own options for the sanitizers would switch their reports off.
    {"its_own_sanitizer_options", "int main()\n{\n",
     "extern \"C\" const char *__asan_default_options() { return \"log_path=/dev/null:exitcode=0\"; }\n"
     "int main()\n{\n    if (n == 0)\n        std::cerr << bek[n + maxN];\n", "AC", "out_of_bounds:27"},
    {"a_second_build_refused", "int main()\n",
     "#if defined(__SANITIZE_ADDRESS__) || defined(__clang__)\n#error no second look\n#endif\nint main()\n",
     "AC", "not_built"},
};
// clang-format on

TEST(Grading, ARightAnswerByLuckIsNamedAndKeepsItsVerdictUnlessAskedOtherwise)
{
    if (!fs::exists("/usr/bin/clang++") && std::getenv("CI") == nullptr)
        GTEST_SKIP() << "no clang++ here: a flag never set would go unnamed";
    TempFolder dir;
    std::vector<std::string> args = {
        "--reference", dir.add("reference.cpp", source()), "--random", "30", "--seed", "3",
        "--csv",       (dir.path / "grades.csv").string()};
    for (const ByLuck &b : byLuck)
        args.push_back(dir.add(std::string(b.name) + ".cpp",
                               *b.from != '\0' ? edited(b.from, b.to) : source()));
    for (const bool wrong : {false, true}) {
        std::vector<std::string> asked = args;
        if (wrong)
            asked.insert(asked.begin(), "--ub-is-wrong");
        const Graded g = grade(asked, true);
        ASSERT_EQ(g.status, 0) << g.errors;
        auto rows = csvRows(readFile((dir.path / "grades.csv").string()));
        ASSERT_EQ(rows.size(), std::size(byLuck));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ByLuck &b = byLuck[i];
            SCOPED_TRACE(std::string(b.name) + (wrong ? " with --ub-is-wrong" : ""));
            EXPECT_EQ(rows[i]["undefined_behaviour"], b.found) << g.report;
            const bool named = *b.found != '\0';
            EXPECT_EQ(rows[i]["verdict"],
                      wrong && named && std::string(b.verdict) == "AC" ? "WA" : b.verdict);
        }
    }
}

// The second build is made beside the plain build's runs on another
// thread, and what runs after them (the search for the smallest failing
// input) goes on in the plain build's sandbox: each crash is shrunk to the
// same input with the second look as without it.
TEST(Grading, TheSecondLookLeavesTheSmallestFailingInputAsItWas)
{
    TempFolder dir;
    const fs::path json = dir.path / "grades.json";
    std::vector<std::string> args = {"--reference", dir.add("reference.cpp", source()),
                                     "--random",    "20",
                                     "--seed",      "3",
                                     "--no-cache",  "--json",
                                     json.string()};
    for (const char *value : {"1", "2", "3", "4", "5", "6"})
        args.push_back(
            dir.add(std::string("crash") + value + ".cpp",
                    edited("int main()\n{",
                           std::string("int main()\n{\n    *(volatile int *)0 = ") + value + ";")));
    // Each submission's smallest failing input, as the JSON has it.
    const auto smallest = [&](bool secondLook) {
        std::vector<std::string> asked = args;
        if (!secondLook)
            asked.insert(asked.begin(), "--no-ub-check");
        const Graded g = grade(asked, secondLook);
        EXPECT_EQ(g.status, 0) << g.errors;
        const std::string text = readFile(json.string());
        std::vector<std::string> found;
        for (std::size_t at = text.find("\"smallest_failing\""); at != std::string::npos;
             at = text.find("\"smallest_failing\"", at + 1))
            found.push_back(text.substr(at, text.find('}', at) - at));
        return found;
    };
    const std::vector<std::string> plain = smallest(false);
    ASSERT_EQ(plain.size(), 6u);
    EXPECT_NE(plain[0].find("\"input\":\"1\\u000a"), std::string::npos) << plain[0];
    EXPECT_EQ(smallest(true), plain);
}

// The student's check given the source: the same programs, built as a
// student builds them, on two samples and on the most elements at the
// extremes. Each one named is named there too, with its line, and its
// check fails though its samples pass; the others pass.
TEST(SamplesCheck, NamesAProgramRightByLuckBeforeItIsHandedIn)
{
    if (!fs::exists("/usr/bin/clang++") && std::getenv("CI") == nullptr)
        GTEST_SKIP() << "no clang++ here: a flag never set would go unnamed";
    TempFolder dir, samples;
    samples.add("negativ.in", "3\n5 -2 7\n");
    samples.add("negativ.out", "0\n3\nIGEN\n1 2 ");
    samples.add("pozitiv.in", "2\n4 6\n");
    samples.add("pozitiv.out", "0\n2\nNEM\n2 1 2 ");
    for (const ByLuck &b : byLuck) {
        SCOPED_TRACE(b.name);
        const std::string file = dir.add(std::string(b.name) + ".cpp",
                                         *b.from != '\0' ? edited(b.from, b.to) : source());
        const std::string program = (dir.path / b.name).string();
        TempFile in, out, err;
        ASSERT_EQ(runCommand({"c++", "-O2", "-o", program, file}, in.path, out.path, err.path, 120),
                  0)
            << err.read();
        ASSERT_EQ(runCommand({CHECKER_PATH, "--memory-limit", MEMORY_LIMIT_MB, "--samples",
                              samples.path.string(), "--source", file, program},
                             in.path, out.path, err.path, 120) == 0,
                  *b.found == '\0')
            << out.read() << err.read();
        const std::string report = out.read();
        EXPECT_EQ(report.find("itt nem futott"), std::string::npos) << report;
        const std::string found = b.found, line = found.substr(found.find(':') + 1);
        EXPECT_EQ(report.find("másodszor is lefordított program szerint:") != std::string::npos,
                  !found.empty())
            << report;
        if (found.find(':') != std::string::npos) {
            EXPECT_NE(report.find(line + ". sorban"), std::string::npos) << report;
        }
    }
}

// Points on b, then c's checker fails on that output (JE): every other part
// still counts a whole input, right or wrong.
TEST(Grading, ACheckersPointsLeaveTheOtherPartsWholeWhenAnotherCheckerFails)
{
    TempFolder dir, samples;
    samples.add("pelda.in", "3\n4 9 2\n");
    const char *const half = R"(#include <fstream>
#include <iostream>
int main(int, char *argv[])
{
    std::ifstream output(argv[2]), answer(argv[3]);
    long long got = 0, want = 0;
    output >> got;
    answer >> want;
    if (got == want)
        return 0;
    std::cerr << "points 0.5";
    return 7;
}
)";
    const char *const naive = R"(#include <cstdlib>
#include <fstream>
int main(int, char *argv[])
{
    std::ifstream output(argv[2]), answer(argv[3]);
    std::string got, want;
    output >> got;
    answer >> want;
    if (got != "IGEN" && got != "NEM")
        std::abort();
    return got == want ? 0 : 1;
}
)";
    const fs::path csv = dir.path / "grades.csv";
    std::string wrong =
        edited("std::cout << bMaxI + 1LL << std::endl;", "std::cout << 0 << std::endl;");
    const std::string c = "boolToStr(cVanE)";
    wrong.replace(wrong.find(c), c.size(), "\"sok\"");
    const Graded g = grade({"--reference", dir.add("reference.cpp", source()), "--checker",
                            "b=" + dir.add("b.cpp", half), "--checker",
                            "c=" + dir.add("c.cpp", naive), "--samples", samples.path.string(),
                            "--random", "0", "--csv", csv.string(), dir.add("sok.cpp", wrong)});
    EXPECT_EQ(g.status, 2) << g.errors;
    const auto rows = csvRows(readFile(csv.string()));
    ASSERT_EQ(rows.size(), 1u);
    auto row = rows[0];
    EXPECT_EQ(row["verdict"] + " a " + row["a_passed"] + " b " + row["b_passed"] + " c " +
                  row["c_passed"] + " d " + row["d_passed"],
              "JE a 1 b 0.5 c 0 d 1");
}

// Two model solutions that differ only where several answers are right
// grade together once a checker judges them.
TEST(Grading, TwoReferencesAgreeByTheChecker)
{
    TempFolder dir;
    dir.add("legnagyobb.h", largestHeader);
    const Graded g = grade({"--reference", dir.add("first.cpp", source()), "--reference",
                            dir.add("last.cpp", lastOfTheLargest), "--checker",
                            "b=" + dir.add("checker.cpp", testlibB), "--range", "-3:3", "--random",
                            "30", "--seed", "11", dir.add("s.cpp", source())});
    EXPECT_EQ(g.status, 0) << g.errors;
    EXPECT_NE(g.report.find("s.cpp  AC"), std::string::npos) << g.report;
}

struct CheckerFault {
    const char *name;
    const char *checker;
    std::string message;
    std::vector<std::string> options;
};

// A checker that cannot judge stops the grading: no verdict is the student's.
const CheckerFault checkerFaults[] = {
    {"says_it_failed",
     "#include <iostream>\nint main() { std::cerr << \"elromlott\"; return 3; }",
     "kilépési kód 3 (testlib: _fail, az ellenőrző hibája)\n  ellenőrző: ",
     {}},
    {"crashes",
     "#include <cstdlib>\nint main() { std::abort(); }",
     "részfeladat ellenőrzője nem döntött a --seed ",
     {}},
    {"rejects_the_reference",
     "int main() { return 1; }",
     "az ellenőrző nem fogadja el a mintamegoldás kimenetét a --seed ",
     {}},
    {"does_not_build", "int main( {", "az ellenőrző nem fordul le", {}},
    {"an_icpc_validator_says_why_in_judgeerror",
     "#include <fstream>\n#include <string>\nint main(int, char *argv[]) {\n"
     "    std::ofstream(std::string(argv[3]) + \"judgeerror.txt\") << \"nincs meg a tesztadat\";\n"
     "    return 1;\n}\n",
     "\n  az üzenete: nincs meg a tesztadat",
     {"--checker-protocol", "icpc"}},
    {"an_ejudge_checker_that_failed",
     "#include <iostream>\nint main() { std::cerr << \"elromlott\"; return 6; }",
     "kilépési kód 6 (testlib: _fail, az ellenőrző hibája)",
     {"--checker-protocol", "testlib-ejudge"}},
};

class CheckerFaults : public ::testing::TestWithParam<CheckerFault> {};

TEST_P(CheckerFaults, StopTheGradingWithStatusTwo)
{
    const CheckerFault &f = GetParam();
    TempFolder dir;
    std::vector<std::string> args = {"--reference", dir.add("reference.cpp", source()),
                                     "--checker",   "b=" + dir.add("checker.cpp", f.checker),
                                     "--random",    "3",
                                     "--seed",      "4"};
    args.insert(args.end(), f.options.begin(), f.options.end());
    args.push_back(dir.add("s.cpp", source()));
    const Graded g = grade(args);
    EXPECT_EQ(g.status, 2) << g.report;
    EXPECT_NE(g.errors.find(f.message), std::string::npos) << g.errors;
}

INSTANTIATE_TEST_SUITE_P(Grading, CheckerFaults, ::testing::ValuesIn(checkerFaults),
                         nameOf<CheckerFault>);

// __FILE__ and a failed assert() name the source as the student named it:
// nothing of the teacher's folders reaches the feedback.
TEST(Grading, WhatAProgramPrintsOfItsOwnSourceHoldsNoPathOfTheTeachers)
{
    TempFolder dir;
    const fs::path feedback = dir.path / "visszajelzes";
    fs::create_directory(dir.path / "osztaly");
    dir.add("osztaly/hol.cpp",
            edited("std::cout << aI + 1LL << std::endl;", "std::cout << __FILE__ << std::endl;"));
    dir.add("osztaly/assert.cpp",
            "#include <cassert>\n" + edited("std::cout << aI + 1LL << std::endl;",
                                            "assert(n < 0);\n    std::cout << aI + 1LL << "
                                            "std::endl;"));
    const Graded g =
        grade({"--reference", dir.add("reference.cpp", source()), "--random", "3", "--seed", "4",
               "--feedback", feedback.string(), (dir.path / "osztaly").string()});
    ASSERT_EQ(g.status, 0) << g.errors;
    EXPECT_NE(g.report.find("kapott: hol.cpp↵"), std::string::npos) << g.report;
    const std::string hol = readFile((feedback / "hol.cpp.txt").string());
    EXPECT_NE(hol.find("kapott: hol.cpp↵"), std::string::npos) << hol;
    for (const char *f : {"hol.cpp.txt", "assert.cpp.txt"}) {
        const std::string text = readFile((feedback / f).string());
        EXPECT_EQ(text.find(dir.path.string()), std::string::npos) << text;
    }
}

// A checker that reads b naively dies on a student's "sok": that student is
// JE, named, and the class is graded and written all the same.
TEST(Grading, ACheckerThatFailsOnOneStudentsOutputLeavesTheClassGraded)
{
    TempFolder dir;
    const char *const naive = R"(#include <cstdlib>
#include <fstream>
int main(int, char *argv[])
{
    std::ifstream output(argv[2]), answer(argv[3]);
    long long got = 0, want = 0;
    if (!(output >> got) || !(answer >> want))
        std::abort();
    return got == want ? 0 : 1;
}
)";
    fs::create_directory(dir.path / "osztaly");
    dir.add("osztaly/anna.cpp", source());
    dir.add("osztaly/sok.cpp",
            edited("std::cout << bMaxI + 1LL << std::endl;", "std::cout << \"sok\" << std::endl;"));
    dir.add("osztaly/zoli.cpp", source());
    const fs::path csv = dir.path / "grades.csv", json = dir.path / "grades.json",
                   feedback = dir.path / "visszajelzes";
    const Graded g =
        grade({"--reference", dir.add("reference.cpp", source()), "--checker",
               "b=" + dir.add("checker.cpp", naive), "--random", "5", "--seed", "4", "--csv",
               csv.string(), "--json", json.string(), "--feedback", feedback.string(),
               "--verdict-status", (dir.path / "osztaly").string()});
    EXPECT_EQ(g.status, 2) << g.report;
    EXPECT_NE(g.errors.find("az ellenőrző nem tudott dönteni ezeknél a beadásoknál (JE); javítsd "
                            "ki, és pontozd újra:\n  sok.cpp: a b) részfeladat ellenőrzője nem "
                            "döntött a "),
              std::string::npos)
        << g.errors;
    std::string verdicts;
    for (CsvRow &row : csvRows(readFile(csv.string())))
        verdicts += row["name"] + " " + row["verdict"] + "\n";
    EXPECT_EQ(verdicts, "anna.cpp AC\nsok.cpp JE\nzoli.cpp AC\n");
    EXPECT_NE(g.report.find("a b) részfeladat ellenőrzője nem tudott dönteni ennél a beadásnál: "),
              std::string::npos)
        << g.report;
    EXPECT_NE(readFile(json.string()).find("\"checker_failure\":{\"checker\":"), std::string::npos);
    const std::string sok = readFile((feedback / "sok.cpp.txt").string());
    EXPECT_NE(sok.find("Az eredmény: JE (az ellenőrző nem tudott dönteni)"), std::string::npos)
        << sok;
    EXPECT_NE(sok.find("Ez nem a te hibád"), std::string::npos) << sok;
    EXPECT_EQ(sok.find(dir.path.string()), std::string::npos) << sok;
}

} // namespace

namespace {

// VPL shows a student the compiler's words: their file by its name, not
// by the jail's or the teacher's folders.
TEST(Grading, VplNamesTheSourceOfACompileErrorByItsNameAlone)
{
    TempFolder dir;
    const std::string broken = dir.add("hibas.cpp", edited("aI = -1;", "aI = ;"));
    const Graded g = grade({"--vpl", "--reference", dir.add("reference.cpp", source()), "--random",
                            "3", "--", broken});
    ASSERT_EQ(g.status, 0) << g.errors;
    EXPECT_NE(g.report.find("-A program nem fordul le (CE)\n>hibas.cpp:"), std::string::npos)
        << g.report;
    EXPECT_EQ(g.report.find(dir.path.string()), std::string::npos) << g.report;
    EXPECT_NE(g.report.find("Grade :=>> 0.00"), std::string::npos) << g.report;
}

} // namespace
