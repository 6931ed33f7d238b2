// A class graded as a learning platform hands it over: Moodle's "download all
// submissions" (a folder, or the zip), GitHub Classroom's clones; and what
// goes back: the worksheet, feedback per student, the class report.

#include "program.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#endif

#if __has_include(<zip.h>)
#include <zip.h>
#define HAVE_ZIP 1
#endif

namespace {

namespace fs = std::filesystem;

std::string solution()
{
    return readFile(FIXTURES_DIR "/solution.cpp");
}

std::string wrongB()
{
    std::string s = solution();
    const std::string from = "bek[i] > bek[bMaxI]";
    return s.replace(s.find(from), from.size(), "bek[i] >= bek[bMaxI]");
}

struct Entry {
    std::string name, content;
    bool link = false;      // a symbolic link to content
    std::size_t blanks = 0; // content: this many spaces instead
};

#ifdef HAVE_ZIP
void makeZip(const fs::path &path, const std::vector<Entry> &entries)
{
    int error = 0;
    zip_t *z = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    std::vector<std::string> contents; // zip_close reads them
    contents.reserve(entries.size());
    for (const Entry &e : entries) {
        contents.push_back(e.blanks > 0 ? std::string(e.blanks, ' ') : e.content);
        zip_source_t *src = zip_source_buffer(z, contents.back().data(), contents.back().size(), 0);
        const zip_int64_t i = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0) << zip_strerror(z);
        if (e.link)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             (0120777U) << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}
#endif

void write(const fs::path &file, const std::string &content)
{
    fs::create_directories(file.parent_path());
    writeFile(file.string(), content);
}

// The class in Moodle's layout: accents, two names a double space apart,
// Main.cpp, a zip, no source, two sources, only online text.
void moodleClass(const fs::path &root)
{
    const std::string f = "_assignsubmission_file_";
    write(root / ("Kovács Éva_123456" + f) / "main.cpp", solution());
    write(root / ("Kiss  Anna_200001" + f) / "Main.cpp", wrongB());
    write(root / ("Kiss Anna_200002" + f) / "feladat.cpp", solution());
#ifdef HAVE_ZIP
    fs::create_directories(root / ("Nagy Béla_200003" + f));
    makeZip(root / ("Nagy Béla_200003" + f) / "megoldas.zip", {{"megoldas/main.cpp", solution()}});
#else
    write(root / ("Nagy Béla_200003" + f) / "megoldas" / "main.cpp", solution());
#endif
    write(root / ("Tóth Ödön_200004" + f) / "olvass_el.txt", "kész vagyok");
    write(root / ("Szabó Ágnes_200005" + f) / "a.cpp", solution());
    write(root / ("Szabó Ágnes_200005" + f) / "b.cpp", solution());
    write(root / "Varga Zsófi_200006_assignsubmission_onlinetext_" / "onlinetext.html", "<p>x</p>");
    write(root / ("<img src=x onerror=alert(1)>_200007" + f) / "main.cpp", solution());
    write(root / (".Pont Pál_200008" + f) / "main.cpp", solution());
}

// name,id,verdict of every row, in order.
const char *const moodleRows = ".Pont Pál,200008,AC\n"
                               "<img src=x onerror=alert(1)>,200007,AC\n"
                               "Kiss  Anna,200001,WA\n"
                               "Kiss Anna,200002,AC\n"
                               "Kovács Éva,123456,AC\n"
                               "Nagy Béla,200003,AC\n"
                               "Szabó Ágnes,200005,NS\n"
                               "Tóth Ödön,200004,NS\n"
                               "Varga Zsófi,200006,NS\n";

const std::vector<const char *> moodleReasons = {
    "több C++ forrás van benne, nem tudom, melyiket pontozzam: a.cpp, b.cpp",
    "nincs benne C++ forrás (.cpp)", "csak online szöveget adott be, C++ forrást nem"};

void classroomClass(const fs::path &root)
{
    write(root / "tombok-kovacseva" / "main.cpp", solution());
    write(root / "tombok-kovacseva" / ".git" / "HEAD", "ref: refs/heads/main\n");
    write(root / "tombok-kiss-anna" / "main.cpp", wrongB());
    write(root / "tombok-kiss-anna" / "check" / "other.cpp", "int x;\n");
    write(root / "tombok-nagyb" / "README.md", "nincs kész\n");
}

const char *const classroomRows = "kiss-anna,,WA\n"
                                  "kovacseva,,AC\n"
                                  "nagyb,,NS\n";

// The name, id and verdict columns of a grading's CSV.
std::string rowsOf(const std::string &csv)
{
    std::string rows;
    for (CsvRow &f : csvRows(csv))
        rows += f["name"] + "," + f["id"] + "," + f["verdict"] + "\n";
    return rows;
}

// Against the fixture's solution, with a fixed seed.
Graded gradeClass(const std::vector<std::string> &args)
{
    std::vector<std::string> all = {"--reference", FIXTURES_DIR "/solution.cpp", "--seed", "3"};
    all.insert(all.end(), args.begin(), args.end());
    return grade(all);
}

struct Layout {
    const char *name;
    std::function<std::string(const fs::path &)> make; // returns what to name
    const char *rows;
    const char *recognised;
    std::vector<const char *> reasons; // the report says why a row has nothing graded
};

const Layout layouts[] = {
    {"moodle_folder",
     [](const fs::path &d) {
         moodleClass(d / "letoltes");
         return (d / "letoltes").string();
     },
     moodleRows, "beadások, felismerve: Moodle: ", moodleReasons},
#ifdef HAVE_ZIP
    {"moodle_zip",
     [](const fs::path &d) {
         moodleClass(d / "letoltes");
         std::vector<Entry> entries;
         for (const fs::directory_entry &e : fs::recursive_directory_iterator(d / "letoltes"))
             if (e.is_regular_file())
                 entries.push_back(
                     {fs::relative(e.path(), d / "letoltes").generic_string(), readFile(e.path())});
         makeZip(d / "tombok.zip", entries);
         return (d / "tombok.zip").string();
     },
     moodleRows, "beadások, felismerve: Moodle: ", moodleReasons},
#endif
    {"github_classroom",
     [](const fs::path &d) {
         classroomClass(d / "tombok-submissions");
         return (d / "tombok-submissions").string();
     },
     classroomRows,
     "beadások, felismerve: GitHub Classroom: ",
     {"nincs benne C++ forrás (.cpp)"}},
};

class Platforms : public ::testing::TestWithParam<Layout> {};

// One command names the folder; every student has a row with the right
// name and id, and a feedback file with nothing of the teacher's machine.
TEST_P(Platforms, EveryStudentHasARowAndAFeedbackFile)
{
    const Layout &l = GetParam();
    TempFolder dir;
    const std::string given = l.make(dir.path);
    const fs::path csv = dir.path / "grades.csv", feedback = dir.path / "visszajelzes";
    const Graded r = gradeClass({"--random", "20", "--points", "1,1,1,1", "--csv", csv.string(),
                                 "--feedback", feedback.string(), given});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(rowsOf(readFile(csv.string())), l.rows) << r.report;
    EXPECT_NE(r.report.find(l.recognised), std::string::npos) << r.report;
    for (const char *why : l.reasons)
        EXPECT_NE(r.report.find(why), std::string::npos) << why << "\n" << r.report;

    int files = 0;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(feedback)) {
        if (!e.is_regular_file())
            continue;
        ++files;
        const std::string text = readFile(e.path().string());
        SCOPED_TRACE(e.path().string());
        EXPECT_EQ(text.find(dir.path.string()), std::string::npos) << text;
        EXPECT_EQ(text.find("/tmp"), std::string::npos) << text;
        EXPECT_EQ(text.find("feladat-check --"), std::string::npos) << text;
        EXPECT_EQ(text.find("#include"), std::string::npos) << "a source line reached it";
    }
    const std::string rows = l.rows;
    EXPECT_EQ(files, std::count(rows.begin(), rows.end(), '\n'));
    if (std::string(l.rows) == moodleRows) {
        // Named as the download's folders, for Moodle's feedback upload.
        const std::string anna = readFile(
            (feedback / "Kiss  Anna_200001_assignsubmission_file_" / "visszajelzes.txt").string());
        EXPECT_NE(anna.find("Az eredmény: WA (rossz válasz)"), std::string::npos) << anna;
        EXPECT_NE(anna.find("  b) hibás"), std::string::npos) << anna;
        EXPECT_NE(anna.find("A legkisebb bemenet, amelyen a b) részfeladat hibás:"),
                  std::string::npos)
            << anna;
        EXPECT_NE(anna.find("  várt:   1↵\n  kapott: 2↵"), std::string::npos) << anna;
        EXPECT_TRUE(fs::exists(feedback / "Varga Zsófi_200006_assignsubmission_onlinetext_" /
                               "visszajelzes.txt"));
    }
}

INSTANTIATE_TEST_SUITE_P(Class, Platforms, ::testing::ValuesIn(layouts), nameOf<Layout>);

// Every file a folder holds, by its path within it.
std::map<std::string, std::string> filesIn(const fs::path &folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[fs::relative(e.path(), folder).generic_string()] = readFile(e.path().string());
    return files;
}

// The same class graded twice, the second time beside two busy processes,
// nothing kept between: the report, the CSV, the page and every feedback
// file are the same bytes, the smallest failing input of a slow student too.
TEST(Class, GradedTwiceAtAnyLoadItWritesTheSameFiles)
{
    TempFolder dir;
    write(dir.path / "osztaly" / "anna.cpp", solution());
    // Wrong in b where the largest is 500 or more: the shrinking takes one
    // from it at a time and uses its every step, each run some processor
    // time, which a busy machine stretches.
    std::string slow = solution();
    const std::string b = "    std::cout << bMaxI + 1LL << std::endl;";
    slow.replace(slow.find(b), b.size(),
                 "    if (n > 1 && bek[bMaxI] >= 500)\n        bMaxI = (bMaxI + 1) % n;\n" + b);
    const std::string start = "int main()\n{";
    slow.replace(slow.find(start), start.size(),
                 start + "\n    for (volatile long spin = 0; spin < 120000000; ++spin) {\n    }");
    write(dir.path / "osztaly" / "lassu.cpp", slow);
    const auto gradeInto = [&](const std::string &name) {
        const fs::path out = dir.path / name;
        fs::create_directories(out);
        // A time limit that no load reaches: a time-out would be another verdict.
        const Graded g = gradeClass(
            {"--no-cache", "--random", "3", "--range", "-1000:1000", "--time-limit", "20", "--csv",
             (out / "osztaly.csv").string(), "--html", (out / "osztaly.html").string(),
             "--feedback", (out / "visszajelzes").string(), (dir.path / "osztaly").string()});
        EXPECT_EQ(g.status, 0) << g.errors;
        writeFile((out / "report.txt").string(), g.report);
        return filesIn(out);
    };
    const auto quiet = gradeInto("quiet");
    std::atomic<bool> done{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 2; ++i)
        busy.emplace_back([&done] {
            for (volatile unsigned long n = 0; !done.load(std::memory_order_relaxed); ++n) {
            }
        });
    const auto loaded = gradeInto("loaded");
    done = true;
    for (std::thread &t : busy)
        t.join();
    ASSERT_EQ(quiet.size(), loaded.size());
    for (const auto &f : quiet)
        EXPECT_EQ(f.second, loaded.at(f.first)) << f.first;
    EXPECT_NE(quiet.at("report.txt").find("a legkisebb bemenet, amelyen a b) részfeladat hibás"),
              std::string::npos)
        << quiet.at("report.txt");
}

#ifndef _WIN32
// While a class grades, a terminal on standard error shows how far it is,
// the line cleared before the report; standard error in a file gets not a
// byte of it, and the CSV is the same either way.
TEST(Class, ItsProgressIsShownOnATerminalAlone)
{
    TempFolder dir;
    for (const char *name : {"anna", "bela", "cili"})
        write(dir.path / "osztaly" / (std::string(name) + ".cpp"), solution());
    std::vector<std::string> command = graderCommand();
    for (const char *a :
         {"--reference", FIXTURES_DIR "/solution.cpp", "--no-cache", "--random", "20", "--csv"})
        command.push_back(a);
    const auto graded = [&](const std::string &csv, const std::string &errors) {
        std::vector<std::string> c = command;
        c.push_back((dir.path / csv).string());
        c.push_back((dir.path / "osztaly").string());
        TempFile in, out;
        EXPECT_EQ(runCommand(c, in.path, out.path, errors, 300), 0) << out.read();
        return readFile((dir.path / csv).string());
    };
    int screen = -1, terminal = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&screen, &terminal, name, nullptr, nullptr), 0);
    const std::string onTerminal = graded("terminal.csv", name);
    ASSERT_EQ(fcntl(screen, F_SETFL, fcntl(screen, F_GETFL) | O_NONBLOCK), 0);
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = read(screen, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(n));
    close(terminal);
    close(screen);
    EXPECT_NE(shown.find("\r0/3 beadás"), std::string::npos) << shown;
    const std::size_t cleared = shown.rfind("\r" + std::string(10, ' '));
    EXPECT_NE(cleared, std::string::npos) << shown;
    TempFile errors;
    EXPECT_EQ(graded("file.csv", errors.path), onTerminal);
    EXPECT_EQ(errors.read(), "");
}
#endif

TEST(Class, AFolderOfNoKnownLayoutIsAUsageError)
{
    TempFolder dir;
    write(dir.path / "valami" / "jegyzet.txt", "x");
    const Graded r = gradeClass({"--random", "5", dir.path.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("ebben a mappában nincs mit pontozni"), std::string::npos) << r.errors;
}

#ifdef HAVE_ZIP
struct HostileZip {
    const char *name;
    std::vector<Entry> entries;
    const char *reason;
};

const HostileZip hostileZips[] = {
    {"climbs_out", {{"../../kiszokott.cpp", "int main() {}"}}, "kilépne a mappából"},
    {"absolute", {{"/tmp/kiszokott.cpp", "int main() {}"}}, "kilépne a mappából"},
    {"link", {{"main.cpp", "/etc/passwd", true}}, "hivatkozás (link)"},
    // Deflated, it is small; unpacked, past any source.
    {"bomb", {{"main.cpp", "", false, std::size_t{300} << 20}}, "nagyobb lenne"},
    {"not_a_zip", {}, "nem olvasható ZIP"},
};

class HostileZips : public ::testing::TestWithParam<HostileZip> {};

// A zip that climbs out, links or explodes is a row with the reason; nothing
// of it is written outside the scratch folder.
TEST_P(HostileZips, AreARowWithTheReason)
{
    const HostileZip &h = GetParam();
    TempFolder dir;
    const fs::path student = dir.path / "letoltes" / "Rossz Rudi_300001_assignsubmission_file_";
    fs::create_directories(student);
    if (h.entries.empty())
        write(student / "megoldas.zip", "PK\x03\x04 not really");
    else
        makeZip(student / "megoldas.zip", h.entries);
    write(dir.path / "letoltes" / "Jó Jolán_300002_assignsubmission_file_" / "main.cpp",
          solution());
    const fs::path csv = dir.path / "grades.csv";
    const Graded r =
        gradeClass({"--random", "5", "--csv", csv.string(), (dir.path / "letoltes").string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(rowsOf(readFile(csv.string())), "Jó Jolán,300002,AC\nRossz Rudi,300001,NS\n");
    EXPECT_NE(r.report.find(h.reason), std::string::npos) << r.report;
    EXPECT_FALSE(fs::exists(dir.path / "kiszokott.cpp"));
    EXPECT_FALSE(fs::exists("/tmp/kiszokott.cpp"));
}

INSTANTIATE_TEST_SUITE_P(Class, HostileZips, ::testing::ValuesIn(hostileZips), nameOf<HostileZip>);
#endif

// A repository may hold links (git keeps them): one to the teacher's
// reference must not make it the student's solution.
TEST(Class, ALinkInAStudentsRepositoryIsNotFollowed)
{
    TempFolder dir;
    const fs::path teacher = dir.path / "tanar", root = dir.path / "tombok-submissions";
    write(teacher / "referencia.cpp", solution());
    write(root / "tombok-becsuletes" / "main.cpp", wrongB());
    fs::create_directories(root / "tombok-linkes");
    fs::create_symlink(teacher / "referencia.cpp", root / "tombok-linkes" / "main.cpp");
    fs::create_directory_symlink(teacher, root / "tombok-mappalinkes");
    const fs::path csv = dir.path / "grades.csv";
    const Graded r = gradeClass({"--random", "10", "--csv", csv.string(), root.string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(rowsOf(readFile(csv.string())), "becsuletes,,WA\nlinkes,,NS\nmappalinkes,,NS\n");
    EXPECT_NE(r.report.find("hivatkozás (link), nem valódi fájl vagy mappa: main.cpp"),
              std::string::npos)
        << r.report;
}

// A Moodle class handed in around its due time (2026-12-20 23:59 in
// Budapest, 15 minutes' grace, 10% a started day): on time, within the
// grace, 2 hours late, 30 hours late, late but within an extension, and one
// who handed in nothing. The worksheet's times, in the interface's language
// and in Budapest's zone as Moodle writes them, decide, on a machine in UTC.
struct LateSheet {
    const char *name;  // the interface's language
    const char *grade; // its grade column
    std::string head;
    std::vector<std::string> handedIn; // per student below, as that language writes it
    std::vector<std::string> due;      // the options that give the due time and its zone
    std::string workflow;              // the marking workflow's cell, with its comma; "": none
};

const LateSheet lateSheets[] = {
    {"hungarian",
     "Pont",
     "Azonosító,Teljes név,E-mail cím,Állapot,Pont,Maximális pont,A pont módosítható,"
     "Utolsó módosítás (beadás),Utolsó módosítás (pont),Visszajelzés megjegyzései\n",
     {"2026. december 20., vasárnap, 23:50", "2026. december 21., hétfő, 0:10",
      "2026. december 21., hétfő, 1:59", "2026. december 22., kedd, 5:59",
      "2026. december 22., kedd, 20:00", "-"},
     {"--due", "2026-12-20 23:59+01:00"},
     ""},
    {"english",
     "Grade",
     "Identifier,\"Full name\",\"Email address\",Status,Grade,\"Maximum Grade\",\"Grade can be "
     "changed\",\"Last modified (submission)\",\"Last modified (grade)\",\"Feedback comments\"\n",
     {"Sunday, 20 December 2026, 11:50 PM", "Monday, 21 December 2026, 12:10 AM",
      "Monday, 21 December 2026, 1:59 AM", "Tuesday, 22 December 2026, 5:59 AM",
      "Tuesday, 22 December 2026, 8:00 PM", "-"},
     {"--due", "2026-12-20 23:59", "--timezone", "Europe/Budapest"},
     ""},
    // The marking workflow on: a column of its own between the fixed ones,
    // whose "Igen" beside it was once read as the date.
    {"german_with_the_marking_workflow",
     "Bewertung",
     "Identifikator,Vollständiger Name,E-Mail-Adresse,Status,Bewertung,Höchstbewertung,"
     "Bewertungsworkflow-Status,Bewertung kann geändert werden,Zuletzt geändert (Abgabe),"
     "Zuletzt geändert (Bewertung),Feedback als Kommentar\n",
     {"Sonntag, 20. Dezember 2026, 23:50", "Montag, 21. Dezember 2026, 00:10",
      "Montag, 21. Dezember 2026, 01:59", "Dienstag, 22. Dezember 2026, 05:59",
      "Dienstag, 22. Dezember 2026, 20:00", "-"},
     {"--due", "2026-12-20 23:59+01:00"},
     "Nincs értékelve,"},
};

void PrintTo(const LateSheet &s, std::ostream *os)
{
    *os << s.name;
}

class LateClass : public ::testing::TestWithParam<LateSheet> {};

TEST_P(LateClass, PaysForEachStartedDayPastTheDueTimeAndTheGrace)
{
    const LateSheet &l = GetParam();
    const VariableAt utc("TZ", "UTC");
    TempFolder dir;
    const char *const names[] = {"Időben Ida",   "Türelmi Tibor",  "Kétórás Kata",
                                 "Harminc Hugó", "Hosszabb Hanna", "Semmi Sára"};
    std::string sheet = l.head;
    for (int i = 0; i < 6; ++i) {
        const std::string id = std::to_string(400001 + i);
        if (i < 5)
            write(dir.path / "letoltes" /
                      (std::string(names[i]) + "_" + id + "_assignsubmission_file_") / "main.cpp",
                  solution());
        sheet += "Participant " + id + ",\"" + names[i] + "\",x@example.org,Submitted,,10.00," +
                 l.workflow + "Yes,\"" + l.handedIn[static_cast<std::size_t>(i)] + "\",-,\n";
    }
    const std::string worksheet = dir.add("grades.csv", sheet);
    const std::string extensions =
        dir.add("hosszabbitas.csv", "azonosito;hatarido\n400005;+2d\n499999;2026-12-24 12:00\n");
    // A typo's row: that student's time would go unread without a word.
    const std::string submitted =
        dir.add("beadva.csv", "azonosito,beadva\n499998,2026-12-20 10:00\n");
    const fs::path csv = dir.path / "pontok.csv", feedback = dir.path / "visszajelzes",
                   html = dir.path / "osztaly.html";
    std::vector<std::string> args = l.due;
    args.insert(args.end(), {"--random",       "10",          "--points",
                             "1,1,1,1",        "--grace",     "15m",
                             "--late-penalty", "10",          "--extensions",
                             extensions,       "--submitted", submitted,
                             "--worksheet",    worksheet,     "--csv",
                             csv.string(),     "--feedback",  feedback.string(),
                             "--html",         html.string(), (dir.path / "letoltes").string()});
    const Graded r = gradeClass(args);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.errors.find("499999 határidejét nem vettem figyelembe: nincs ilyen beadás"),
              std::string::npos)
        << r.errors;
    EXPECT_NE(r.errors.find("499998 beadási idejét nem vettem figyelembe: nincs ilyen beadás"),
              std::string::npos)
        << r.errors;
    std::string scores;
    for (CsvRow &row : csvRows(readFile(csv.string())))
        scores +=
            row["name"] + " " + row["score"] + " " + row["late"] + " " + row["penalty"] + "\n";
    EXPECT_EQ(scores, "Harminc Hugó 3.20 1 nap 6 óra 20\n"
                      "Hosszabb Hanna 4.00  0\n"
                      "Időben Ida 4.00  0\n"
                      "Kétórás Kata 3.60 2 óra 10\n"
                      "Türelmi Tibor 4.00 11 perc 0\n");
    std::string grades;
    for (CsvRow &row : csvRows(readFile((dir.path / "grades.pontozva.csv").string())))
        grades += row[l.grade] + " ";
    EXPECT_EQ(grades, "10.00 10.00 9.00 8.00 10.00  ") << "scaled to 10, the last left as it was";
    const std::string kata = readFile(
        (feedback / "Kétórás Kata_400003_assignsubmission_file_" / "visszajelzes.txt").string());
    // The rule and its arithmetic: 2 hours is one started day past the grace.
    EXPECT_NE(kata.find("Késés: 2 óra. A levonás minden megkezdett késési napra 10% (a 15 perc "
                        "türelmi idő után): 1 nap, −10%: 3,60 pont a 4,00 helyett."),
              std::string::npos)
        << kata;
    const std::string hugo = readFile(
        (feedback / "Harminc Hugó_400004_assignsubmission_file_" / "visszajelzes.txt").string());
    EXPECT_NE(hugo.find("Késés: 1 nap 6 óra. A levonás minden megkezdett késési napra 10% (a 15 "
                        "perc türelmi idő után): 2 nap, −20%: 3,20 pont a 4,00 helyett."),
              std::string::npos)
        << hugo;
    const std::string ida = readFile(
        (feedback / "Időben Ida_400001_assignsubmission_file_" / "visszajelzes.txt").string());
    EXPECT_EQ(ida.find("Késés"), std::string::npos) << ida;
    const std::string page = readFile(html.string());
    EXPECT_NE(page.find("−20%: 3,20 pont a 4,00 helyett"), std::string::npos);
    EXPECT_NE(r.report.find("határidő: 2026-12-20 23:59, türelmi idő: 15 perc, levonás: 10% minden "
                            "megkezdett napra, 2 saját határidő"),
              std::string::npos)
        << r.report;
}

INSTANTIATE_TEST_SUITE_P(Worksheet, LateClass, ::testing::ValuesIn(lateSheets), nameOf<LateSheet>);

// The class graded again with a later due date runs nothing again: the late
// ones get their whole score, and the changes are exactly them. With an
// earlier one and --never-lower, nobody drops below the first grading.
TEST(Class, GradedAgainWithAnotherDueDateRunsNothingAndSaysWhoChanged)
{
    TempFolder dir;
    const char *const names[] = {"Időben Ida", "Kétórás Kata", "Harminc Hugó"};
    const char *const times[] = {"2026. december 20., vasárnap, 23:50",
                                 "2026. december 21., hétfő, 1:59",
                                 "2026. december 22., kedd, 5:59"};
    std::string sheet = lateSheets[0].head;
    for (int i = 0; i < 3; ++i) {
        const std::string id = std::to_string(400001 + i);
        write(dir.path / "letoltes" /
                  (std::string(names[i]) + "_" + id + "_assignsubmission_file_") / "main.cpp",
              solution());
        sheet += "Participant " + id + ",\"" + names[i] +
                 "\",x@example.org,Submitted,,10.00,Yes,\"" + times[i] + "\",-,\n";
    }
    const std::string worksheet = dir.add("grades.csv", sheet);
    const auto graded = [&](const std::string &due, const std::vector<std::string> &more) {
        std::vector<std::string> args = {"--random",    "10",     "--points",       "1,1,1,1",
                                         "--due",       due,      "--late-penalty", "10",
                                         "--worksheet", worksheet};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back((dir.path / "letoltes").string());
        const Graded r = gradeClass(args);
        EXPECT_EQ(r.status, 0) << r.errors;
        return r;
    };
    const std::string first = (dir.path / "first.json").string();
    graded("2026-12-20 23:59", {"--json", first});
    const fs::path csv = dir.path / "again.csv", changes = dir.path / "changes.csv",
                   json = dir.path / "again.json";
    const Graded later =
        graded("2026-12-22 12:00", {"--previous", first, "--changes", changes.string(), "--csv",
                                    csv.string(), "--json", json.string()});
    std::string scores;
    for (CsvRow &row : csvRows(readFile(csv.string())))
        scores += row["score"] + " ";
    EXPECT_EQ(scores, "4.00 4.00 4.00 ");
    EXPECT_EQ(readFile(changes.string()), "azonosito,nev,elozo,most,reszek\n"
                                          "400003,Harminc Hugó,AC 3.20,AC 4.00,\n"
                                          "400002,Kétórás Kata,AC 3.60,AC 4.00,\n");
    EXPECT_NE(later.report.find("2 tanulónak változott"), std::string::npos) << later.report;
    if (sandboxHere()) {
        const std::string again = readFile(json.string());
        const std::regex counts("\"inputs_run\":([0-9]+),.*?\"runs_before\":([0-9]+)");
        int rows = 0;
        for (std::sregex_iterator m(again.begin(), again.end(), counts), end; m != end; ++m, ++rows)
            EXPECT_EQ((*m)[1].str(), (*m)[2].str()) << "a run repeated";
        EXPECT_EQ(rows, 3) << again;
    }
    const Graded earlier =
        graded("2026-12-19 23:59", {"--previous", first, "--never-lower", "--csv", csv.string()});
    scores.clear();
    for (CsvRow &row : csvRows(readFile(csv.string())))
        scores += row["score"] + " ";
    EXPECT_EQ(scores, "3.20 4.00 3.60 ") << "none below the first grading's";
    EXPECT_NE(earlier.report.find("Időben Ida: a korábbi pontszáma maradt, 4,00 pont "
                                  "(--never-lower); ez a pontozás szerint 3,60 pont lett volna"),
              std::string::npos)
        << earlier.report;
}

// The term's gradebook made of these gradings' JSON.
Graded term(const std::vector<std::string> &args)
{
    std::vector<std::string> command = {CHECKER_PATH, "--term"};
    command.insert(command.end(), args.begin(), args.end());
    return ranWith(command, 60);
}

// The term's gradebook: a row a student, a column a task; who skipped a task
// has an empty cell there, and a late or the teacher's own score says so.
TEST(Class, TheTermsGradebookAddsUpEveryTask)
{
    TempFolder dir;
    const auto student = [&](const std::string &task, const std::string &name,
                             const std::string &id, const std::string &source) {
        write(dir.path / task / (name + "_" + id + "_assignsubmission_file_") / "main.cpp", source);
    };
    student("elso", "Időben Ida", "400001", solution());
    student("elso", "Kétórás Kata", "400002", wrongB());
    student("elso", "Harminc Hugó", "400003", wrongB());
    student("masodik", "Időben Ida", "400001", solution());
    student("masodik", "Kétórás Kata", "400002", solution());
    const std::string first = (dir.path / "elso.json").string(),
                      second = (dir.path / "masodik.json").string();
    Graded r =
        gradeClass({"--random", "10", "--points", "1,1,1,1", "--task-name", "Első feladat",
                    "--override", dir.add("sajat.csv", "azonosito,pont,indok\n400003,2.5,szóban\n"),
                    "--json", first, (dir.path / "elso").string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    r = gradeClass({"--random", "10", "--points", "2,2,2,2", "--due", "2026-12-20 23:59",
                    "--late-penalty", "10", "--submitted",
                    dir.add("beadva.csv", "azonosito,beadva\n400001,2026-12-20 22:00\n"
                                          "400002,2026-12-21 10:00\n"),
                    "--json", second, (dir.path / "masodik").string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    const fs::path csv = dir.path / "felev.csv";
    r = term({"--csv", csv.string(), first, second});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.report, "a félév pontjai: 3 tanuló, 2 feladat\nírva: " + csv.string() + "\n");
    EXPECT_EQ(readFile(csv.string()),
              "azonosito,nev,Első feladat,Első feladat_megjegyzes,masodik,masodik_megjegyzes,"
              "osszesen,maximum,szazalek\n"
              "400003,Harminc Hugó,2.50,tanári pont,,,2.50,12.00,20.83\n"
              "400001,Időben Ida,4.00,,8.00,,12.00,12.00,100.00\n"
              "400002,Kétórás Kata,3.82,,7.20,késett,11.02,12.00,91.83\n");
}

struct TermRefusal {
    const char *name;
    std::string json; // the second task's grading
    const char *said;
};

void PrintTo(const TermRefusal &t, std::ostream *os)
{
    *os << t.name;
}

class TermRefusals : public ::testing::TestWithParam<TermRefusal> {};

TEST_P(TermRefusals, WriteNothing)
{
    TempFolder dir;
    const std::string one = dir.add(
        "egy.json", "{\"task\":\"egy\",\"points\":[1,1,1,1],\"submissions\":[{\"name\":\"A\","
                    "\"identity\":\"1\",\"verdict\":\"AC\",\"score\":4}]}");
    const std::string other = dir.add("ketto.json", GetParam().json);
    const fs::path csv = dir.path / "felev.csv";
    const Graded r = term({"--csv", csv.string(), one, other});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find(GetParam().said), std::string::npos) << r.errors;
    EXPECT_FALSE(fs::exists(csv));
}

INSTANTIATE_TEST_SUITE_P(
    Term, TermRefusals,
    ::testing::Values(
        TermRefusal{"no_grading", "{\"rows\":[]}", "nem egy pontozás JSON-ja"},
        TermRefusal{"without_points", "{\"task\":\"ketto\",\"points\":null,\"submissions\":[]}",
                    "pontok nélkül készült"},
        TermRefusal{"the_same_task_twice",
                    "{\"task\":\"egy\",\"points\":[1,1,1,1],\"submissions\":[]}",
                    "ugyanannak a feladatnak (egy) a pontozása"},
        TermRefusal{"one_student_twice",
                    "{\"task\":\"ketto\",\"points\":[1],\"submissions\":["
                    "{\"name\":\"A\",\"identity\":\"1\",\"verdict\":\"AC\",\"score\":1},"
                    "{\"name\":\"A\",\"identity\":\"1\",\"verdict\":\"WA\",\"score\":0}]}",
                    "két sor ugyanannak a tanulónak (1)"}),
    nameOf<TermRefusal>);

#ifndef _WIN32
// Commits `file` into the clone at `folder` with the time `when`, by git
// itself, with no configuration of the machine's.
void commitAt(const fs::path &folder, const std::string &file, const std::string &when)
{
    const std::string script =
        "set -e; export HOME=\"$1\" GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_DATE=\"$2\" "
        "GIT_COMMITTER_DATE=\"$2\"; cd \"$1\"; [ -d .git ] || git init -q; git add \"$3\"; "
        "git -c user.name=Diak -c user.email=diak@example.org commit -q -m munka";
    TempFile in, out, err;
    ASSERT_EQ(runCommand({"sh", "-c", script, "sh", folder.string(), when, file}, in.path, out.path,
                         err.path),
              0)
        << err.read();
}

// A Classroom clone with a wrong commit before the due time and a right one
// after it is graded late by default (its newest commit's time), and with
// --at-due its last commit before the due time, on time, saying what it left
// out. A clone that borrows objects from a classmate's is its own row's
// problem, the class goes on.
TEST(Class, AClassroomCloneIsGradedByItsCommits)
{
    if (!fs::exists("/usr/bin/git") && std::getenv("CI") == nullptr)
        GTEST_SKIP() << "no git here to make the clones with";
    TempFolder dir;
    const fs::path root = dir.path / "tombok-submissions";
    write(root / "tombok-kata" / "main.cpp", wrongB());
    commitAt(root / "tombok-kata", "main.cpp", "2026-12-20T20:00:00+00:00");
    write(root / "tombok-kata" / "main.cpp", solution());
    commitAt(root / "tombok-kata", "main.cpp", "2026-12-21T01:59:00+00:00");
    write(root / "tombok-ida" / "main.cpp", solution());
    commitAt(root / "tombok-ida", "main.cpp", "2026-12-20T10:00:00+00:00");
    write(root / "tombok-lopo" / "main.cpp", solution());
    commitAt(root / "tombok-lopo", "main.cpp", "2026-12-20T11:00:00+00:00");
    write(root / "tombok-lopo" / ".git" / "objects" / "info" / "alternates",
          (root / "tombok-kata" / ".git" / "objects").string() + "\n");
    // A store above the bound for walking its history: its HEAD is still one object.
    write(root / "tombok-nagy" / "main.cpp", solution());
    commitAt(root / "tombok-nagy", "main.cpp", "2026-12-21T01:59:00+00:00");
    {
        std::ofstream junk(root / "tombok-nagy" / ".git" / "objects" / "junk", std::ios::binary);
        junk.seekp((std::streamoff{300} << 20) - 1);
        junk.put('\0');
    }
    const fs::path csv = dir.path / "pontok.csv";
    const auto graded = [&](bool atDue, int status) {
        std::vector<std::string> args = {
            "--random",       "10", "--points", "1,1,1,1",   "--due", "2026-12-20 23:59+00:00",
            "--late-penalty", "10", "--csv",    csv.string()};
        if (atDue)
            args.push_back("--at-due");
        args.push_back(root.string());
        const Graded r = gradeClass(args);
        EXPECT_EQ(r.status, status) << r.errors;
        std::string rows;
        for (CsvRow &row : csvRows(readFile(csv.string())))
            rows += row["name"] + " " + row["verdict"] + " " +
                    (row["verdict"] == "AC" ? row["score"] : "") + " " + row["late"] + "\n";
        return std::make_pair(rows, r.report);
    };
    // A time that cannot be read is never cheaper than a late one: the most a
    // late one pays, said at the top, and the grading ends non-zero.
    const auto [newest, newestReport] = graded(false, 2);
    EXPECT_EQ(newest, "ida AC 4.00 \nkata AC 3.60 2 óra\nlopo AC 0.00 \nnagy AC 3.60 2 óra\n");
    EXPECT_NE(newestReport.find("lopo: A beadás ideje nem ismert (a tároló máshonnan is vesz "
                                "objektumokat (.git/objects/info/alternates)): amíg ki nem derül, "
                                "mikor történt, a legnagyobb késési levonással pontoztam, −100%: "
                                "0,00 pont a 4,00 helyett."),
              std::string::npos)
        << newestReport;
    EXPECT_NE(newestReport.find("figyelem: 1 beadás ideje nem ismert"), std::string::npos)
        << newestReport;
    const auto [atDue, atDueReport] = graded(true, 0);
    EXPECT_EQ(atDue, "ida AC 4.00 \nkata WA  \nlopo NS  \nnagy NS  \n");
    EXPECT_NE(atDueReport.find("kata: A határidő utáni 1 commitját nem pontoztam, a határidő "
                               "előtti utolsót igen."),
              std::string::npos)
        << atDueReport;
    const std::string table = readFile(csv.string());
    EXPECT_NE(table.find("tombok-kata/main.cpp (a határidő előtti utolsó commitja ("),
              std::string::npos)
        << table;
}
#endif

// The solution with a) the first element greater than `k`: one variant's
// right answer, or with `k` "K" the reference of every variant.
std::string aboveThreshold(const std::string &k)
{
    std::string s = solution();
    const std::string from = "bek[i] > 10";
    s.replace(s.find(from), from.size(), "bek[i] > " + k);
    return k == "K" ? "#ifndef K\n#define K 10\n#endif\n" + s : s;
}

const char *const fourVariants = "valtozat;K\nA;10\nB;5\nC;0\nD;-3\n";

// The variant the checker draws for an identity, as a workflow asks it.
std::string variantOf(const std::string &table, const std::string &task, const std::string &id)
{
    TempFile in, out, err;
    EXPECT_EQ(
        runCommand({CHECKER_PATH, "--variants", table, "--task-name", task, "--variant-of", id},
                   in.path, out.path, err.path),
        0)
        << err.read();
    std::string v = out.read();
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r'))
        v.pop_back();
    return v;
}

// Canvas's download, named as Canvas names each file, and its gradebook
// filled in: the user id is who a row is, the gradebook gives the name.
TEST(Class, ACanvasDownloadIsGradedByItsUsersIntoItsGradebook)
{
    TempFolder dir;
    const fs::path root = dir.path / "canvas";
    write(root / "kovácséva_12345_901_main.cpp", solution());
    write(root / "kissanna_LATE_12346_902_main-1.cpp", solution());
    write(root / "nagybéla_12347_903_main-1.cpp", solution());
    write(root / "nagybéla_12347_904_olvass_el.txt", "kész\n");
    write(root / "tóthödön_LATE_12348_905_main-2.cpp", wrongB());
    write(root / "szabóágnes_12349_906_a.cpp", solution());
    write(root / "szabóágnes_12349_907_b.cpp", solution());
    // Every variant the same task: each row's variant shows what it was drawn from.
    const std::string table = dir.add("valtozatok.csv", "valtozat;K\nA;10\nB;10\nC;10\n");
    const std::string gradebook = dir.add(
        "gradebook.csv", "Student,ID,SIS User ID,SIS Login ID,Section,Tömbök (555),Keresés (556),"
                         "Current Score\n"
                         "    Points Possible,,,,,10.00,5.00,(read only)\n"
                         "\"Kovács, Éva\",12345,,kovacs.eva,9.A,,4.00,\n"
                         "\"Kiss, Anna\",12346,,kiss.anna,9.A,,,\n"
                         "\"Nagy, Béla\",12347,,nagy.bela,9.A,,,\n"
                         "\"Tóth, Ödön\",12348,,toth.odon,9.A,,,\n"
                         "\"Szabó, Ágnes\",12349,,szabo.agnes,9.A,,,\n"
                         "\"Varga, Zsófi\",12350,,varga.zsofi,9.A,,,\n");
    std::vector<std::string> downloads = {root.string()};
#ifdef HAVE_ZIP
    std::vector<Entry> entries;
    for (const fs::directory_entry &e : fs::directory_iterator(root))
        entries.push_back({e.path().filename().string(), readFile(e.path())});
    makeZip(dir.path / "submissions.zip", entries);
    downloads.push_back((dir.path / "submissions.zip").string());
#endif
    for (const std::string &download : downloads) {
        SCOPED_TRACE(download);
        const fs::path csv = dir.path / "pontok.csv", page = dir.path / "osztaly.html";
        const Graded r = gradeClass({"--random", "10", "--points", "1,1,1,1", "--variants", table,
                                     "--task-name", "Tömbök", "--worksheet", gradebook, "--csv",
                                     csv.string(), "--html", page.string(), download});
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_NE(r.report.find("beadások, felismerve: Canvas: "), std::string::npos) << r.report;
        for (const std::string &said : {r.report, readFile(page.string())})
            EXPECT_NE(said.find("a Canvas szerint késve adta be (LATE): Kiss, Anna, Tóth, Ödön"),
                      std::string::npos)
                << said;
        std::string rows;
        for (CsvRow &row : csvRows(readFile(csv.string()))) {
            rows += row["name"] + "," + row["id"] + "," + row["verdict"] + "," + row["late"] + "\n";
            EXPECT_EQ(row["variant"], variantOf(table, "Tömbök", row["id"])) << row["name"];
        }
        EXPECT_EQ(rows, "Kiss, Anna,12346,AC,LATE\n"
                        "Kovács, Éva,12345,AC,\n"
                        "Nagy, Béla,12347,AC,\n"
                        "Szabó, Ágnes,12349,NS,\n"
                        "Tóth, Ödön,12348,WA,LATE\n");
        const std::string filled = readFile((dir.path / "gradebook.pontozva.csv").string());
        EXPECT_EQ(filled.substr(0, filled.find("\"Tóth")),
                  "Student,ID,SIS User ID,SIS Login ID,Section,Tömbök (555),Keresés (556),"
                  "Current Score\n"
                  "    Points Possible,,,,,10.00,5.00,(read only)\n"
                  "\"Kovács, Éva\",12345,,kovacs.eva,9.A,10.00,4.00,\n"
                  "\"Kiss, Anna\",12346,,kiss.anna,9.A,10.00,,\n"
                  "\"Nagy, Béla\",12347,,nagy.bela,9.A,10.00,,\n");
        EXPECT_NE(filled.find("\"Szabó, Ágnes\",12349,,szabo.agnes,9.A,,,\n"
                              "\"Varga, Zsófi\",12350,,varga.zsofi,9.A,,,\n"),
                  std::string::npos)
            << filled;
    }
}

// Any other platform's download through the teacher's list: the list says
// whose each file is, and nothing is guessed from the names.
TEST(Class, ARosterSaysWhoseEachFileIs)
{
    TempFolder dir;
    const fs::path root = dir.path / "letoltes";
    // Saved on Windows: every line ends in CR LF, the list's too.
    std::string crlf = solution();
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.insert(at, "\r");
    write(root / "beadas01.cpp", crlf);
    write(root / "beadas02.cpp", wrongB());
    write(root / "Kiss Anna_200001_assignsubmission_file_main.cpp", solution());
    write(root / "jegyzet.txt", "nem beadás\n");
    // A folder of the download that is a link to the teacher's own.
    write(dir.path / "tanar" / "ref.cpp", solution());
    fs::create_directory_symlink(dir.path / "tanar", root / "masik");
    const std::string roster =
        dir.add("nevsor.csv", "azonosito,nev,fajl,beadva\r\n"
                              "k01,Kovács Éva,./beadas01.cpp,2026-12-20 10:00\r\n"
                              "k02,Kiss Anna,beadas02.cpp,2026-12-21 10:00\r\n"
                              "k03,Nagy Béla,beadas03.cpp,\r\n"
                              "k04,Tóth Ödön,masik/ref.cpp,\r\n");
    const fs::path csv = dir.path / "pontok.csv";
    const Graded r = gradeClass({"--random", "10", "--points", "1,1,1,1", "--due",
                                 "2026-12-20 23:59", "--late-penalty", "10", "--roster", roster,
                                 "--csv", csv.string(), root.string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    std::string rows;
    for (CsvRow &row : csvRows(readFile(csv.string())))
        rows += row["name"] + "," + row["id"] + "," + row["verdict"] + "," + row["late"] + "\n";
    EXPECT_EQ(rows, "Kovács Éva,k01,AC,\n"
                    "Kiss Anna,k02,WA,10 óra 1 perc\n"
                    "Nagy Béla,k03,NS,\n"
                    "Tóth Ödön,k04,NS,\n");
    EXPECT_NE(r.report.find("hivatkozás (link), nem valódi fájl vagy mappa: masik"),
              std::string::npos)
        << r.report;
    // Named as "./beadas01.cpp", it is no entry left out.
    EXPECT_EQ(r.report.find("sem nevezi meg: " + (root / "beadas01.cpp").string()),
              std::string::npos)
        << r.report;
    EXPECT_NE(r.report.find("nincs ilyen fájl a letöltésben: beadas03.cpp"), std::string::npos)
        << r.report;
    for (const char *file : {"jegyzet.txt", "Kiss Anna_200001_assignsubmission_file_main.cpp"})
        EXPECT_NE(r.report.find(std::string("kihagyva, mert a névsor egyik sora sem nevezi meg: ") +
                                (root / file).string()),
                  std::string::npos)
            << file << "\n"
            << r.report;
}

struct PlatformRefusal {
    const char *name;
    std::vector<std::string> options; // beside a Canvas class of one
    const char *said;
};

void PrintTo(const PlatformRefusal &t, std::ostream *os)
{
    *os << t.name;
}

class PlatformRefusals : public ::testing::TestWithParam<PlatformRefusal> {};

TEST_P(PlatformRefusals, WriteNothing)
{
    TempFolder dir;
    const fs::path root = dir.path / "canvas";
    write(root / "kovácséva_12345_901_main.cpp", solution());
    write(root / "kissanna_12346_902_main.cpp", solution());
    std::vector<std::string> args = {"--points", "1,1,1,1", "--csv",
                                     (dir.path / "pontok.csv").string()};
    for (const std::string &o : GetParam().options)
        args.push_back(o.rfind("file:", 0) == 0 ? dir.add("file.csv", o.substr(5)) : o);
    args.push_back(root.string());
    const Graded r = gradeClass(args);
    EXPECT_EQ(r.status, 2) << r.report;
    EXPECT_NE(r.errors.find(GetParam().said), std::string::npos) << r.errors;
    EXPECT_FALSE(fs::exists(dir.path / "pontok.csv"));
    EXPECT_FALSE(fs::exists(dir.path / "file.pontozva.csv"));
}

const char *const canvasHead = "Student,ID,SIS User ID,SIS Login ID,Section,";

INSTANTIATE_TEST_SUITE_P(
    Class, PlatformRefusals,
    ::testing::Values(
        PlatformRefusal{"a_gradebook_without_the_tasks_column",
                        {"--task-name", "Tömbök", "--worksheet",
                         std::string("file:") + canvasHead +
                             "Keresés (556)\n    Points Possible,,,,,5\n\"Kovács, Éva\","
                             "12345,,,,\n"},
                        "nincs „Tömbök” feladat oszlopa (van: Keresés)"},
        PlatformRefusal{
            "a_gradebook_of_two_tasks_unnamed",
            {"--worksheet", std::string("file:") + canvasHead + "Tömbök (555),Keresés (556)\n"},
            "a --task-name mondja meg, melyik ez"},
        PlatformRefusal{
            "a_gradebook_with_one_student_twice",
            {"--worksheet", std::string("file:") + canvasHead +
                                "Tömbök (555)\n    Points Possible,,,,,10\n"
                                "\"Kovács, Éva\",12345,,,,\n\"Kovács, É.\",12345,,,,\n"},
            "két sor is a 12345 azonosítójú tanulóé"},
        PlatformRefusal{"a_roster_naming_a_file_twice",
                        {"--roster", "file:azonosito,nev,fajl\n1,A,x.cpp\n2,B,./x.cpp\n"},
                        "x.cpp fájlt egy korábbi sor is megnevezi"},
        PlatformRefusal{"a_roster_naming_the_download_itself",
                        {"--roster", "file:azonosito,nev,fajl\n1,A,./\n"},
                        "a fájl a letöltés mappáján belüli út legyen"},
        PlatformRefusal{"a_roster_reaching_out_of_the_download",
                        {"--roster", "file:azonosito,nev,fajl\n1,A,../titok.cpp\n"},
                        "a fájl a letöltés mappáján belüli út legyen"}),
    nameOf<PlatformRefusal>);

// A Moodle class over four variants, some assigned by hand and one drawn:
// each right for their own variant is AC, one who solved a classmate's
// variant is WA with both named, and the drawing is the same on every run
// and another task's name draws anew.
TEST(Variants, EachStudentIsGradedAgainstTheirOwn)
{
    TempFolder dir;
    const std::string table = dir.add("valtozatok.csv", fourVariants);
    const std::string assign =
        dir.add("kiosztas.csv", "azonosito,valtozat\n500001,A\n500002,B\n500003,C\n500004,D\n"
                                "500005,A\n500007,A\n");
    const std::string drawn = variantOf(table, "tombok", "500006");
    EXPECT_EQ(variantOf(table, "tombok", "500006"), drawn);
    bool redrawn = false;
    for (int i = 0; i < 20 && !redrawn; ++i)
        redrawn = variantOf(table, "tombok", std::to_string(600000 + i)) !=
                  variantOf(table, "sorozatok", std::to_string(600000 + i));
    EXPECT_TRUE(redrawn) << "another task's name draws the same for twenty students";
    // A class's consecutive participant numbers spread over every variant,
    // six of them too.
    const std::string six = dir.add("hat.csv", "valtozat,K\nA,1\nB,2\nC,3\nD,4\nE,5\nF,6\n");
    std::map<std::string, int> drawnFor60;
    for (int i = 0; i < 60; ++i)
        ++drawnFor60[variantOf(six, "tombok", std::to_string(100001 + i))];
    EXPECT_EQ(drawnFor60.size(), 6U);
    for (const auto &[name, count] : drawnFor60)
        EXPECT_GE(count, 4) << name << " of six variants drawn for 60 students";
    const std::map<std::string, std::string> k = {{"A", "10"}, {"B", "5"}, {"C", "0"}, {"D", "-3"}};
    const std::string f = "_assignsubmission_file_";
    const fs::path root = dir.path / "letoltes";
    write(root / ("Anna_500001" + f) / "main.cpp", aboveThreshold("10"));
    write(root / ("Bela_500002" + f) / "main.cpp", aboveThreshold("5"));
    write(root / ("Cili_500003" + f) / "main.cpp", aboveThreshold("0"));
    write(root / ("Dani_500004" + f) / "main.cpp", aboveThreshold("-3"));
    write(root / ("Erik_500005" + f) / "main.cpp", aboveThreshold("5"));
    write(root / ("Feri_500006" + f) / "main.cpp", aboveThreshold(k.at(drawn)));
    // B's, hidden behind a crash on a fifth of the inputs.
    std::string crashing = aboveThreshold("5");
    const std::string b = "    std::cerr << \"b: \";\n";
    crashing.replace(crashing.find(b), b.size(), "    if (n % 5 == 2)\n        return 1;\n" + b);
    write(root / ("Gabi_500007" + f) / "main.cpp", crashing);
    // Known-wrong: the threshold left out, and B's taken for A (only there).
    write(dir.path / "hibasak" / "nulla_helyett.cpp", aboveThreshold("-100"));
    write(dir.path / "hibasak" / "otos.A.cpp", aboveThreshold("5"));
    const fs::path csv = dir.path / "pontok.csv";
    const Graded r = grade({"--reference", dir.add("ref.cpp", aboveThreshold("K")), "--variants",
                            table, "--assign", assign, "--task-name", "tombok", "--random", "20",
                            "--seed", "1", "--must-fail", (dir.path / "hibasak").string(), "--csv",
                            csv.string(), "--junit", (dir.path / "j.xml").string(), root.string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    TempFile none, out, err;
    EXPECT_EQ(runCommand({"xmllint", "--noout", "--schema", FIXTURES_DIR "/junit.xsd",
                          (dir.path / "j.xml").string()},
                         none.path, out.path, err.path),
              0)
        << err.read();
    EXPECT_NE(readFile((dir.path / "j.xml").string())
                  .find("<property name=\"variant\" value=\"A\"/>\n      <property "
                        "name=\"other_variant\" value=\"B\"/>"),
              std::string::npos)
        << "Erik's suite names his variant and the classmate's he solved";
    std::string rows;
    for (CsvRow &row : csvRows(readFile(csv.string())))
        rows += row["name"] + " " + row["variant"] + " " + row["verdict"] + " " +
                row["other_variant"] + "\n";
    EXPECT_EQ(rows, "Anna A AC \nBela B AC \nCili C AC \nDani D AC \nErik A WA B\nFeri " + drawn +
                        " AC \nGabi A RE B\n");
    EXPECT_NE(r.report.find("FIGYELEM: a B változat feladatát oldotta meg, az övé az A"),
              std::string::npos)
        << r.report;
    EXPECT_NE(r.report.find("FIGYELEM: a B változat feladatát oldotta meg (azokon a bemeneteken, "
                            "amelyeken a futása rendben véget ért), az övé az A"),
              std::string::npos)
        << r.report;
}

// The same hand-ins named as their folder, one by one, and by another path
// to each are the same students: the same rows, each in the same variant.
TEST(Variants, AClassIsTheSameStudentsHoweverItIsNamed)
{
    TempFolder dir;
    const std::string table = dir.add("valtozatok.csv", fourVariants);
    const fs::path root = dir.path / "beadasok";
    std::vector<std::string> oneByOne, roundabout;
    for (const std::string n : {"anna", "bela", "cili", "dani", "erik", "feri", "gabi"}) {
        write(root / (n + ".cpp"), aboveThreshold("10"));
        oneByOne.push_back((root / (n + ".cpp")).string());
        roundabout.push_back((root / ".." / "beadasok" / (n + ".cpp")).string());
    }
    const fs::path csv = dir.path / "pontok.csv";
    std::vector<std::string> seen;
    for (const std::vector<std::string> &named :
         {std::vector<std::string>{root.string()}, oneByOne, roundabout}) {
        std::vector<std::string> args = {"--reference", dir.add("ref.cpp", aboveThreshold("K")),
                                         "--variants",  table,
                                         "--task-name", "tombok",
                                         "--random",    "5",
                                         "--csv",       csv.string()};
        args.insert(args.end(), named.begin(), named.end());
        const Graded r = grade(args);
        ASSERT_EQ(r.status, 0) << r.errors;
        std::string rows;
        for (CsvRow &row : csvRows(readFile(csv.string())))
            rows += fs::path(row["name"]).filename().string() + " " + row["variant"] + "\n";
        seen.push_back(rows);
    }
    EXPECT_EQ(seen[1], seen[0]) << "named one by one";
    EXPECT_EQ(seen[2], seen[0]) << "named by another path";
    EXPECT_EQ(seen[0].substr(0, seen[0].find(' ')), "anna.cpp");
}

// Before any student: a variant whose reference never gives a result class
// stops the grading, named, and so do a reference that needs a parameter the
// table does not give, and a known-wrong solution that passes: one that
// takes B's threshold for everyone's, and one wrong only for elements past
// the generated range.
struct VariantRefusal {
    const char *name;
    std::string table, reference, mustFail, said;
};

const VariantRefusal variantRefusals[] = {
    {"a_threshold_above_every_element", "valtozat,K\nA,10\nE,5000\n", "K", "",
     "az E változat mintamegoldása egyetlen bemeneten sem ad ilyen eredményt: a:első"},
    {"a_parameter_the_table_lacks", "valtozat,M\nA,3\n", "K_NEEDED", "",
     "az A változat: a mintamegoldás nem fordul le"},
    {"a_variant_twice", "valtozat,K\nA,1\nA,2\n", "K", "", "3. sora: A már egy korábbi sorban is"},
    {"a_parameter_that_is_no_name", "valtozat,1K\nA,1\n", "K", "",
     "1. sora: a paraméter neve egy C-azonosító legyen, egyszer: „1K”"},
    {"a_known_wrong_solution_right_in_one_variant", "valtozat,K\nA,5\nB,10\n", "K", "10",
     "--must-fail: tiz.cpp hibás megoldásnak kellene lennie, mégis a B változatban minden "
     "bemeneten helyes: a bemenetek túl gyengék, vagy a változat túl könnyű"},
    // The reference itself among the known-wrong, as each variant builds it.
    {"a_copy_of_the_reference", "valtozat,K\nA,5\nB,7\n", "K", "K",
     "--must-fail: tiz.cpp hibás megoldásnak kellene lennie, mégis az A változatban minden "
     "bemeneten helyes"},
    {"a_known_wrong_solution_that_does_not_compile", "", "10", "10 &&",
     "--must-fail: tiz.cpp nem fordul le, így semmit sem mond a bemenetekről"},
    {"a_known_wrong_solution_that_passes_without_variants", "", "10", "10 && bek[i] < 5000",
     "--must-fail: tiz.cpp hibás megoldásnak kellene lennie, mégis minden bemeneten helyes: a "
     "bemenetek túl gyengék (adj hozzá mintát"},
};

class VariantRefusals : public ::testing::TestWithParam<VariantRefusal> {};

TEST_P(VariantRefusals, StopWithStatusTwoBeforeAnyStudent)
{
    const VariantRefusal &v = GetParam();
    TempFolder dir;
    std::string reference = aboveThreshold(v.reference == "K_NEEDED" ? "K" : v.reference);
    if (v.reference == "K_NEEDED")
        reference = reference.substr(reference.find("#endif\n") + 7);
    const fs::path csv = dir.path / "pontok.csv";
    std::vector<std::string> args = {
        "--reference", dir.add("ref.cpp", reference), "--random", "20", "--csv", csv.string()};
    if (!v.table.empty())
        args.insert(args.end(), {"--variants", dir.add("valtozatok.csv", v.table)});
    if (!v.mustFail.empty()) {
        write(dir.path / "hibasak" / "tiz.cpp", aboveThreshold(v.mustFail));
        args.insert(args.end(), {"--must-fail", (dir.path / "hibasak").string()});
    }
    args.push_back(dir.add("anna.cpp", aboveThreshold("10")));
    const Graded r = grade(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find(v.said), std::string::npos) << r.errors;
    EXPECT_FALSE(fs::exists(csv)) << "no file is written";
}

INSTANTIATE_TEST_SUITE_P(Tables, VariantRefusals, ::testing::ValuesIn(variantRefusals),
                         nameOf<VariantRefusal>);

// --assign balanced deals the variants in turn over the class shuffled by
// the task's name: three variants over ten students are 4, 3 and 3, and
// the same again; it is for the handouts alone, whose list grading takes.
TEST(Variants, HandedOutBalancedTheirCountsAreWithinOne)
{
    TempFolder dir;
    std::string sheet =
        "Identifier,Full name,Email address,Status,Grade,Maximum Grade,Grade can be "
        "changed,Last modified (submission),Last modified (grade),Feedback "
        "comments\n";
    for (int i = 0; i < 10; ++i)
        sheet += "Participant " + std::to_string(700001 + i) + ",Diák " + std::to_string(i) +
                 ",d@example.org,No submission,,4,Yes,-,-,\n";
    const std::vector<std::string> args = {
        "--reference", dir.add("ref.cpp", aboveThreshold("K")),
        "--variants",  dir.add("valtozatok.csv", "valtozat;K\nA;10\nB;5\nC;0\n"),
        "--assign",    "balanced",
        "--task-text", dir.add("szoveg.txt", "{valtozat}\n"),
        "--worksheet", dir.add("grades.csv", sheet)};
    std::vector<std::string> lists;
    for (const char *folder : {"egyszer", "megint"}) {
        std::vector<std::string> these = args;
        these.insert(these.end(), {"--handouts", (dir.path / folder).string()});
        const Graded r = grade(these, true);
        ASSERT_EQ(r.status, 0) << r.errors;
        lists.push_back(readFile((dir.path / folder / "kiosztas.csv").string()));
    }
    EXPECT_EQ(lists[1], lists[0]);
    std::map<std::string, int> counts;
    for (CsvRow &row : csvRows(lists[0]))
        ++counts[row["valtozat"]];
    EXPECT_EQ(counts, (std::map<std::string, int>{{"A", 4}, {"B", 3}, {"C", 3}})) << lists[0];
    const Graded grading = grade({"--reference", args[1], "--variants", args[3], "--assign",
                                  "balanced", dir.add("anna.cpp", aboveThreshold("10"))});
    EXPECT_EQ(grading.status, 2);
    EXPECT_NE(grading.errors.find("--assign: a balanced csak a kiosztáshoz"), std::string::npos)
        << grading.errors;
}

// The handouts' list names the class it was made for: a hand-in it does
// not name (another class's, or named otherwise) stops the grading before
// any file is written, naming it; the hand-assigned list names only some.
TEST(Variants, AHandInTheHandoutsListLacksStopsTheGrading)
{
    TempFolder dir;
    const std::string f = "_assignsubmission_file_";
    write(dir.path / "letoltes" / ("Anna_500001" + f) / "main.cpp", aboveThreshold("10"));
    write(dir.path / "letoltes" / ("Bela_500002" + f) / "main.cpp", aboveThreshold("5"));
    const fs::path csv = dir.path / "pontok.csv";
    const std::string table = dir.add("valtozatok.csv", "valtozat,K\nA,10\nB,5\n");
    const auto graded = [&](const std::string &list) {
        return grade({"--reference", dir.add("ref.cpp", aboveThreshold("K")), "--variants", table,
                      "--assign", dir.add("lista.csv", list), "--random", "5", "--csv",
                      csv.string(), (dir.path / "letoltes").string()});
    };
    const Graded handedOut = graded("azonosito,nev,valtozat\n500001,Anna,A\n");
    EXPECT_EQ(handedOut.status, 2);
    EXPECT_NE(handedOut.errors.find("--assign: 500002 (Bela) nincs a kiosztás listájában"),
              std::string::npos)
        << handedOut.errors;
    EXPECT_FALSE(fs::exists(csv));
    const Graded byHand = graded("azonosito,valtozat\n500001,A\n");
    EXPECT_EQ(byHand.status, 0) << byHand.errors;
}

// The commonest slip, `>=` for `>` at a variant's threshold, known wrong:
// built with each variant's parameter, it fails in every variant, K = 100
// too, far from the small numbers most inputs hold.
TEST(Variants, AKnownWrongSlipAtTheThresholdFailsInEveryVariant)
{
    TempFolder dir;
    write(dir.path / "hibasak" / "egyenlo.cpp", aboveThreshold("K - 1"));
    const Graded r = grade({"--reference", dir.add("ref.cpp", aboveThreshold("K")), "--variants",
                            dir.add("valtozatok.csv", "valtozat,K\nA,10\nB,100\nC,-7\n"),
                            "--must-fail", (dir.path / "hibasak").string(), "--seed", "1",
                            dir.add("anna.cpp", aboveThreshold("10"))});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors.find("must-fail"), std::string::npos) << r.errors;
}

// Under --vpl, VPL's own assignment of its variations decides: the
// submission right for B is right where VPL gave its student B, wrong where
// A, and one VPL gave a variation the table lacks is graded nothing, said.
struct VplVariation {
    const char *name, *variation;
    std::string said;
    bool right; // graded 10 of 10
};

const VplVariation vplVariations[] = {
    {"its_own", "B", "A te változatod: B.", true},
    {"its_own_as_vpl_compares_it", " b ", "A te változatod: B.", true},
    {"a_classmates", "A", "A megoldásod a B változat feladatára helyes, de a tiéd az A.", false},
    {"one_the_table_lacks", "Z", "a kiosztott változata (Z) nincs a változatok között", false},
};

class VplVariations : public ::testing::TestWithParam<VplVariation> {};

TEST_P(VplVariations, DecideTheVariant)
{
    TempFolder dir;
    const VariableAt variation("VPL_VARIATION", GetParam().variation);
    const Graded r = grade({"--vpl", "--reference", dir.add("ref.cpp", aboveThreshold("K")),
                            "--variants", dir.add("valtozatok.csv", "valtozat,K\nA,10\nB,5\n"),
                            "--random", "20", "--", dir.add("main.cpp", aboveThreshold("5"))});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.report.find(GetParam().said), std::string::npos) << r.report;
    EXPECT_EQ(r.report.find("Grade :=>> 10.00") != std::string::npos, GetParam().right) << r.report;
}

// An activity with no variations: VPL says "-", and the student's variant
// is drawn from their Moodle user as --variant-of draws it, never from the
// file's name, which is every student's.
TEST(Vpl, WithoutItsVariationsTheUserDrawsTheVariant)
{
    TempFolder dir;
    const std::string table = dir.add("valtozatok.csv", "valtozat,K\nA,10\nB,5\nC,0\n");
    const VariableAt none("VPL_VARIATION", "-"), user("MOODLE_USER_ID", "4242");
    const std::string own = variantOf(table, "ref", "4242");
    const std::map<std::string, std::string> k = {{"A", "10"}, {"B", "5"}, {"C", "0"}};
    const Graded r =
        grade({"--vpl", "--reference", dir.add("ref.cpp", aboveThreshold("K")), "--variants", table,
               "--random", "20", "--", dir.add("main.cpp", aboveThreshold(k.at(own)))});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.report.find("A te változatod: " + own + "."), std::string::npos) << r.report;
    EXPECT_NE(r.report.find("Grade :=>> 10.00"), std::string::npos) << r.report;
}

INSTANTIATE_TEST_SUITE_P(Vpl, VplVariations, ::testing::ValuesIn(vplVariations),
                         nameOf<VplVariation>);

// Whose a file of a feedback zip is, as Moodle's "Upload multiple feedback
// files in a zip" reads its path: each folder's name split at its first four
// underscores, the second piece a participant's number, the third and the
// fourth a plugin; the participant and the file's own name, or nothing.
std::pair<std::string, std::string> moodleReads(const std::string &path,
                                                const std::set<std::string> &participants)
{
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t slash = path.find('/', from);
        parts.push_back(path.substr(from, slash - from));
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    if (parts.back().empty() || parts.back()[0] == '.' || parts.back()[0] == '~')
        return {};
    const std::set<std::pair<std::string, std::string>> plugins = {
        {"assignsubmission", "file"},
        {"assignsubmission", "onlinetext"},
        {"assignfeedback", "file"}};
    for (std::size_t p = 0; p < parts.size(); ++p) {
        std::vector<std::string> info;
        std::string rest = parts[p];
        while (info.size() < 4 && rest.find('_') != std::string::npos) {
            info.push_back(rest.substr(0, rest.find('_')));
            rest = rest.substr(rest.find('_') + 1);
        }
        info.push_back(rest);
        if (info.size() < 4 || info[1].empty() ||
            info[1].find_first_not_of("0123456789") != std::string::npos ||
            participants.count(info[1]) == 0 || plugins.count({info[2], info[3]}) == 0)
            continue;
        std::string name = info.size() > 4 ? info[4] : "";
        for (std::size_t q = p + 1; q < parts.size(); ++q)
            name += "/" + parts[q];
        return {info[1], name};
    }
    return {};
}

// The handouts of two variants for a Moodle class: each variant's text and
// samples (the shared one and B's own, each .out its own reference's), who
// has which, and a folder that Moodle's feedback upload gives each
// participant their own text and samples from, whatever their name holds:
// an underscore, a slash, a backslash, a leading dot, 300 bytes.
TEST(Variants, TheirHandoutsGoToEachStudent)
{
    TempFolder dir;
    const std::string table = dir.add("valtozatok.csv", "valtozat;K\nA;10\nB;5\n");
    write(dir.path / "mintak" / "elso.in", "3\n1\n7\n20\n");
    write(dir.path / "mintak" / "B" / "sajat.in", "2\n6\n1\n");
    const std::string worksheet = dir.add(
        "grades.csv",
        "Identifier,Full name,Email address,Status,Grade,Maximum Grade,Grade can be changed,"
        "Last modified (submission),Last modified (grade),Feedback comments\n"
        "Participant 500001,Kiss_Anna,anna@example.org,No submission,,4,Yes,-,-,\n"
        "Participant 500002,\"=Nagy, Béla\",bela@example.org,No submission,,4,Yes,-,-,\n"
        "Participant 500003,Pál/Péter,p@example.org,No submission,,4,Yes,-,-,\n"
        "Participant 500004,Back\\Slash,b@example.org,No submission,,4,Yes,-,-,\n"
        "Participant 500005,.Pont Pál,d@example.org,No submission,,4,Yes,-,-,\n"
        "Participant 500006," +
            [] {
                std::string n;
                for (int i = 0; i < 150; ++i)
                    n += "Á";
                return n;
            }() +
            ",h@example.org,No submission,,4,Yes,-,-,\n");
    const fs::path out = dir.path / "kiosztas";
    const std::vector<std::string> args = {
        "--reference",
        dir.add("ref.cpp", aboveThreshold("K")),
        "--variants",
        table,
        "--assign",
        dir.add("kezzel.csv",
                "azonosito,valtozat\n500001,A\n500002,B\n500003,A\n500004,B\n500005,A\n500006,B\n"),
        "--task-text",
        dir.add("szoveg.txt", "Az első elem, amely nagyobb, mint {K} ({valtozat})\n"),
        "--samples",
        (dir.path / "mintak").string(),
        "--worksheet",
        worksheet,
        "--handouts",
        out.string()};
    // The second look is grading's: handouts are made without it.
    const Graded r = grade(args, true);
    ASSERT_EQ(r.status, 0) << r.errors;
    // One sample, and B's own besides: neither reaches every class of results.
    EXPECT_NE(r.errors.find("figyelem: az A változat mintái nem adnak ilyen eredményt: "),
              std::string::npos)
        << r.errors;
    std::map<std::string, std::string> files = filesIn(out);
    std::map<std::string, std::string> moodle;
    std::string listed;
    const std::set<std::string> participants = {"500001", "500002", "500003",
                                                "500004", "500005", "500006"};
    for (const auto &[path, content] : files) {
        if (path.rfind("moodle/", 0) != 0) {
            listed += path + "\n";
            continue;
        }
        const std::string folder = path.substr(7, path.find('/', 7) - 7);
        EXPECT_LE(folder.size(), 255u) << folder;
        const auto [who, name] = moodleReads(path.substr(7), participants);
        EXPECT_FALSE(who.empty()) << path << " reaches no participant";
        moodle[who + " " + name] = content;
    }
    EXPECT_EQ(listed, "A/feladat.txt\nA/samples/elso.in\nA/samples/elso.out\n"
                      "B/feladat.txt\nB/samples/elso.in\nB/samples/elso.out\n"
                      "B/samples/sajat.in\nB/samples/sajat.out\nkiosztas.csv\nkiosztas.html\n");
    EXPECT_NE(files.count("moodle/=Nagy, Béla_500002_assignsubmission_file_/feladat.txt"), 0u);
    EXPECT_NE(files.count("moodle/Kiss Anna_500001_assignsubmission_file_/feladat.txt"), 0u);
    EXPECT_EQ(files["A/feladat.txt"], "Az első elem, amely nagyobb, mint 10 (A)\n");
    EXPECT_EQ(files["A/samples/elso.out"], "3\n3\nNEM\n1 3 ");
    EXPECT_EQ(files["B/samples/elso.out"], "2\n3\nNEM\n1 3 ");
    EXPECT_EQ(files["B/samples/sajat.in"], "2\n6\n1\n");
    EXPECT_EQ(files["kiosztas.csv"].substr(0, files["kiosztas.csv"].find("500003")),
              "azonosito,nev,valtozat\n500001,Kiss_Anna,A\n500002,\"'=Nagy, Béla\",B\n");
    EXPECT_NE(files["kiosztas.html"].find("<td>=Nagy, Béla</td><td>B</td>"), std::string::npos);
    std::map<std::string, std::string> own;
    for (const std::string id : {"500001", "500002", "500003", "500004", "500005", "500006"}) {
        const std::string v = (id.back() - '0') % 2 == 1 ? "A" : "B";
        for (const std::string f : {"feladat.txt", "samples/elso.in", "samples/elso.out"})
            own[id + " /" + f] = files[v + "/" + f];
        if (v == "B")
            for (const std::string f : {"samples/sajat.in", "samples/sajat.out"})
                own[id + " /" + f] = files[v + "/" + f];
    }
    EXPECT_EQ(moodle, own);

    // The list read back as the assignment keeps the class as handed out.
    TempFile none, said, err;
    ASSERT_EQ(runCommand({CHECKER_PATH, "--variants", table, "--task-name", "ref", "--assign",
                          (out / "kiosztas.csv").string(), "--variant-of", "500002"},
                         none.path, said.path, err.path),
              0)
        << err.read();
    EXPECT_EQ(said.read(), "B\n");

    // Written once: a folder that holds anything is left as it is.
    const Graded again = grade(args, true);
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.errors.find("már létezik, és nem üres"), std::string::npos) << again.errors;
    EXPECT_EQ(filesIn(out), files);
}

// Moodle's worksheet, as an English Moodle writes it, comes back with the
// grades scaled to its maximum and a comment; who is on one side only is named.
TEST(Class, TheWorksheetComesBackFilledIn)
{
    TempFolder dir;
    moodleClass(dir.path / "letoltes");
    const std::string head = "\xEF\xBB\xBFIdentifier,\"Full name\",\"Email address\",Status,Grade,"
                             "\"Maximum Grade\",\"Grade can be changed\",\"Last modified "
                             "(submission)\",\"Last modified (grade)\",\"Feedback comments\"\n";
    const std::string sheet = dir.add(
        "grades.csv", head + "Participant 123456,\"Kovács Éva\",eva@example.org,Submitted,,"
                             "10.00,Yes,\"Monday, 14 December 2026, 10:00 AM\",-,\n"
                             "Participant 200001,\"Kiss  Anna\",anna@example.org,Submitted,,"
                             "10.00,Yes,\"Monday, 14 December 2026, 10:00 AM\",-,\n"
                             "Participant 999999,\"Senki Sem\",s@example.org,\"No submission\",,"
                             "10.00,Yes,-,-,\n"
                             "Participant 200006,\"Varga Zsófi\",zs@example.org,Submitted,8.00,"
                             "10.00,Yes,-,-,\n");
    const Graded r = gradeClass({"--random", "20", "--points", "1,1,1,1", "--all-or-nothing",
                                 "--worksheet", sheet, (dir.path / "letoltes").string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string back = readFile((dir.path / "grades.pontozva.csv").string());
    std::istringstream lines(back);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line + "\n", head) << "the header is Moodle's own";
    std::getline(lines, line);
    EXPECT_EQ(line, "Participant 123456,Kovács Éva,eva@example.org,Submitted,10.00,10.00,Yes,"
                    "\"Monday, 14 December 2026, 10:00 AM\",-,\"AC, elfogadva. a) helyes, "
                    "b) helyes, c) helyes, d) helyes. 4,00 pont.\"");
    std::vector<CsvRow> rows = csvRows(back);
    ASSERT_EQ(rows.size(), 4u) << back;
    // All or nothing: b fails on some input, so its point is lost whole.
    EXPECT_EQ(rows[1]["Grade"], "7.50");
    EXPECT_EQ(rows[2]["Grade"], "") << "no grade for one not in the class";
    // Only online text: the grade given by hand stays, and the comment says so.
    EXPECT_EQ(rows[3]["Grade"], "8.00");
    std::getline(lines, line);
    std::getline(lines, line);
    std::getline(lines, line);
    EXPECT_NE(line.find("NS, nincs mit pontozni: csak online szöveget adott be, C++ forrást nem. "
                        "A pontszámot nem írtam be."),
              std::string::npos)
        << line;
    EXPECT_NE(r.report.find("az értékelőlapon van, a beadások között nincs: Senki Sem"),
              std::string::npos)
        << r.report;
    EXPECT_NE(r.report.find("beadott, de az értékelőlapon nincs: Kiss Anna (200002)"),
              std::string::npos)
        << r.report;
}

// The teacher's own grades (--override) stand after every rule, said with
// their reason; a grade typed into the worksheet by hand since the earlier
// grading is named before it is written over; an override for nobody, or
// past the points, stops before any file is written.
TEST(Class, TheTeachersOwnGradesStandAndAHandTypedOneIsNamed)
{
    TempFolder dir;
    moodleClass(dir.path / "letoltes");
    const std::string first = (dir.path / "elso.json").string();
    ASSERT_EQ(gradeClass({"--random", "20", "--points", "1,1,1,1", "--json", first,
                          (dir.path / "letoltes").string()})
                  .status,
              0);
    const std::string sheet = dir.add(
        "grades.csv", "Identifier,\"Full name\",\"Email address\",Status,Grade,\"Maximum Grade\","
                      "\"Grade can be changed\",\"Last modified (submission)\",\"Last modified "
                      "(grade)\",\"Feedback comments\"\n"
                      "Participant 123456,\"Kovács Éva\",eva@example.org,Submitted,9.50,"
                      "10.00,Yes,\"Monday, 14 December 2026, 10:00 AM\",-,\n"
                      "Participant 200001,\"Kiss  Anna\",anna@example.org,Submitted,,"
                      "10.00,Yes,\"Monday, 14 December 2026, 10:00 AM\",-,\n");
    const fs::path csv = dir.path / "pontok.csv", feedback = dir.path / "visszajelzes";
    const auto graded = [&](const std::string &overrides) {
        return gradeClass({"--random", "20", "--points", "1,1,1,1", "--previous", first,
                           "--worksheet", sheet, "--override", dir.add("sajat.csv", overrides),
                           "--csv", csv.string(), "--feedback", feedback.string(),
                           (dir.path / "letoltes").string()});
    };
    const Graded r = graded("azonosito,pont,indok\n200001,\"3,5\",Szóban megvédte a b) részt.\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.report.find("FIGYELEM: kézzel írt pontszámot írtam felül: Kovács Éva: a munkalapon "
                            "9.50, a korábbi pontozás 10.00 pontot adott, most 10.00 áll helyette"),
              std::string::npos)
        << r.report;
    std::map<std::string, CsvRow> byId;
    for (CsvRow &row : csvRows(readFile(csv.string())))
        byId[row["id"]] = row;
    EXPECT_EQ(byId["200001"]["score"], "3.50");
    EXPECT_EQ(byId["200001"]["override_reason"], "Szóban megvédte a b) részt.");
    EXPECT_NE(byId["200001"]["score_computed"], "3.50");
    EXPECT_EQ(byId["123456"]["override_reason"], "");
    const std::string anna = readFile(
        (feedback / "Kiss  Anna_200001_assignsubmission_file_" / "visszajelzes.txt").string());
    EXPECT_NE(anna.find("A pontszámodat a tanár adta: 3,50 pont (a pontozás szerint "),
              std::string::npos)
        << anna;
    EXPECT_NE(anna.find("Az indoka: Szóban megvédte a b) részt."), std::string::npos) << anna;
    EXPECT_NE(readFile((dir.path / "grades.pontozva.csv").string()).find(",8.75,"),
              std::string::npos)
        << "3.50 of 4 is 8.75 of 10";

    // Graded again beside a grading with the same grade of your own: what is
    // published did not change, and no change is listed.
    const std::string withOwn = (dir.path / "sajattal.json").string();
    const fs::path changes = dir.path / "valtozasok.csv";
    const std::string own =
        dir.add("sajat.csv", "azonosito,pont,indok\n200001,\"3,5\",Szóban megvédte a b) részt.\n");
    ASSERT_EQ(gradeClass({"--random", "20", "--points", "1,1,1,1", "--override", own, "--json",
                          withOwn, (dir.path / "letoltes").string()})
                  .status,
              0);
    const Graded again =
        gradeClass({"--random", "20", "--points", "1,1,1,1", "--override", own, "--previous",
                    withOwn, "--changes", changes.string(), (dir.path / "letoltes").string()});
    ASSERT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(readFile(changes.string()), "azonosito,nev,elozo,most,reszek\n") << "3.50 both times";

    for (const std::string &bad : {std::string("azonosito,pont,indok\n999998,2,elírás\n"),
                                   std::string("azonosito,pont,indok\n200001,5,túl sok\n")}) {
        fs::remove(csv);
        const Graded refused = graded(bad);
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_NE(refused.errors.find("--override: "), std::string::npos) << refused.errors;
        EXPECT_FALSE(fs::exists(csv)) << bad;
    }
}

// One student graded again within the class (--only): every other row is
// the earlier grading's in every file, to the byte, with lateness and the
// teacher's own grade applied anew as they were; a classmate's hand-in
// changed since is named, not graded; a name mistyped or other inputs stop
// before any file is written.
TEST(Class, OneStudentGradedAgainLeavesEveryOtherRowAsItWas)
{
    TempFolder dir;
    const fs::path download = dir.path / "letoltes";
    const std::string f = "_assignsubmission_file_";
    write(download / ("Kovács Éva_123456" + f) / "main.cpp", solution());
    write(download / ("Kiss Anna_200001" + f) / "main.cpp", wrongB());
    write(download / ("Késő Kató_200002" + f) / "main.cpp", wrongB());
    write(download / ("Tóth Ödön_200004" + f) / "olvass_el.txt", "kész vagyok");
    const std::string submitted =
        dir.add("beadva.csv", "azonosito,beadva\n123456,2026-12-20 10:00\n"
                              "200001,2026-12-20 11:00\n200002,2026-12-22 10:00\n");
    const std::string overrides =
        dir.add("sajat.csv", "azonosito,pont,indok\n123456,\"3,9\",Szóban megvédte.\n");
    const auto graded = [&](const std::string &into, const std::string &random,
                            const std::vector<std::string> &more) {
        const fs::path out = dir.path / into;
        std::vector<std::string> args = {"--random",       random,
                                         "--points",       "1,1,1,1",
                                         "--due",          "2026-12-20 23:59",
                                         "--timezone",     "Europe/Budapest",
                                         "--late-penalty", "10",
                                         "--submitted",    submitted,
                                         "--override",     overrides,
                                         "--json",         (out / "p.json").string(),
                                         "--csv",          (out / "p.csv").string(),
                                         "--html",         (out / "p.html").string(),
                                         "--feedback",     (out / "vj").string()};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(download.string());
        return gradeClass(args);
    };
    ASSERT_EQ(graded("elso", "20", {}).status, 0);
    const fs::path first = dir.path / "elso";
    const std::string previous = (first / "p.json").string();

    const Graded again = graded("masodik", "20", {"--previous", previous, "--only", "200001"});
    ASSERT_EQ(again.status, 0) << again.errors;
    EXPECT_NE(again.report.find("3 tanuló sorát változatlanul átvettem a korábbi pontozásból"),
              std::string::npos)
        << again.report;
    const fs::path second = dir.path / "masodik";
    EXPECT_EQ(readFile((second / "p.csv").string()), readFile((first / "p.csv").string()));
    EXPECT_EQ(readFile((second / "p.html").string()), readFile((first / "p.html").string()));
    EXPECT_EQ(filesIn(second / "vj"), filesIn(first / "vj"));
    // The JSON's rows but the one graded again, which may have run again,
    // each without what this grading took from its cache.
    const auto carriedRows = [](const fs::path &file) {
        static const std::regex taken(
            "\"(runs_before|from_earlier)\":[0-9]+|\"(compiled_before|from_cache)\":(true|false)|"
            ",\"carried\":true");
        const std::string json = std::regex_replace(readFile(file.string()), taken, "");
        std::vector<std::string> rows;
        const std::string start = "\n{\"name\":";
        for (std::size_t at = json.find(start), next = 0; at != std::string::npos; at = next) {
            next = json.find(start, at + 1);
            const std::string row = json.substr(at, next == std::string::npos ? next : next - at);
            if (row.find("\"id\":\"200001\"") == std::string::npos)
                rows.push_back(row);
        }
        rows.push_back(json.substr(0, json.find(start)));
        return rows;
    };
    EXPECT_EQ(carriedRows(second / "p.json"), carriedRows(first / "p.json"));
    const std::string json = readFile((second / "p.json").string());
    std::size_t carried = 0;
    for (std::size_t at = json.find(",\"carried\":true"); at != std::string::npos;
         at = json.find(",\"carried\":true", at + 1))
        ++carried;
    EXPECT_EQ(carried, 3U) << "Kovács Éva, Késő Kató and Tóth Ödön";

    // Anna mends b, and Kató hands in a right one too, which nobody graded.
    write(download / ("Kiss Anna_200001" + f) / "main.cpp", solution());
    write(download / ("Késő Kató_200002" + f) / "main.cpp", solution());
    const Graded mended = graded("harmadik", "20", {"--previous", previous, "--only", "200001"});
    ASSERT_EQ(mended.status, 0) << mended.errors;
    EXPECT_NE(mended.report.find("FIGYELEM: a korábbi pontozás óta megváltozott a beadása, de a "
                                 "--only nem nevezi meg, ezért a korábbi sora maradt: Késő Kató"),
              std::string::npos)
        << mended.report;
    std::map<std::string, CsvRow> before, now;
    for (CsvRow &row : csvRows(readFile((first / "p.csv").string())))
        before[row["id"]] = row;
    for (CsvRow &row : csvRows(readFile((dir.path / "harmadik" / "p.csv").string())))
        now[row["id"]] = row;
    EXPECT_EQ(before["200001"]["verdict"], "WA");
    EXPECT_EQ(now["200001"]["verdict"], "AC");
    EXPECT_EQ(now["200001"]["score"], "4.00");
    for (const char *id : {"123456", "200002", "200004"})
        EXPECT_EQ(now[id], before[id]) << id;
    EXPECT_EQ(now["123456"]["score"], "3.90") << "the teacher's own grade still stands";
    EXPECT_EQ(now["200002"]["verdict"], "WA") << "carried, not graded";

    struct Refusal {
        const char *random, *only, *said;
    };
    const Refusal refusals[] = {
        {"20", "999999", "--only: nincs ilyen beadás: 999999; semmit sem írtam ki"},
        {"10", "200001",
         "sora a korábbi pontozásban más bemeneteken áll, mint amilyeneket ez a pontozás készít"},
    };
    for (const Refusal &r : refusals) {
        const Graded refused =
            graded("elutasitva", r.random, {"--previous", previous, "--only", r.only});
        EXPECT_EQ(refused.status, 2) << r.only;
        EXPECT_NE(refused.errors.find(r.said), std::string::npos) << refused.errors;
        EXPECT_FALSE(fs::exists(dir.path / "elutasitva" / "p.csv")) << r.only;
    }
}

// A task's settings kept in its folder (feladat.toml): graded from another
// folder, its relative paths still hold, and the class comes out to the
// byte as the same command line grades it; the command line wins over the
// file; --write-config writes a file that reads back the same; a key
// misspelt, a value of the wrong kind or a key of another mode is refused
// with its line, and nothing graded.
TEST(Class, ATasksFileGradesAsItsCommandLineDoes)
{
    TempFolder dir;
    moodleClass(dir.path / "letoltes");
    const fs::path task = dir.path / "feladat1";
    write(task / "ref.cpp", solution());
    write(task / "mintak" / "pelda.in", "3\n5 -2 7\n");
    write(task / "feladat.toml", "# az 1. feladat\n"
                                 "reference = \"ref.cpp\"\n"
                                 "samples = \"mintak\"\n"
                                 "compare = \"tokens\"\n"
                                 "points = \"1,1,1,1\"\n"
                                 "random = 20\n"
                                 "seed = 3\n"
                                 "all-or-nothing = true\n");
    const fs::path csv = dir.path / "pontok.csv";
    const auto graded = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--csv", csv.string(), (dir.path / "letoltes").string()});
        std::vector<std::string> command = graderCommand();
        command.insert(command.end(), args.begin(), args.end());
        TempFile in, out, err;
        Graded g;
        g.status = runCommand(command, in.path, out.path, err.path, 900, dir.path.string());
        g.report = out.read();
        g.errors = err.read();
        return std::make_pair(g, g.status == 0 ? readFile(csv.string()) : std::string());
    };
    // The file's keys come in its table's order, which the replay column shows.
    const auto [byFile, fromFile] = graded({"--config", "feladat1/feladat.toml"});
    ASSERT_EQ(byFile.status, 0) << byFile.errors;
    const auto [byHand, fromCommandLine] =
        graded({"--all-or-nothing", "--compare", "tokens", "--points", "1,1,1,1", "--random", "20",
                "--reference", (task / "ref.cpp").string(), "--samples", (task / "mintak").string(),
                "--seed", "3"});
    ASSERT_EQ(byHand.status, 0) << byHand.errors;
    EXPECT_EQ(fromFile, fromCommandLine);

    const auto [wins, winning] = graded({"--config", (task / "feladat.toml").string(), "--random",
                                         "10", "--write-config", (task / "masolat.toml").string()});
    ASSERT_EQ(wins.status, 0) << wins.errors;
    EXPECT_NE(winning, fromFile);
    EXPECT_NE(readFile((task / "masolat.toml").string()).find("random = \"10\"\n"),
              std::string::npos);
    EXPECT_NE(readFile((task / "masolat.toml").string()).find("reference = \"ref.cpp\"\n"),
              std::string::npos)
        << "a path relative to the file's folder";
    const auto [again, fromCopy] = graded({"--config", (task / "masolat.toml").string()});
    EXPECT_EQ(again.status, 0) << again.errors << readFile((task / "masolat.toml").string());
    EXPECT_EQ(fromCopy, winning);

    struct Refused {
        const char *line, *said;
    };
    for (const Refused &bad :
         {Refused{"late-penalti = 10\n", "3. sora: ismeretlen kulcs: late-penalti"},
          Refused{"all-or-nothing = \"igen\"\n",
                  "3. sora: --all-or-nothing kapcsoló, true vagy false legyen"},
          Refused{"source = \"main.cpp\"\n", "3. sora: --source: itt nem"}}) {
        write(task / "rossz.toml",
              "reference = \"ref.cpp\"\npoints = \"1,1,1,1\"\n" + std::string(bad.line));
        fs::remove(csv);
        const auto [refused, none] = graded({"--config", (task / "rossz.toml").string()});
        EXPECT_EQ(refused.status, 2) << bad.line;
        EXPECT_NE(refused.errors.find(bad.said), std::string::npos) << refused.errors;
        EXPECT_FALSE(fs::exists(csv)) << bad.line;
    }
}

// A known mistake with the teacher's sentence beside it: the student who
// makes it (the same wrong lines on the same inputs, however it is written)
// reads the sentence under that part; one wrong in b another way, and one
// right, do not.
TEST(Class, AKnownMistakesHintReachesOnlyWhoMakesIt)
{
    TempFolder dir;
    write(dir.path / "hibasak" / "utolso.cpp", wrongB());
    write(dir.path / "hibasak" / "utolso.txt",
          "A b) részben az első legnagyobbat kell megadni, nem az utolsót.\n");
    std::string another = solution();
    const std::string from = "bek[i] > bek[bMaxI]";
    another.replace(another.find(from), from.size(), "bek[i] < bek[bMaxI]");
    std::string rewritten = wrongB();
    rewritten.replace(rewritten.find("bek[i] >= bek[bMaxI]"), 20, "!(bek[i] < bek[bMaxI])");
    write(dir.path / "letoltes" / "anna.cpp", rewritten);
    write(dir.path / "letoltes" / "bela.cpp", another);
    write(dir.path / "letoltes" / "cili.cpp", solution());
    const fs::path feedback = dir.path / "visszajelzes";
    const Graded r =
        gradeClass({"--random", "30", "--must-fail", (dir.path / "hibasak").string(), "--feedback",
                    feedback.string(), (dir.path / "letoltes").string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string hint = "Tipp a b) részfeladathoz: A b) részben az első legnagyobbat kell "
                             "megadni, nem az utolsót.";
    EXPECT_NE(readFile((feedback / "anna.cpp.txt").string()).find(hint), std::string::npos)
        << readFile((feedback / "anna.cpp.txt").string());
    EXPECT_EQ(readFile((feedback / "bela.cpp.txt").string()).find("Tipp"), std::string::npos);
    EXPECT_EQ(readFile((feedback / "cili.cpp.txt").string()).find("Tipp"), std::string::npos);
}

// A Hungarian Moodle's worksheet: the grade column by the maximum after it,
// the comments by their place after the grade's date, whatever they are called.
TEST(Class, AWorksheetInAnotherLanguageGetsItsComments)
{
    TempFolder dir;
    moodleClass(dir.path / "letoltes");
    const std::string sheet = dir.add(
        "pontok.csv", "\xEF\xBB\xBF"
                      "Azonosító,\"Teljes név\",\"E-mail cím\",Állapot,Osztályzat,"
                      "\"Legmagasabb pont\",\"A pont módosítható\",\"Utolsó módosítás (beadás)\","
                      "\"Utolsó módosítás (pont)\",\"Visszajelzés szövegesen\"\n"
                      "\"Résztvevő 200001\",\"Kiss  Anna\",anna@example.org,Beadva,,\"10,00\",Igen,"
                      "\"2026. december 14., hétfő, 10:00\",-,\n");
    const Graded r = gradeClass({"--random", "20", "--points", "1,1,1,1", "--worksheet", sheet,
                                 (dir.path / "letoltes").string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.report.find("(1 tanuló pontszámával és megjegyzésével)"), std::string::npos)
        << r.report;
    const std::string back = readFile((dir.path / "pontok.pontozva.csv").string());
    const std::string row = back.substr(back.find("\n") + 1);
    ASSERT_EQ(csvFields(row.substr(0, row.find('\n'))).size(), 10u) << row;
    std::vector<CsvRow> rows = csvRows(back);
    ASSERT_EQ(rows.size(), 1u) << back;
    EXPECT_EQ(rows[0]["Utolsó módosítás (pont)"], "-") << row;
    EXPECT_EQ(rows[0]["Visszajelzés szövegesen"].rfind("WA, rossz válasz. a) helyes, b) hibás", 0),
              0u)
        << row;
}

// For a Hungarian Excel: a byte-order mark, semicolons, decimal commas.
TEST(Class, TheExcelCsvOpensInAHungarianExcel)
{
    TempFolder dir;
    const std::string wrong = dir.add("kiss_anna.cpp", wrongB());
    const fs::path csv = dir.path / "grades.csv";
    const Graded r = gradeClass({"--random", "20", "--points", "1,2,3,4", "--csv", csv.string(),
                                 "--csv-dialect", "excel-hu", wrong});
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string text = readFile(csv.string());
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(text.substr(3, 22), "name;id;submission;ver");
    std::vector<CsvRow> rows = csvRows(text, ';');
    ASSERT_EQ(rows.size(), 1u) << text;
    CsvRow &f = rows[0];
    EXPECT_EQ(f["name"] + ";" + f["id"] + ";" + f["verdict"], wrong + ";;WA");
    // 1 + 3 + 4 and a share of b's 2.
    EXPECT_TRUE(f["score"].size() == 4 && f["score"][0] == '9' && f["score"][1] == ',')
        << f["score"];
}

// The compiler's words kept for a source name the path of whoever handed it
// in: not another student's folder, with their name in it.
TEST(Class, TheSameSourceTwiceNamesEachStudentsOwnPath)
{
    TempFolder dir;
    const std::string wrong = "int main() { return y; }\n";
    write(dir.path / "le" / "Első Aladár_1_assignsubmission_file_" / "main.cpp", wrong);
    write(dir.path / "le" / "Második Béla_2_assignsubmission_file_" / "main.cpp", wrong);
    const fs::path feedback = dir.path / "vissza";
    const Graded r = gradeClass(
        {"--random", "3", "-j", "1", "--feedback", feedback.string(), (dir.path / "le").string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string bela = readFile(
        (feedback / "Második Béla_2_assignsubmission_file_" / "visszajelzes.txt").string());
    EXPECT_NE(bela.find("main.cpp:1:"), std::string::npos) << bela;
    EXPECT_EQ(bela.find("Aladár"), std::string::npos) << bela;
    const std::size_t block = r.report.find("Második Béla: CE");
    ASSERT_NE(block, std::string::npos) << r.report;
    EXPECT_EQ(r.report.find("Aladár", block), std::string::npos) << r.report.substr(block);
}

// A second grading of the same class compiles nothing again, and says so.
TEST(Class, RegradingReusesWhatWasCompiled)
{
    if (!sandboxHere())
        GTEST_SKIP() << "without a sandbox nothing is kept";
    TempFolder dir, cache;
    const CacheAt at(cache.path);
    write(dir.path / "osztaly" / "anna.cpp", wrongB());
    write(dir.path / "osztaly" / "bela.cpp", solution());
    const fs::path first = dir.path / "first.csv", second = dir.path / "second.json";
    const Graded a =
        gradeClass({"--random", "20", "--csv", first.string(), (dir.path / "osztaly").string()});
    ASSERT_EQ(a.status, 0) << a.errors;
    write(dir.path / "osztaly" / "cili.cpp", wrongB() + "\n// késve\n");
    const Graded b =
        gradeClass({"--random", "20", "--json", second.string(), (dir.path / "osztaly").string()});
    ASSERT_EQ(b.status, 0) << b.errors;
    EXPECT_NE(b.report.find("2 forrás programját egy korábbi pontozás már lefordította"),
              std::string::npos)
        << b.report;
    const std::string json = readFile(second.string());
    const auto before = [&](const std::string &name, const std::string &field) {
        const std::size_t where = json.find("\"name\":\"" + name + "\"");
        const std::string key = "\"" + field + "\":";
        const std::size_t value = json.find(key, where) + key.size();
        return where == std::string::npos ? "missing"
                                          : json.substr(value, json.find(',', value) - value);
    };
    EXPECT_EQ(before("anna.cpp", "compiled_before") + " " + before("bela.cpp", "compiled_before") +
                  " " + before("cili.cpp", "compiled_before"),
              "true true false");
    // The late one alone ran.
    EXPECT_EQ(before("anna.cpp", "runs_before"), before("anna.cpp", "inputs_run"));
    EXPECT_EQ(before("bela.cpp", "runs_before"), before("bela.cpp", "inputs_run"));
    EXPECT_EQ(before("cili.cpp", "runs_before"), "0");
    EXPECT_EQ(rowsOf(readFile(first.string())), "anna.cpp,,WA\nbela.cpp,,AC\n");
}

// Bytes that are no UTF-8, or characters that XML cannot hold or that move a
// terminal's text: as a student's output, as their compiler's message, and a
// tab in a file's name. Every file stays readable by its own reader.
const std::string strayBytes = "\xEF\xBF\xBF" // U+FFFF
                               "\xED\xA0\x80" // a surrogate
                               "\xC0\xAF"     // an overlong '/'
                               "\xE2\x80\xA8" // the line separator
                               "\xD8\x9C";    // the Arabic letter mark

TEST(Class, StrayBytesLeaveEveryFileReadable)
{
    TempFolder dir;
    std::string printer = solution();
    const std::string a = "std::cout << aI + 1LL << std::endl;";
    printer.replace(printer.find(a), a.size(), "std::cout << \"" + strayBytes + "\\n\";");
    dir.add("printer.cpp", printer);
    dir.add("error.cpp", "#error " + strayBytes + "\n");
    dir.add("tab\tname.cpp", solution());
    const fs::path junit = dir.path / "j.xml", json = dir.path / "r.json", csv = dir.path / "r.csv";
    const Graded r = gradeClass({"--random", "3", "--junit", junit.string(), "--json",
                                 json.string(), "--csv", csv.string(), dir.path.string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    TempFile in, out, err;
    EXPECT_EQ(
        runCommand({"xmllint", "--noout", "--schema", FIXTURES_DIR "/junit.xsd", junit.string()},
                   in.path, out.path, err.path),
        0)
        << err.read();
    // A reader that keeps only a failure's body still reads its message.
    const std::string xml = readFile(junit.string());
    EXPECT_NE(xml.find("<failure message=\"nem fordult le\">nem fordult le"), std::string::npos)
        << xml;
    EXPECT_EQ(runCommand({"python3", "-c",
                          "import json, sys; json.load(open(sys.argv[1], encoding='utf-8'))",
                          json.string()},
                         in.path, out.path, err.path),
              0)
        << err.read();
    const std::string text = readFile(csv.string());
    EXPECT_NE(text.find("\n\"tab\tname.cpp\","), std::string::npos) << text;
    for (const std::string &raw : {std::string("\xE2\x80\xA8"), std::string("\xD8\x9C")})
        EXPECT_EQ(r.report.find(raw), std::string::npos) << r.report;
    EXPECT_NE(r.report.find("\\u2028"), std::string::npos) << r.report;
}

} // namespace

namespace {

// A program a test of the page needs: its path, or empty where it is not
// here, which fails the test in CI, where every one is installed.
std::string needed(const std::string &path, const char *package)
{
    if (path.empty() && std::getenv("CI") != nullptr)
        ADD_FAILURE() << "apt-get install " << package;
    return path;
}

// A page as headless Chromium renders it from disk (a profile of its own in
// `scratch`): its DOM, or printed, its text as pdftotext lays it out.
std::string renderedDom(const std::string &chromium, const fs::path &page, const fs::path &scratch)
{
    TempFile in, dom, err;
    EXPECT_EQ(runCommand({chromium, "--headless", "--no-sandbox", "--disable-gpu",
                          "--user-data-dir=" + (scratch / "profile").string(), "--dump-dom",
                          "file://" + page.string()},
                         in.path, dom.path, err.path, 120),
              0)
        << err.read();
    return dom.read();
}

std::string printedText(const std::string &chromium, const std::string &pdftotext,
                        const fs::path &page, const fs::path &scratch)
{
    const fs::path pdf = scratch / (page.stem().string() + ".pdf");
    TempFile in, text, err;
    EXPECT_EQ(
        runCommand({chromium, "--headless", "--no-sandbox", "--disable-gpu",
                    "--user-data-dir=" + (scratch / "profile").string(), "--no-pdf-header-footer",
                    "--print-to-pdf=" + pdf.string(), "file://" + page.string()},
                   in.path, text.path, err.path, 120),
        0)
        << err.read();
    EXPECT_EQ(runCommand({pdftotext, "-layout", pdf.string(), "-"}, in.path, text.path, err.path),
              0)
        << err.read();
    return text.read();
}

// The class report as a browser renders it: headless Chromium, from disk.
TEST(ClassReport, RendersEveryStudentWithTheirDetailAndEscapesTheirNames)
{
    const std::string chromium = needed(CHROMIUM_PATH, "chromium");
    if (chromium.empty())
        GTEST_SKIP() << "no chromium here";
    TempFolder dir;
    moodleClass(dir.path / "letoltes");
    const fs::path page = dir.path / "osztaly.html";
    const Graded r = gradeClass({"--random", "20", "--points", "1,1,1,1", "--html", page.string(),
                                 (dir.path / "letoltes").string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string html = renderedDom(chromium, page, dir.path);
    const std::size_t body = html.find("<tbody>"), end = html.find("</tbody>");
    ASSERT_NE(body, std::string::npos) << html;
    int rows = 0;
    for (std::size_t at = html.find("<tr>", body); at < end; at = html.find("<tr>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 9);
    EXPECT_NE(html.find(">Kovács Éva</a>"), std::string::npos);
    // The folder named as markup is text on the page, and no element.
    EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    // Kiss  Anna's b cell opens her detail, with the smallest input that fails it.
    const std::size_t link = html.find("href=\"#t1-b\"");
    EXPECT_NE(link, std::string::npos) << html;
    const std::size_t detail = html.find("id=\"t1-b\"");
    ASSERT_NE(detail, std::string::npos) << html;
    EXPECT_NE(html.find("<pre>2\n0 0\n</pre><pre>várt:   1↵\nkapott: 2↵", detail),
              std::string::npos)
        << html.substr(detail, 600);
    EXPECT_NE(html.find("<td>5 / 9</td>"), std::string::npos) << "b: 5 of the 9 students";
}

// Who has which, on screen and on paper: a name that is markup is text.
TEST(ClassReport, WhoHasWhichPrintsEveryNameAsText)
{
    const std::string chromium = needed(CHROMIUM_PATH, "chromium"),
                      pdftotext = needed(PDFTOTEXT_PATH, "poppler-utils");
    if (chromium.empty() || pdftotext.empty())
        GTEST_SKIP() << "no chromium or pdftotext here";
    TempFolder dir;
    const fs::path out = dir.path / "kiosztas";
    const Graded r =
        grade({"--reference", dir.add("ref.cpp", aboveThreshold("K")), "--variants",
               dir.add("valtozatok.csv", fourVariants), "--task-text",
               dir.add("szoveg.txt", "{K}\n"), "--worksheet",
               dir.add("grades.csv", "Identifier,Full name\nParticipant 500001,Kovács Éva\n"
                                     "Participant 500002,<img src=x onerror=alert(1)>\n"),
               "--handouts", out.string()},
              true);
    ASSERT_EQ(r.status, 0) << r.errors;
    const fs::path page = out / "kiosztas.html";
    const std::string dom = renderedDom(chromium, page, dir.path);
    EXPECT_EQ(dom.find("<img"), std::string::npos) << dom;
    const std::string text = printedText(chromium, pdftotext, page, dir.path);
    for (const char *words : {"Azonosító", "Kovács Éva", "<img src=x onerror=alert(1)>"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
}

// The term's gradebook on screen and on paper: a task skipped is a dash, no
// 0, and a name that is markup is text.
TEST(ClassReport, TheTermsGradebookPrintsASkippedTaskAsNoScore)
{
    const std::string chromium = needed(CHROMIUM_PATH, "chromium"),
                      pdftotext = needed(PDFTOTEXT_PATH, "poppler-utils");
    if (chromium.empty() || pdftotext.empty())
        GTEST_SKIP() << "no chromium or pdftotext here";
    TempFolder dir;
    const std::string one = dir.add(
        "egy.json", "{\"task\":\"tombok\",\"points\":[1,1,1,1],\"submissions\":["
                    "{\"name\":\"Kovács Éva\",\"identity\":\"1\",\"verdict\":\"AC\",\"score\":4},"
                    "{\"name\":\"<img src=x onerror=alert(1)>\",\"identity\":\"2\","
                    "\"verdict\":\"WA\",\"score\":1.5,\"late\":{\"seconds\":60}}]}");
    const std::string two =
        dir.add("ketto.json", "{\"task\":\"keresés\",\"points\":[2,2,2,2],\"submissions\":["
                              "{\"name\":\"Kovács Éva\",\"identity\":\"1\",\"verdict\":\"NS\","
                              "\"score\":0}]}");
    const fs::path page = dir.path / "felev.html";
    const Graded r = term({"--html", page.string(), one, two});
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string dom = renderedDom(chromium, page, dir.path);
    EXPECT_EQ(dom.find("<img"), std::string::npos) << dom;
    const std::string printed = printedText(chromium, pdftotext, page, dir.path);
    for (const char *words : {"A félév pontjai", "keresés", "8,00)", "<img src=x onerror", "késett",
                              "1,50", "12,50%", "33,33%"})
        EXPECT_NE(printed.find(words), std::string::npos) << words << "\n" << printed;
    // Neither student has a score for the second task: both cells are dashes.
    EXPECT_EQ(printed.find("0,00 "), std::string::npos) << printed;
}

// On paper: the headings are there, the score says out of how many, and a
// submission whose runs were cut after its time-outs says so by its counts.
TEST(ClassReport, PrintsItsHeadingsAndWhereRunsWereCut)
{
    const std::string chromium = needed(CHROMIUM_PATH, "chromium"),
                      pdftotext = needed(PDFTOTEXT_PATH, "poppler-utils");
    if (chromium.empty() || pdftotext.empty())
        GTEST_SKIP() << "no chromium or pdftotext here";
    TempFolder dir;
    dir.add("jo.cpp", solution());
    std::string loop = solution();
    loop.replace(loop.find("aI = -1;"), 8, "aI = -1;\n    for (volatile bool f = true; f;) {}");
    dir.add("vegtelen.cpp", loop);
    const fs::path page = dir.path / "osztaly.html";
    const Graded r = gradeClass({"--random", "10", "--time-limit", "2", "--points", "1,1,1,1",
                                 "--html", page.string(), dir.path.string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string text = printedText(chromium, pdftotext, page, dir.path);
    // Where a cell's text wraps, pdftotext sets its lines among the others'.
    for (const std::string &words :
         {std::string(" név "), std::string(" pont"), std::string("(max."),
          std::string("3 időtúllépés után"), std::string("maradék 8")})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
    EXPECT_EQ(text.find("▾"), std::string::npos) << text;
}

} // namespace

// Two of a class share what nobody else has; across variants, and each
// student's feedback says nothing of it.
TEST(Class, SimilarHandInsAreNamedToTheTeacherAlone)
{
    TempFolder dir;
    const fs::path similar = fs::path(FIXTURES_DIR) / "similarity";
    for (const char *s : {"gabor", "zoltan", "anna", "bence", "csilla", "hanna"})
        write(dir.path / "osztaly" / (std::string(s) + ".cpp"),
              readFile((similar / "class" / (std::string(s) + ".cpp")).string()));
    write(dir.path / "osztaly" / "ures.cpp", "");
    const std::string table = dir.add("valtozatok.csv", "valtozat;K\nA;10\nB;10\n");
    const std::string assign = dir.add("kiosztas.csv", "azonosito,valtozat\ngabor.cpp,A\n"
                                                       "zoltan.cpp,B\nanna.cpp,A\nbence.cpp,B\n"
                                                       "csilla.cpp,A\nhanna.cpp,B\nures.cpp,A\n");
    const fs::path json = dir.path / "osztaly.json", feedback = dir.path / "visszajelzes";
    const Graded r =
        grade({"--reference", (similar / "reference.cpp").string(), "--random", "3", "--similarity",
               "--variants", table, "--assign", assign, "--json", json.string(), "--feedback",
               feedback.string(), (dir.path / "osztaly").string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::size_t head =
        r.report.find("\nhasonló beadások (--similarity): 6 beadás 15 párja közül 1 pár van a "
                      "küszöb (");
    ASSERT_NE(head, std::string::npos) << r.report;
    const std::string said = r.report.substr(head);
    EXPECT_NE(said.find("\n  gabor.cpp és zoltan.cpp: "), std::string::npos) << said;
    EXPECT_NE(said.find("; más-más változat: A és B\n"), std::string::npos) << said;
    EXPECT_NE(said.find("\n  kimaradt az összevetésből: ures.cpp: üres\n"), std::string::npos)
        << said;
    const std::string j = readFile(json.string());
    EXPECT_NE(j.find(",\"left_out\":[{\"name\":\"ures.cpp\",\"why\":\"üres\"}]},\"similar\":[\n"
                     "{\"a\":\"gabor.cpp\",\"b\":\"zoltan.cpp\",\"score\":"),
              std::string::npos);
    for (const fs::directory_entry &e : fs::directory_iterator(feedback)) {
        const std::string text = readFile(e.path().string());
        EXPECT_EQ(text.find("hasonl"), std::string::npos) << e.path();
        EXPECT_EQ(text.find(e.path().filename().string() == "gabor.cpp.txt" ? "zoltan" : "gabor"),
                  std::string::npos)
            << e.path();
    }
}

// A pair side by side on the page, on screen and on paper, the shared lines
// marked, and a hand-in's text that is markup shown as text.
TEST(ClassReport, SimilarHandInsAreShownSideBySide)
{
    const std::string chromium = needed(CHROMIUM_PATH, "chromium"),
                      pdftotext = needed(PDFTOTEXT_PATH, "poppler-utils");
    if (chromium.empty() || pdftotext.empty())
        GTEST_SKIP() << "no chromium or pdftotext here";
    TempFolder dir;
    const fs::path similar = fs::path(FIXTURES_DIR) / "similarity";
    for (const char *s : {"gabor", "zoltan", "anna", "bence", "csilla", "hanna"})
        write(dir.path / "osztaly" / (std::string(s) + ".cpp"),
              readFile((similar / "class" / (std::string(s) + ".cpp")).string()) +
                  (std::string(s) == "zoltan" ? "// </pre><img src=x onerror=alert(1)>\n" : ""));
    const fs::path page = dir.path / "osztaly.html";
    const Graded r =
        grade({"--reference", (similar / "reference.cpp").string(), "--random", "3", "--similarity",
               "--html", page.string(), (dir.path / "osztaly").string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string dom = renderedDom(chromium, page, dir.path);
    EXPECT_EQ(dom.find("<img"), std::string::npos) << dom;
    EXPECT_NE(dom.find("<div class=\"oldalt\"><div><p>gabor.cpp</p><pre>"), std::string::npos)
        << dom;
    EXPECT_NE(dom.find("<mark>        if (bek[p] &gt; hatar)</mark>"), std::string::npos) << dom;
    const std::string text = printedText(chromium, pdftotext, page, dir.path);
    for (const char *words : {"Hasonló beadások", "gabor.cpp és zoltan.cpp",
                              "int holAzElso(int kuszob)", "<img src=x onerror=alert(1)>"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
}
