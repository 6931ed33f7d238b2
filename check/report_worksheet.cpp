/*
 * Reads a grading table in CSV, Moodle's worksheet or Canvas's gradebook, and gives it back with
 * the scores written in. The first row is the header: columns are looked up by their names there
 * and, for Moodle, by what the cells hold where the names are unknown. Graders then pairs rows
 * with graded students by id, fillIn writes each score, and rewritten turns the rows back into
 * text. Whoever could not be paired, was left alone or had a differing grade is listed in the
 * Worksheet for the caller. The functions that return ids, names or times only read the table.
 */
#include "report.h"

#include "dates.h"
#include "judge.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace check {

namespace {

using Row = std::vector<std::string>;

// A field goes in quotes only if it holds a comma, a quote or a line break, and quotes inside are
// doubled: a"b becomes "a""b". Without this a comma in a feedback text would shift the columns
// after it.
std::string written(const std::string &f)
{
    if (f.find_first_of(",\"\r\n") == std::string::npos)
        return f;
    std::string q = "\"";
    for (char c : f)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// Moodle's "Participant 123456", in any language: the digits at its end.
std::string participant(const std::string &cell)
{
    // Spaces at the end are passed over first, then digits are walked back: "Participant 12 "
    // gives "12". A cell that does not end in digits gives an empty string, which callers take as
    // no participant.
    std::size_t end = cell.size();
    while (end > 0 && cell[end - 1] == ' ')
        --end;
    std::size_t start = end;
    while (start > 0 && cell[start - 1] >= '0' && cell[start - 1] <= '9')
        --start;
    return cell.substr(start, end - start);
}

// Takes a decimal comma or point and reports which in decimal, so that grades can be written back
// the same way: "4,50" gives 4.5 and ','. The whole cell must be a number; an empty one, or one
// with a space after the digits, fails. Both outputs are set even on failure, so value counts only
// when the result is true.
bool number(const std::string &cell, double &value, char &decimal)
{
    std::string c = cell;
    decimal = c.find(',') != std::string::npos ? ',' : '.';
    std::replace(c.begin(), c.end(), ',', '.');
    char *end = nullptr;
    value = std::strtod(c.c_str(), &end);
    return !c.empty() && *end == '\0';
}

// The grade column's header as Moodle's interface languages write it.
const char *const gradeHeaders[] = {"Grade", "Pont", "Bewertung", "Note", "Calificación"};
const char *const feedbackHeaders[] = {"Feedback comments"};
const char *const submittedHeaders[] = {"Last modified (submission)", "Utolsó módosítás (beadás)"};

// The first column whose header equals one of the names exactly, or npos. The order of the columns
// decides, not that of the names.
std::size_t columnNamed(const Row &head, const char *const *names, std::size_t count)
{
    for (std::size_t c = 0; c < head.size(); ++c)
        for (std::size_t n = 0; n < count; ++n)
            if (head[c] == names[n])
                return c;
    return std::string::npos;
}

// Elsewhere the grade is the column before the maximum grade, which holds
// one number on every row.
std::size_t beforeTheMaximum(const std::vector<Row> &rows)
{
    // The cells are compared with those of the first row under the header, so there must be one.
    if (rows.size() < 2)
        return std::string::npos;
    // The search starts at the third column, as the first two hold the id and the name, and stops
    // one short of the last, as the maximum must follow. The maximum is compared as text: "100"
    // and "100.00" are not the same here.
    for (std::size_t c = 2; c + 1 < rows[0].size(); ++c) {
        bool same = true;
        for (std::size_t r = 1; r < rows.size() && same; ++r) {
            double v = 0;
            char d = '.';
            same = rows[r].size() > c + 1 && number(rows[r][c + 1], v, d) &&
                   rows[r][c + 1] == rows[1][c + 1];
        }
        if (same)
            return c;
    }
    return std::string::npos;
}

// Elsewhere the hand-in's time is the first column after the grade that
// holds nothing but Moodle's dates (or "-"), one at least: optional columns
// (the marker, the marking workflow's state, "Yes" for a grade that can be
// changed) stand between in some courses, and none of them is a date.
std::size_t firstDatesAfter(const std::vector<Row> &rows, std::size_t grade)
{
    // The search is relative to the grade column, so without one there is nothing to find.
    if (grade == std::string::npos || rows.empty())
        return std::string::npos;
    for (std::size_t c = grade + 1; c < rows[0].size(); ++c) {
        bool dates = true, some = false;
        for (std::size_t r = 1; r < rows.size() && dates; ++r) {
            // An empty line comes as a row of one empty cell and says nothing about the columns.
            if (rows[r].size() == 1 && rows[r][0].empty())
                continue;
            // A row too short for this column counts as an empty cell, which does not rule the
            // column out.
            const std::string cell = rows[r].size() > c ? trimmed(rows[r][c]) : "";
            const bool date = readMoodleDate(cell).has_value();
            some = some || date;
            dates = date || cell == "-" || cell.empty();
        }
        // The second condition rejects a column of only "-" or empty cells, which would otherwise
        // pass as dates.
        if (dates && some)
            return c;
    }
    return std::string::npos;
}

// Elsewhere the comments come right after "Last modified (grade)", which an
// interface language writes as it writes "Last modified (submission)": the
// same words before the brackets.
std::size_t afterTheGradesDate(const Row &head, std::size_t submittedAt)
{
    if (submittedAt == std::string::npos || submittedAt >= head.size())
        return std::string::npos;
    const std::string &submitted = head[submittedAt];
    const std::size_t bracket = submitted.find(" (");
    if (bracket == std::string::npos || bracket == 0)
        return std::string::npos;
    // The opening bracket is kept in the prefix, so "Last modified (submission)" looks for "Last
    // modified (" and not for a longer header that merely begins with the same words.
    const std::string words = submitted.substr(0, bracket + 2);
    // The loop ends before the last column, so the index returned is always a column of the
    // header.
    for (std::size_t c = submittedAt + 1; c + 1 < head.size(); ++c)
        if (head[c].compare(0, words.size(), words) == 0)
            return c + 1;
    return std::string::npos;
}

} // namespace

namespace {

// The name in the header goes before the guess from the cells. rows must hold at least the header;
// callers check this first.
std::size_t gradeColumn(const std::vector<Row> &rows)
{
    const std::size_t grade = columnNamed(rows[0], gradeHeaders, std::size(gradeHeaders));
    return grade != std::string::npos ? grade : beforeTheMaximum(rows);
}

// The hand-in's time: by its name, else by what its cells hold.
std::size_t submittedColumn(const std::vector<Row> &rows)
{
    const std::size_t named = columnNamed(rows[0], submittedHeaders, std::size(submittedHeaders));
    return named != std::string::npos ? named : firstDatesAfter(rows, gradeColumn(rows));
}

} // namespace

// Pairs of participant number and the cell beside it, in the order of the file. Rows whose first
// cell has no number at its end are left out.
std::vector<std::pair<std::string, std::string>> worksheetParticipants(const std::string &text)
{
    std::vector<std::pair<std::string, std::string>> rows;
    // The byte order mark is three bytes long; left in, it would become part of the first header's
    // name.
    const std::vector<Row> all = csvRows(text, startsWithBom(text) ? 3 : 0, ',');
    for (std::size_t r = 1; r < all.size(); ++r)
        if (all[r].size() > 1 && !participant(all[r][0]).empty())
            rows.emplace_back(participant(all[r][0]), all[r][1]);
    return rows;
}

// The times are the cells' text as it stands, not parsed, so a "-" comes through as "-". The map
// is empty if no column for the time is found.
std::map<std::string, std::string> worksheetSubmissionTimes(const std::string &text)
{
    const std::vector<Row> rows = csvRows(text, startsWithBom(text) ? 3 : 0, ',');
    std::map<std::string, std::string> times;
    if (rows.empty())
        return times;
    const std::size_t column = submittedColumn(rows);
    if (column == std::string::npos)
        return times;
    // The length test also guarantees that the row has a first cell to read the id from.
    for (std::size_t r = 1; r < rows.size(); ++r)
        if (rows[r].size() > column && !participant(rows[r][0]).empty())
            times[participant(rows[r][0])] = rows[r][column];
    return times;
}

namespace {

// The graded students by the platform's id, and those a row of the file
// matched; one without an id has no row there.
struct Graders {
    // Points into g.graded, so the Grading must outlive this object and its list must not change
    // meanwhile.
    std::map<std::string, const Graded *> byId;
    std::set<std::string> matched;
    // Students without an id can match no row, so they are reported at once and kept out of byId.
    Graders(const Grading &g, Worksheet &w)
    {
        for (const Graded &s : g.graded)
            if (!s.student.id.empty())
                byId[s.student.id] = &s;
            else
                w.notInWorksheet.push_back(s.name);
    }
    // Finding a student also marks them as matched, which unmatched relies on. An empty id finds
    // nobody.
    const Graded *find(const std::string &id)
    {
        const auto found = byId.find(id);
        if (id.empty() || found == byId.end())
            return nullptr;
        matched.insert(id);
        return found->second;
    }
    // Call it once after the last row: before that, students whose rows are still to come would be
    // listed too.
    void unmatched(Worksheet &w) const
    {
        for (const auto &s : byId)
            if (matched.count(s.first) == 0)
                w.notInWorksheet.push_back(s.second->name + " (" + s.first + ")");
    }
};

// A student's score in its cell, scaled to the platform's points; where the
// cell holds a grade the earlier grading (--previous) did not give, typed
// in by hand, the teacher is told before it is written over.
void fillIn(Worksheet &w, const Graded &s, std::string &cell, double scale, char decimal,
            const std::string &where)
{
    // The cell's own decimal sign goes into a separate variable, so it does not change the sign
    // the new score is written with.
    double was = 0;
    char wasDecimal = decimal;
    const double previous = s.previousScore * scale;
    const std::string now = hundredths(s.score * scale, decimal);
    // A negative previousScore means there is no earlier score to compare with. The tolerance
    // allows for rounding in the cell: 3.33 against a previous 3.333 is no difference, 3.50 is
    // reported. An empty cell is not a number and is filled without a word.
    if (s.previousScore >= 0 && number(trimmed(cell), was, wasDecimal) &&
        std::fabs(was - previous) > 0.005)
        w.handTyped.push_back(s.name + ": " + where + " " + trimmed(cell) +
                              ", a korábbi pontozás " + hundredths(previous, decimal) +
                              " pontot adott, most " + now + " áll helyette");
    cell = now;
}

// Canvas's gradebook export: "Student,ID,SIS User ID,SIS Login ID,…", then a
// column per assignment "TITLE (ID)" among its own, a row "Points Possible"
// under the header.
bool canvasGradebook(const std::vector<Row> &rows)
{
    // The first two header cells decide, whatever follows them, so a Moodle worksheet falls
    // through to its own handling.
    return !rows.empty() && rows[0].size() >= 2 && trimmed(rows[0][0]) == "Student" &&
           trimmed(rows[0][1]) == "ID";
}

// "Tömbök (1234)": "Tömbök"; empty where the header names no assignment.
std::string assignmentTitle(const std::string &header)
{
    const std::string h = trimmed(header);
    // The last bracket is the one with the id, so a title may have brackets too: "Teszt (2)
    // (1234)" gives "Teszt (2)". The length test asks for at least one character between the
    // brackets, and the loop below for digits only.
    const std::size_t open = h.rfind(" (");
    if (open == std::string::npos || h.back() != ')' || open + 3 > h.size() - 1)
        return "";
    for (std::size_t i = open + 2; i + 1 < h.size(); ++i)
        if (h[i] < '0' || h[i] > '9')
            return "";
    return h.substr(0, open);
}

// The header is copied from the text byte for byte, byte order mark and quotes included; the other
// rows are written anew, so their quotes may differ from the input. One "\r\n" anywhere makes all
// the new rows end that way.
std::string rewritten(const std::string &text, const std::vector<Row> &rows)
{
    const std::string lineEnd = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    // The header as it came: the platform finds its columns by these names.
    const std::size_t headEnd = text.find('\n');
    std::string out = text.substr(0, headEnd == std::string::npos ? text.size() : headEnd + 1);
    // A table of just a header without a line end gets one here.
    if (headEnd == std::string::npos)
        out += lineEnd;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const Row &row = rows[r];
        for (std::size_t c = 0; c < row.size(); ++c)
            out += (c ? "," : "") + written(row[c]);
        out += lineEnd;
    }
    return out;
}

// Works in two passes: the first finds the maximum and checks the ids, the second writes. A table
// that is refused therefore throws before any score is filled in. rows is a copy that is changed
// in place, while text serves only for the header.
Worksheet fillCanvas(const std::string &text, std::vector<Row> rows, const Grading &g)
{
    Worksheet w;
    const Row &head = rows[0];
    std::vector<std::size_t> assignments;
    std::size_t column = std::string::npos;
    for (std::size_t c = 2; c < head.size(); ++c)
        if (!assignmentTitle(head[c]).empty()) {
            assignments.push_back(c);
            if (!g.taskName.empty() && assignmentTitle(head[c]) == g.taskName)
                column = c;
        }
    // With no task name given, a single assignment column is unambiguous. A name that matches
    // nothing is an error even then, so the scores cannot land in another task's column.
    if (column == std::string::npos && assignments.size() == 1 && g.taskName.empty())
        column = assignments[0];
    if (column == std::string::npos) {
        std::string listed;
        for (const std::size_t c : assignments)
            listed += (listed.empty() ? "" : ", ") + shown(assignmentTitle(head[c]));
        throw Failure(
            "a Canvas jegytáblájában " +
            (assignments.empty() ? std::string("nincs feladat oszlopa („CÍM (szám)”)")
             : g.taskName.empty()
                 ? "több feladat oszlopa van (" + listed + "): a --task-name mondja meg, melyik ez"
                 : "nincs „" + shown(g.taskName) + "” feladat oszlopa (van: " + listed + ")"));
    }
    double total = 0;
    for (double p : g.options.points)
        total += p;
    double possible = 0;
    char decimal = '.';
    bool possibleGiven = false;
    std::set<std::string> ids;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const Row &row = rows[r];
        if (!row.empty() && trimmed(row[0]) == "Points Possible") {
            // This cell's decimal sign is used for every score written: "10,00" here gives scores
            // with a comma.
            possibleGiven = row.size() > column && number(trimmed(row[column]), possible, decimal);
            continue;
        }
        const std::string id = row.size() > 1 ? trimmed(row[1]) : "";
        // insert tells whether the id was new. A second row for the same student would leave it
        // open which of them holds the grade.
        if (!id.empty() && !ids.insert(id).second)
            throw Failure("a Canvas jegytáblájában két sor is a " + shown(id) +
                          " azonosítójú tanulóé");
    }
    if (!possibleGiven || possible <= 0)
        throw Failure("a Canvas jegytáblájában nincs a fejléc alatt „Points Possible” sor, amely "
                      "megmondja a feladat pontszámát");
    Graders graded(g, w);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        Row &row = rows[r];
        const std::string first = row.empty() ? "" : trimmed(row[0]);
        const std::string id = row.size() > 1 ? trimmed(row[1]) : "";
        // Neither the row of maximum points nor a row without an id is a student, so they are not
        // reported as missing from the class.
        if (first == "Points Possible" || id.empty())
            continue;
        const Graded *found = graded.find(id);
        if (found == nullptr) {
            w.notInClass.push_back(first);
            continue;
        }
        const Graded &s = *found;
        // With nothing to grade, the cell keeps what it holds. The student has been matched by
        // now, so unmatched does not list them.
        if (s.verdict == Verdict::NS) {
            w.leftAsItWas.push_back(s.name);
            continue;
        }
        // A row may end before the assignment's column; the cells up to it are added empty so that
        // the score has a place.
        if (row.size() <= column)
            row.resize(column + 1);
        // Scores are in the task's own points: with 20 in total and 10 possible, the scale is 0.5
        // and a score of 15 is written as 7.5. A total of 0 gives a scale of 0.
        fillIn(w, s, row[column], total > 0 ? possible / total : 0, decimal, "a jegytáblában");
        ++w.filled;
    }
    graded.unmatched(w);
    w.text = rewritten(text, rows);
    return w;
}

} // namespace

// Names by id, both trimmed, from a Canvas gradebook; any other table gives an empty map, not an
// error.
std::map<std::string, std::string> gradebookNames(const std::string &text)
{
    std::map<std::string, std::string> names;
    const std::vector<Row> rows = csvRows(text, startsWithBom(text) ? 3 : 0, ',');
    if (!canvasGradebook(rows))
        return names;
    for (std::size_t r = 1; r < rows.size(); ++r)
        if (rows[r].size() > 1 && !trimmed(rows[r][1]).empty() &&
            trimmed(rows[r][0]) != "Points Possible")
            names[trimmed(rows[r][1])] = trimmed(rows[r][0]);
    return names;
}

// Canvas is tried first and handled apart, as its maximum stands in a row of its own and not
// beside each grade. For Moodle a missing grade column is an error, but a missing feedback column
// is not: the scores are filled in and feedbackColumn tells the caller.
Worksheet fillWorksheet(const std::string &text, const Grading &g)
{
    Worksheet w;
    const bool bom = startsWithBom(text);
    const std::size_t from = bom ? 3 : 0;
    std::vector<Row> rows = csvRows(text, from, ',');
    if (canvasGradebook(rows))
        return fillCanvas(text, rows, g);
    if (rows.empty() || rows[0].size() < 2)
        throw Failure("a munkalap üres, vagy nem vesszővel tagolt CSV");
    const Row &head = rows[0];
    const std::size_t grade = gradeColumn(rows);
    if (grade == std::string::npos)
        throw Failure("a munkalapon nem találom a pontszám oszlopát (Grade, Pont): a Moodle "
                      "feladatának „Értékelőlap letöltése” adja ezt a fájlt");
    std::size_t feedback = columnNamed(head, feedbackHeaders, std::size(feedbackHeaders));
    // The feedback's header is known only in English; in other languages its place is worked out
    // from the hand-in's date column.
    if (feedback == std::string::npos)
        feedback = afterTheGradesDate(head, submittedColumn(rows));
    w.feedbackColumn = feedback != std::string::npos;

    double total = 0;
    for (double p : g.options.points)
        total += p;
    Graders graded(g, w);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        Row &row = rows[r];
        // A row that does not reach the grade column is passed over, and it is not extended as a
        // Canvas row is.
        if (row.size() <= grade || (row.size() == 1 && row[0].empty()))
            continue;
        const Graded *found = graded.find(participant(row[0]));
        if (found == nullptr) {
            w.notInClass.push_back(row.size() > 1 ? row[1] : row[0]);
            continue;
        }
        const Graded &s = *found;
        // Scaled to the assignment's maximum, where the worksheet says it.
        double maximum = total, v = 0;
        char decimal = '.';
        // The maximum is read from each row. With 20 task points and "100,00" beside the grade,
        // the scale is 5 and a score of 15 becomes 75, with a decimal comma. If the cell is no
        // positive number, the scale stays 1.
        if (row.size() > grade + 1 && number(row[grade + 1], v, decimal) && v > 0)
            maximum = v;
        // Nothing to grade (only online text, say): whatever the teacher
        // grades by hand there is not overwritten with a 0.
        const bool nothing = s.verdict == Verdict::NS;
        if (!nothing)
            fillIn(w, s, row[grade], total > 0 ? maximum / total : 0, decimal, "a munkalapon");
        // The feedback is replaced even where the score is left alone, and then says so. The added
        // sentence looks at the last character to avoid a double full stop, so feedbackSummary
        // must not return an empty text.
        if (w.feedbackColumn && row.size() > feedback) {
            row[feedback] = feedbackSummary(g, s);
            if (nothing)
                row[feedback] += std::string(row[feedback].back() == '.' ? " " : ". ") +
                                 "A pontszámot nem írtam be.";
        }
        if (nothing)
            w.leftAsItWas.push_back(s.name);
        else
            ++w.filled;
    }
    // Only now, with all rows seen, is it known who has no row in the worksheet.
    graded.unmatched(w);
    w.text = rewritten(text, rows);
    return w;
}

} // namespace check
