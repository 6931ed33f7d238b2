// The writers: judged data made into the Hungarian terminal report, CSV and
// JSON. A new format is a writer here and a file of its own.
#ifndef FELADAT_CHECK_REPORT_H
#define FELADAT_CHECK_REPORT_H

#include "gradebook.h"
#include "grading.h"
#include "judge.h"
#include "samples.h"
#include "sentences.h"
#include "text.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace check {

// The samples check: one line per sample, and the build it checked (the
// program's path and the time it was built).
void writeSamplesText(std::ostream &out, const SamplesCheck &c, const Limits &limits,
                      const std::string &program);
void writeGradingText(std::ostream &out, const Grading &g);
// The shell command that grades the submission again on the input it first
// failed alone, or on its smallest failing input; empty where it has none, or
// where nothing names it (a row of a download without a file).
std::string replayCommand(const Grading &g, const Graded &s);
std::string shrunkReplayCommand(const Grading &g, const Graded &s);

// How a CSV is written: for scripts, or for a spreadsheet in a Hungarian
// locale (Excel there splits on ';' and reads a file without a byte-order
// mark as cp1250). One row each.
struct CsvDialect {
    const char *name;
    char separator, decimal;
    bool byteOrderMark;
    const char *lineEnd;
    const char *gloss; // what it is for, for the help
};
extern const CsvDialect csvDialects[];
extern const std::size_t csvDialectCount;
std::string gradingCsv(const Grading &g, const CsvDialect &d = csvDialects[0]);
// Who changed since --previous: identity, name, before, now, the parts.
std::string changesCsv(const Grading &g, const CsvDialect &d);
// The term's gradebook: a row per student, a score and a note per task, the
// total, the most there was and the share of it; an empty cell where the
// student had nothing graded.
std::string termCsv(const Term &t, const CsvDialect &d);
std::string termHtml(const Term &t);
std::string gradingJson(const Grading &g);
std::string gradingJunit(const Grading &g);
// One self-contained page: students by tasks, a row per task, each student's detail.
std::string gradingHtml(const Grading &g);
// Moodle VPL's format for the one submission graded, its grade scaled to
// gradeMin..gradeMax; `comment`, when given, is one comment line first.
std::string gradingVpl(const Grading &g, double gradeMin, double gradeMax,
                       const std::string &comment);

// The compiler's words with the teacher's folders taken out: the source is
// named by its file name only, as a student knows it.
std::string withoutPaths(std::string log, const Graded &s);

// Feedback for one student, in Hungarian, with nothing of the teacher's
// machine in it: no path, no replay command.
std::string studentFeedback(const Grading &g, const Graded &s);
struct FeedbackFile {
    std::string path; // relative: Moodle's "NAME_ID_assignsubmission_file_/visszajelzes.txt"
    std::string content;
};
std::vector<FeedbackFile> feedbackFiles(const Grading &g);
// The same in one line, for a gradebook's comment.
std::string feedbackSummary(const Grading &g, const Graded &s);

// Moodle's grading worksheet (an assignment's "Download grading worksheet")
// with the grade, and the comment where it has the column, of every student
// graded, for its "Upload grading worksheet".
struct Worksheet {
    std::string text;
    int filled = 0;
    bool feedbackColumn = false;
    std::vector<std::string> notInClass;     // rows of students not graded
    std::vector<std::string> notInWorksheet; // students graded without a row
    std::vector<std::string> leftAsItWas;    // nothing to grade (NS): their grade untouched
    // A grade there that the earlier grading (--previous) did not give:
    // typed in by hand, and written over here. Each in a sentence.
    std::vector<std::string> handTyped;
};
Worksheet fillWorksheet(const std::string &text, const Grading &g); // throws Failure
// Canvas's gradebook export: each student's name by user id; none where the
// text is no such export.
std::map<std::string, std::string> gradebookNames(const std::string &text);
// Every row's participant number and full name (the second column), in order.
std::vector<std::pair<std::string, std::string>> worksheetParticipants(const std::string &text);
// Each row's "Last modified (submission)", as written, by participant number.
std::map<std::string, std::string> worksheetSubmissionTimes(const std::string &text);

// A CSV field as spreadsheets read it back, and never as a formula.
std::string csvField(const std::string &raw, char separator);

// A name made safe as one file name: no separators, no control bytes, not hidden.
std::string safeFileName(const std::string &name);
// A name as Moodle's own clean_filename() leaves it: control characters and
// & < > " ` | ' : \ / taken out, "." and ".." empty. Its download's folders
// are named so; its feedback-zip import reads them at their underscores.
std::string moodleCleaned(const std::string &name);
// The participant Moodle's feedback-zip import reads a folder's name as:
// the number between its first and second underscores, before
// "assignsubmission_file"; empty where it reads none.
std::string moodleParticipant(const std::string &folder);

} // namespace check

#endif
