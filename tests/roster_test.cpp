// The class as a platform hands it over, read without grading it: who each
// row is, and which of the files handed in is theirs.

#include "report.h"
#include "roster.h"

#include "program.h"

#if __has_include(<zip.h>)
#include <zip.h>
#define HAVE_ZIP 1
#endif

namespace {

namespace fs = std::filesystem;

void write(const fs::path &file, const std::string &content)
{
    fs::create_directories(file.parent_path());
    writeFile(file.string(), content);
}

// name|id|what the graded source holds, or the reason nothing is graded; a row a line.
std::string rowsOf(const check::Roster &r)
{
    std::string rows;
    for (const check::Submission &s : r.submissions)
        rows +=
            s.name + "|" + s.id + "|" + (s.source.empty() ? s.problem : readFile(s.source)) + "\n";
    return rows;
}

struct Download {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files; // path in the download, content
    const char *rows;
};

const std::string f = "_assignsubmission_file_";

const Download downloads[] = {
    // Participant 456 names an upload after 123's: it stays 456's.
    {"a_file_named_after_a_classmate_without_folders",
     {{"Kiss Anna_123" + f + "main.cpp", "anna"},
      {"Nagy Bela_456" + f + "x_123" + f + "masik.cpp", "bela"}},
     "Kiss Anna|123|anna\nNagy Bela|456|bela\n"},
    // Sorting first does not make it the classmate's program.
    {"a_classmates_name_that_sorts_first",
     {{"Aaron_999" + f + "x_124" + f + "main.cpp", "aaron"}, {"Zoe_124" + f + "main.cpp", "zoe"}},
     "Aaron|999|aaron\nZoe|124|zoe\n"},
    // In a folder the student names their files freely.
    {"a_file_named_after_a_classmate_in_a_folder",
     {{"Kiss Anna_123" + f + "/main.cpp", "anna"},
      {"Nagy Bela_456" + f + "/x_123" + f + "main.cpp", "bela"}},
     "Kiss Anna|123|anna\nNagy Bela|456|bela\n"},
    // A display name that holds Moodle's part: the folder's last is Moodle's.
    {"a_display_name_that_holds_a_classmates_number",
     {{"Kiss Anna_123" + f + "/main.cpp", "anna"}, {"x_123" + f + "_456" + f + "/main.cpp", "x"}},
     "Kiss Anna|123|anna\nx_123_assignsubmission_file_|456|x\n"},
    // Nobody is absent for a line break or another control in their name.
    {"control_characters_in_names",
     {{"Kiss\rAnna_123" + f + "/main.cpp", "anna"},
      {"Nagy\nBela_456" + f + "main.cpp", "bela"},
      {"Toth\x01Odon_789" + f + "/main.cpp", "odon"}},
     "Kiss\rAnna|123|anna\nNagy\nBela|456|bela\nToth\x01Odon|789|odon\n"},
    {"moodle_4_1_without_the_trailing_underscore",
     {{"Kiss Anna_123_assignsubmission_file/main.cpp", "anna"}},
     "Kiss Anna|123|anna\n"},
};

class MoodleDownload : public ::testing::TestWithParam<Download> {};

TEST_P(MoodleDownload, EachFileBelongsToWhoseNumberMoodlePutFirst)
{
    const Download &d = GetParam();
    TempFolder dir;
    for (const auto &file : d.files)
        write(dir.path / "letoltes" / file.first, file.second);
    const check::Roster r =
        check::findSubmissions({(dir.path / "letoltes").string()}, dir.path / "scratch");
    EXPECT_EQ(rowsOf(r), d.rows);
}

INSTANTIATE_TEST_SUITE_P(Roster, MoodleDownload, ::testing::ValuesIn(downloads), nameOf<Download>);

// A folder is a platform's only when its entries are in that form: one
// entry named in Moodle's form does not drop the rest, one out of it is not
// dropped either, and what is no one's row is said.
struct Folder {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files; // path in the folder, content
    const char *rows;
    std::vector<std::string> leftOut;
};

const Folder folders[] = {
    {"a_source_named_in_moodles_form_among_plain_sources",
     {{"anna.cpp", "anna"},
      {"bela.cpp", "bela"},
      {"cili.cpp", "cili"},
      {"zz_1" + f + "main.cpp", "zz"}},
     "anna.cpp||anna\nbela.cpp||bela\ncili.cpp||cili\nzz_1_assignsubmission_file_main.cpp||zz\n",
     {}},
    {"an_entry_out_of_moodles_form_in_a_download",
     {{"Kiss Anna_123" + f + "/main.cpp", "anna"},
      {"Nagy Bela_456" + f + "/main.cpp", "bela"},
      {"sajat.cpp", "teacher"}},
     "Kiss Anna|123|anna\nNagy Bela|456|bela\nsajat.cpp||nem a Moodle letöltésének formájában "
     "(NÉV_SZÁM_assignsubmission_...): sajat.cpp\n",
     {}},
    {"an_entry_out_of_canvases_form_in_a_download",
     {{"kissanna_123_9_main.cpp", "anna"},
      {"nagybela_LATE_456_8_main-1.cpp", "bela"},
      {"sajat.cpp", "teacher"}},
     "kissanna|123|anna\nnagybela|456|bela\nsajat.cpp||nem a Canvas letöltésének formájában "
     "(NÉV_AZONOSÍTÓ_SZÁM_FÁJL): sajat.cpp\n",
     {}},
    {"a_note_and_a_lone_folder_beside_the_sources",
     {{"anna.cpp", "anna"}, {"jegyzet.txt", "x"}, {"regi/bela.cpp", "bela"}},
     "anna.cpp||anna\n",
     {"jegyzet.txt", "regi/"}},
};

class PlainOrPlatform : public ::testing::TestWithParam<Folder> {};

TEST_P(PlainOrPlatform, EveryEntryIsARowOrSaidToBeLeftOut)
{
    const Folder &d = GetParam();
    TempFolder dir;
    for (const auto &file : d.files)
        write(dir.path / "osztaly" / file.first, file.second);
    const fs::path root = dir.path / "osztaly";
    const check::Roster r = check::findSubmissions({root.string()}, dir.path / "scratch");
    EXPECT_EQ(rowsOf(r), d.rows);
    std::vector<std::string> leftOut;
    for (const std::string &e : d.leftOut)
        leftOut.push_back((root / e).generic_string());
    EXPECT_EQ(r.leftOut, leftOut);
}

INSTANTIATE_TEST_SUITE_P(Roster, PlainOrPlatform, ::testing::ValuesIn(folders), nameOf<Folder>);

#ifdef HAVE_ZIP
void makeZip(const fs::path &path, const std::vector<std::pair<std::string, std::string>> &files)
{
    int error = 0;
    zip_t *z = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto &file : files) {
        zip_source_t *src = zip_source_buffer(z, file.second.data(), file.second.size(), 0);
        ASSERT_GE(zip_file_add(z, file.first.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << zip_strerror(z);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// The download as one zip, without folders.
TEST(Roster, AFileNamedAfterAClassmateInTheDownloadsZipStaysItsOwners)
{
    TempFolder dir;
    makeZip(dir.path / "letoltes.zip", {{"Kiss Anna_123" + f + "main.cpp", "anna"},
                                        {"Nagy Bela_456" + f + "x_123" + f + "main.cpp", "bela"}});
    const check::Roster r =
        check::findSubmissions({(dir.path / "letoltes.zip").string()}, dir.path / "scratch");
    EXPECT_EQ(rowsOf(r), "Kiss Anna|123|anna\nNagy Bela|456|bela\n");
}

// One student's folder of a download, named alone, however it is typed: the
// student the folder's name says, as in the whole class.
TEST(Roster, AStudentsFolderNamedAloneIsStillThatStudent)
{
    TempFolder dir;
    const fs::path folder = dir.path / "letoltes" / ("Kiss Anna_123" + f);
    write(folder / "main.cpp", "anna");
    for (const std::string &given : {folder.string(), folder.string() + "/"}) {
        const check::Roster r = check::findSubmissions({given}, dir.path / "scratch");
        EXPECT_EQ(rowsOf(r), "Kiss Anna|123|anna\n") << given;
    }
}

// A zip handed in to Canvas is graded again from the download's own zip,
// never from its copy in the grader's scratch folder.
TEST(Roster, ACanvasZipIsGradedAgainFromTheDownload)
{
    TempFolder dir;
    const fs::path root = dir.path / "canvas";
    fs::create_directories(root);
    makeZip(root / "kissanna_123_9_megoldas.zip", {{"main.cpp", "anna"}});
    write(root / "nagybela_456_8_main.cpp", "bela");
    const check::Roster r = check::findSubmissions({root.string()}, dir.path / "scratch");
    EXPECT_EQ(rowsOf(r), "kissanna|123|anna\nnagybela|456|bela\n");
    ASSERT_EQ(r.submissions.size(), 2U);
    EXPECT_EQ(r.submissions[0].regrade, (root / "kissanna_123_9_megoldas.zip").string());
    EXPECT_EQ(r.submissions[1].regrade, (root / "nagybela_456_8_main.cpp").string());
}

// One student's zips of zeros, far past any source, make only their own row
// NS: a classmate after them still has theirs read.
TEST(Roster, OneStudentsZipsCountAgainstTheirOwnBoundOnly)
{
    TempFolder dir;
    const fs::path root = dir.path / "letoltes";
    const fs::path bomber = root / ("Aaron_1" + f);
    fs::create_directories(bomber);
    makeZip(bomber / "z0.zip", {{"nullak.bin", std::string(std::size_t{200} << 20, '\0')}});
    for (int i = 1; i < 6; ++i)
        fs::copy_file(bomber / "z0.zip", bomber / ("z" + std::to_string(i) + ".zip"));
    fs::create_directories(root / ("Zoe_2" + f));
    makeZip(root / ("Zoe_2" + f) / "megoldas.zip", {{"main.cpp", "zoe"}});
    const check::Roster r = check::findSubmissions({root.string()}, dir.path / "scratch");
    EXPECT_EQ(rowsOf(r), "Aaron|1|nem olvasható ZIP: " + (bomber / "z1.zip").generic_string() +
                             ": a többi beadott ZIP-pel együtt kicsomagolva nagyobb lenne 256 "
                             "MiB-nál\nZoe|2|zoe\n");
}

// Deep folders cost every entry below them a folder to make: refused.
TEST(Roster, AZipNestedDeeperThanAnyProjectIsRefused)
{
    TempFolder dir;
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "d/";
    fs::create_directories(dir.path / "letoltes");
    makeZip(dir.path / "letoltes" / "anna.zip", {{deep + "main.cpp", "anna"}});
    const check::Roster r =
        check::findSubmissions({(dir.path / "letoltes").string()}, dir.path / "scratch");
    EXPECT_EQ(rowsOf(r),
              "anna||nem olvasható ZIP: túl mélyen van benne egy fájl (32 mappánál mélyebben)\n");
}
#endif

} // namespace

namespace {

// The feedback goes back in a folder named exactly as the download's, for
// Moodle's upload to match it, whatever the name holds.
TEST(Roster, FeedbackGoesToTheDownloadsOwnFolderName)
{
    check::Grading g;
    check::Graded s;
    s.name = "Kiss\rAnna";
    s.student.name = s.name;
    s.student.id = "123";
    s.student.folder = "Kiss\rAnna_123_assignsubmission_file_";
    s.student.problem = "nincs benne C++ forrás (.cpp)";
    s.verdict = check::Verdict::NS;
    s.partsPassed.assign(4, 0);
    g.graded.push_back(s);
    const std::vector<check::FeedbackFile> files = check::feedbackFiles(g);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, "Kiss\rAnna_123_assignsubmission_file_/visszajelzes.txt");
}

} // namespace
