/*
 * Turns a grading, its changes since an earlier one, and a term's gradebook into CSV text, one row
 * per student or change. Each writer builds the whole text in memory and returns it, taking the
 * separator, decimal mark, line end and byte-order mark from the dialect passed in. Free text goes
 * through one quoting function, while numbers and fixed words are written directly. Header and
 * rows are built by separate statements, so a column added to one must be added to the other at
 * the same place.
 */
#include "report.h"

#include "dates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace check {

namespace {

std::string where(const Input &in)
{
    return in.sample ? "sample:" + in.name : "seed:" + in.name;
}

} // namespace

// A field as spreadsheets read it back, and never as a formula: a leading
// =, +, -, @ (or a tab or CR before one) is made text by a quote mark. A tab
// is quoted too, for a spreadsheet told to split on tabs.
std::string csvField(const std::string &raw, char separator)
{
    std::string f = shown(raw);
    // The quote mark goes on before the quoting below, so it ends up inside the quotes: =a;b split
    // on ';' comes out as "'=a;b", and split on ',' as '=a;b without quotes.
    if (!f.empty() && std::string("=+-@\t\r").find(f[0]) != std::string::npos)
        f = "'" + f;
    if (f.find_first_of(std::string("\"\r\n\t") + separator) == std::string::npos)
        return f;
    std::string q = "\"";
    // A quote mark inside the field is doubled, so a"b becomes "a""b".
    for (char c : f)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// clang-format off
const CsvDialect csvDialects[] = {
    {"plain",    ',', '.', false, "\n",   "vessző, tizedespont"},
    {"excel-hu", ';', ',', true,  "\r\n", "pontosvessző, tizedesvessző, BOM: a magyar Excel így nyitja meg"},
};
// clang-format on
const std::size_t csvDialectCount = sizeof csvDialects / sizeof csvDialects[0];

std::string gradingCsv(const Grading &g, const CsvDialect &d)
{
    const char sep = d.separator;
    std::ostringstream csv;
    // The mark counts only as the very first bytes, so it precedes the header.
    if (d.byteOrderMark)
        csv << "\xEF\xBB\xBF";
    csv << "name" << sep << "id" << sep << "submission" << sep << "verdict" << sep
        << "samples_passed" << sep << "samples" << sep << "random_passed" << sep << "random" << sep
        << "inputs_run";
    // These columns match the rows' partsPassed, and the rule columns below match passes, by
    // position alone: the lengths and order must agree.
    for (char p : task::parts)
        csv << sep << p << "_passed";
    for (std::size_t r = 0; r < ruleCount; ++r)
        csv << sep << rules[r].name;
    csv << sep << "score" << sep << "warnings" << sep << "first_failed" << sep << "replay" << sep
        << "dialogue" << sep << "undefined_behaviour";
    // The optional columns are settled once for the whole table, so every row has the same width.
    // late and platformLate exclude each other, which keeps the header from naming "late" twice.
    const bool late = g.options.late.asked();
    // Without a due time of the teacher's, the platform's own word on who was late.
    const bool platformLate =
        !late && std::any_of(g.graded.begin(), g.graded.end(),
                             [](const Graded &s) { return s.student.platformLate; });
    if (late)
        csv << sep << "late" << sep << "penalty";
    if (platformLate)
        csv << sep << "late";
    const bool variants = !g.options.variantsFile.empty();
    if (variants)
        csv << sep << "variant" << sep << "other_variant";
    const bool overrides =
        std::any_of(g.graded.begin(), g.graded.end(), [](const Graded &s) { return s.overridden; });
    if (overrides)
        csv << sep << "score_computed" << sep << "override_reason";
    csv << d.lineEnd;
    for (const Graded &s : g.graded) {
        const bool none = nothingRan(s.verdict);
        // Where nothing ran the cell stays empty, so it can't be taken for a count of 0.
        const auto count = [&](double n) { return none ? std::string() : counted(n, d.decimal); };
        csv << csvField(s.name, sep) << sep << csvField(s.student.id, sep) << sep
            << csvField(s.student.shownAs, sep) << sep << word(s.verdict) << sep
            << count(s.samplesPassed) << sep << g.samples << sep << count(s.randomPassed) << sep
            << g.random << sep << s.ran;
        for (double passed : s.partsPassed)
            csv << sep << count(passed);
        for (bool pass : s.passes)
            csv << sep << (pass ? "yes" : "no");
        // Numbers skip csvField, so a dialect's decimal mark must differ from its separator. The
        // compile verdict is tested before none to keep its own word, and a negative firstFailed
        // means no failing input, so it is checked before the cast.
        csv << sep << (g.options.points.empty() ? "" : hundredths(s.score, d.decimal)) << sep
            << s.warnings << sep
            << (s.verdict == Verdict::CE ? "compile"
                : none                   ? "none"
                : s.firstFailed >= 0
                    ? csvField(where(inputOf(g, s, static_cast<std::size_t>(s.firstFailed))), sep)
                    : "")
            << sep << csvField(replayCommand(g, s), sep) << sep
            << (none         ? ""
                : s.dialogue ? "yes"
                             : "no")
            << sep << csvField(findingsListed(s.findings), sep);
        // A penalty of 0 is still written when there was a due time and the lateness is known;
        // otherwise an empty cell says that nothing was settled.
        if (late)
            csv << sep << (s.late.seconds > 0 ? durationSaid(s.late.seconds) : "") << sep
                << (s.late.due && (s.late.known || s.late.percent > 0)
                        ? counted(s.late.percent, d.decimal)
                        : "");
        if (platformLate)
            csv << sep << (s.student.platformLate ? "LATE" : "");
        if (variants)
            csv << sep << csvField(s.variant, sep) << sep << csvField(s.otherVariant, sep);
        if (overrides)
            csv << sep << (s.overridden ? hundredths(s.computed, d.decimal) : "") << sep
                << csvField(s.overrideReason, sep);
        csv << d.lineEnd;
    }
    return csv.str();
}

std::string changesCsv(const Grading &g, const CsvDialect &d)
{
    const char sep = d.separator;
    std::ostringstream csv;
    if (d.byteOrderMark)
        csv << "\xEF\xBB\xBF";
    csv << "azonosito" << sep << "nev" << sep << "elozo" << sep << "most" << sep << "reszek"
        << d.lineEnd;
    for (const Change &c : g.changes)
        csv << csvField(c.identity, sep) << sep << csvField(c.name, sep) << sep
            << csvField(c.before, sep) << sep << csvField(c.now, sep) << sep
            << csvField(c.parts, sep) << d.lineEnd;
    return csv.str();
}

std::string termCsv(const Term &t, const CsvDialect &d)
{
    const char sep = d.separator;
    std::ostringstream csv;
    if (d.byteOrderMark)
        csv << "\xEF\xBB\xBF";
    csv << "azonosito" << sep << "nev";
    // Two columns per task, so a row's cells must follow the order of t.tasks, one for each, or
    // the totals shift.
    for (const TermTask &task : t.tasks)
        csv << sep << csvField(task.name, sep) << sep << csvField(task.name + "_megjegyzes", sep);
    csv << sep << "osszesen" << sep << "maximum" << sep << "szazalek" << d.lineEnd;
    for (const TermRow &r : t.rows) {
        csv << csvField(r.identity, sep) << sep << csvField(r.name, sep);
        for (const TermCell &c : r.cells) {
            // Both notes together read "késett, tanári pont", which csvField quotes under the
            // comma dialect but not under the semicolon one.
            std::string note = c.late ? "késett" : "";
            if (c.overridden)
                note += note.empty() ? "tanári pont" : ", tanári pont";
            csv << sep << (c.given ? hundredths(c.score, d.decimal) : "") << sep
                << csvField(note, sep);
        }
        // A total of 15 out of 20 gives 100 * 15 / 20 = 75; a maximum of 0 gives 0 instead of a
        // division by zero.
        csv << sep << hundredths(r.total, d.decimal) << sep << hundredths(t.most, d.decimal) << sep
            << hundredths(t.most > 0 ? 100 * r.total / t.most : 0, d.decimal) << d.lineEnd;
    }
    return csv.str();
}

} // namespace check
