/*
 * Builds two self-contained HTML pages as strings, one for a graded class and one for a whole
 * term, sharing one style sheet and one sorting script. The class page starts with a table of
 * students by parts, then gives the pass counts, the statistics and the similar pairs, and ends
 * with a section for each submission. Table and sections are tied together by the submission's
 * index in g.graded, from which both the links and their targets are made. The script finds its
 * table by the id "osztaly" and sorts by column number, so the header, the rows and the numbers
 * given to sortBy must agree.
 */
#include "report.h"
#include "statistics.h"
#include "words.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace check {

namespace {

// The line is made visible first and turned into HTML after that, because the length belongs to
// the raw text and not to one lengthened by entities.
std::string visibleHtml(const std::string &line, std::size_t length)
{
    return markup(lineShown(line, length));
}

// Colours are DOMjudge's; every state has its symbol too, for print and for
// readers who cannot tell the colours apart.
const char *const style = R"(
body { font: 15px/1.4 system-ui, sans-serif; margin: 1.5em; color: #111; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.5em; }
table { border-collapse: collapse; }
th, td { border: 1px solid #999; padding: .25em .6em; text-align: center; }
td.name { text-align: left; white-space: pre; }
th button { font: inherit; font-weight: bold; border: none; background: none; cursor: pointer; }
.ok { background: #60e760; } .bad { background: #e87272; } .none { background: #ddd; }
a { color: inherit; }
p.said { white-space: pre-line; }
pre { background: #f4f4f4; padding: .4em .6em; margin: .3em 0; white-space: pre-wrap; }
section { border-top: 1px solid #999; page-break-inside: avoid; }
section:target { outline: 3px solid #6666ff; }
.sort { font-weight: normal; }
table.hisztogram td { text-align: left; border: none; }
span.sav { display: inline-block; height: .9em; background: #6666ff; vertical-align: middle;
  -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.oldalt { display: flex; gap: 1em; align-items: flex-start; }
.oldalt div { flex: 1; min-width: 0; }
.oldalt pre { margin: 0; overflow-x: auto; border: 1px solid #999; padding: .3em; font-size: 13px; }
.oldalt mark { background: #fde68a; }
.oldalt .sor { color: #777; user-select: none; }
@media print { .sort, .how { display: none; } .oldalt pre { white-space: pre-wrap; } }
)";

// Sorting the rows by a column: names in Hungarian order, scores as numbers.
const char *const script = R"(
function sortBy(column, numeric) {
  var body = document.querySelector('#osztaly tbody');
  var rows = Array.prototype.slice.call(body.rows);
  var key = function (r) { return r.cells[column].getAttribute('data-key'); };
  rows.sort(function (x, y) {
    return numeric ? parseFloat(key(y)) - parseFloat(key(x))
                   : key(x).localeCompare(key(y), 'hu');
  });
  rows.forEach(function (r) { body.appendChild(r); });
}
)";

// One cell of the class table. Its link "#t2-a" leads to part a of the submission with index 2,
// and the target is written by submissionSection, which must be given the same index.
void cell(std::ostream &out, const Graded &s, std::size_t k, std::size_t row)
{
    // Where nothing ran there is no result for the part to open, so the cell is a plain dash
    // without a link.
    if (nothingRan(s.verdict)) {
        out << "<td class=\"none\">–</td>";
        return;
    }
    const bool ok = partRight(s, k), undecided = undecidedPart(s, k);
    out << "<td class=\""
        << (ok          ? "ok"
            : undecided ? "none"
                        : "bad")
        << "\"><a href=\"#t" << row << "-" << task::parts[k] << "\">"
        << (ok          ? "✓ "
            : undecided ? "? "
                        : "✗ ")
        << counted(s.partsPassed[k], ',') << "/" << s.ran << "</a></td>";
}

// Writes the details the table links to. The section's own id is "t" and the row; each part's
// block adds "-" and the part's letter. The failures supply the blocks of wrong parts, and the
// loop after them those of the right and undecided ones.
void submissionSection(std::ostream &out, const Graded &s, std::size_t row, const Limits &limits)
{
    out << "<section id=\"t" << row << "\"><h2>" << markup(s.name);
    if (!s.student.id.empty())
        out << " (" << markup(s.student.id) << ")";
    out << ": " << word(s.verdict) << ", " << meaning(s.verdict) << "</h2>\n<p>"
        << markup(s.student.shownAs) << "</p>\n";
    // The teacher sees the log as it is, paths included, while the student's text has them cut.
    // For NS the same field holds the reason why nothing could be graded, hence the other label.
    if (nothingRan(s.verdict) || s.warnings > 0)
        out << "<p>" << (s.verdict == Verdict::NS ? "Miért nincs mit pontozni:" : "A fordító:")
            << "</p><pre>" << markup(s.compileLog) << "</pre>\n";
    for (const PartFailure &f : s.failures) {
        // The reduced input belongs to a single part. For that part all the values shown below
        // come from s.smallest, for the others from the failure itself, so that input and output
        // stay those of one run.
        const bool small = s.smallest.part == f.part;
        out << "<div id=\"t" << row << "-" << f.part << "\"><p>" << markup(partName(f.part))
            << " részfeladat: "
            << (small ? "a legkisebb bemenet, amelyen hibás"
                      : "az első "
                        "bemenet, "
                        "amelyen "
                        "hibás")
            << "</p><pre>" << markup(small ? s.smallest.input : f.input) << "</pre>";
        const std::string crash = howItEnded(small ? s.smallest.stop : f.stop, limits);
        if (!crash.empty())
            out << "<p>" << markup(crash) << "</p>";
        out << "<pre>várt:   "
            << (small ? visibleHtml(s.smallest.expected, s.smallest.expectedLength)
                      : visibleHtml(f.expected, f.expectedLength))
            << "\nkapott: "
            << (small ? visibleHtml(s.smallest.actual, s.smallest.actualLength)
                      : visibleHtml(f.actual, f.actualLength))
            << "</pre>";
        const std::string said = small ? s.smallest.said : f.said;
        if (!said.empty())
            out << "<p class=\"said\">az ellenőrző szerint: „" << markup(said) << "”</p>";
        out << "</div>\n";
    }
    // Gives a target to the parts that have no failure to show. A part that is neither right nor
    // undecided is passed over, as its block comes from the failures above and a second one would
    // repeat the id.
    for (std::size_t k = 0; k < task::partCount; ++k)
        if (partRight(s, k))
            out << "<div id=\"t" << row << "-" << task::parts[k] << "\"><p>"
                << markup(partName(task::parts[k])) << " részfeladat: minden bemeneten helyes"
                << "</p></div>\n";
        else if (undecidedPart(s, k))
            out << "<div id=\"t" << row << "-" << task::parts[k] << "\"><p>"
                << markup(partName(task::parts[k]))
                << " részfeladat: az ellenőrző nem tudott dönteni ezen a bemeneten ("
                << markup(s.checkerFailed.reason) << ")</p><pre>" << markup(s.checkerFailedInput)
                << "</pre>"
                << (s.checkerFailed.message.empty()
                        ? std::string()
                        : "<p>az ellenőrző üzenete:</p><pre>" + markup(s.checkerFailed.message) +
                              "</pre>")
                << "</div>\n";
    if (!s.findings.empty()) {
        out << "<p>Nem definiált viselkedés (ahol helyes, ott is csak szerencséből):</p><ul>";
        for (const Finding &f : s.findings)
            out << "<li>" << markup(findingSaid(f)) << "</li>";
        out << "</ul>\n";
    }
    // A submission that never ran had no dialogue to compare, so it is not blamed for a different
    // one.
    if (!s.dialogue && !nothingRan(s.verdict))
        out << "<p>A párbeszéde eltér a mintamegoldásétól: "
            << markup(dialogueLines(s.dialogueChange)) << "</p>\n";
    out << "</section>\n";
}

// A source with its line numbers, the lines `marked` highlighted.
void sourceShown(std::ostream &out, const std::string &name, const std::string &text,
                 const std::vector<LineRange> &marked)
{
    out << "<div><p>" << markup(name) << "</p><pre>";
    // Where the current line begins. For "a\nb\n" it goes 0, 2, 4; 4 is the size of the text, so
    // the loop ends after two lines. An empty source shows no lines at all.
    std::size_t start = 0;
    // A last line break ends the last line; no empty line is shown after it.
    for (int line = 1; start < text.size(); ++line) {
        // A last line without a break ends at the end of the text. The next start is then one past
        // the size, which also ends the loop.
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string l = text.substr(start, end - start);
        // Takes off the carriage return of a Windows line ending, which would otherwise stay in
        // the shown line.
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        const bool mark = std::any_of(marked.begin(), marked.end(), [&](const LineRange &r) {
            return r.from <= line && line <= r.to;
        });
        out << "<span class=\"sor\">" << line << "</span> " << (mark ? "<mark>" : "") << markup(l)
            << (mark ? "</mark>" : "") << "\n";
        start = end + 1;
    }
    out << "</pre></div>";
}

// The pairs that share what the class does not, each side by side.
void similaritySection(std::ostream &out, const Similarity &sim)
{
    out << "<h2>Hasonló beadások</h2>\n<p>" << markup(similarityHead(sim))
        << ". A kiemelt sorok a közös részek; egy pár csak ok a megnézésére, nem bizonyíték.</p>\n";
    for (const auto &[name, why] : sim.leftOut)
        out << "<p>kimaradt az összevetésből: " << markup(name) << ": " << markup(why) << "</p>\n";
    for (const SimilarPair &p : sim.listed) {
        // A shared passage stands at different line numbers in the two sources, so the ranges are
        // gathered separately for each side, over all passages of the pair, before either source
        // is printed.
        std::vector<LineRange> a, b;
        for (const Passage &x : p.shared) {
            a.insert(a.end(), x.linesA.begin(), x.linesA.end());
            b.insert(b.end(), x.linesB.begin(), x.linesB.end());
        }
        out << "<section class=\"hasonlo\"><h3>" << markup(similarSaid(sim, p))
            << "</h3>\n<div class=\"oldalt\">";
        sourceShown(out, sim.handIns[p.a].name, sim.handIns[p.a].text, a);
        sourceShown(out, sim.handIns[p.b].name, sim.handIns[p.b].text, b);
        out << "</div></section>\n";
    }
}

} // namespace

// Puts the page together from top to bottom. The optional columns are decided once, before the
// table, and the head, body and foot each follow the same flags; a column added to one has to be
// added to the other two.
std::string gradingHtml(const Grading &g)
{
    const GradeOptions &o = g.options;
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"hu\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<title>feladat-check: az osztály eredménye</title>\n<style>" << style
        << "</style>\n<script>" << script << "</script>\n</head>\n<body>\n"
        << "<h1>Az osztály eredménye</h1>\n<p>mintamegoldás: " << markup(o.reference) << "; "
        << g.samples << " minta, " << g.random << " generált bemenet";
    // The seed bears only on generated inputs, so it is left out when there were none.
    if (g.random > 0)
        out << " (--seed " << o.seed << ")";
    out << "</p>\n";
    for (const std::string &l : g.roster.layouts)
        out << "<p>beadások, felismerve: " << markup(l) << "</p>\n";
    for (const std::string &l : g.roster.leftOut)
        out << "<p>" << markup(leftOutSaid(g.roster)) << ": " << markup(l) << "</p>\n";
    // This `late` is a text that lives only inside the if; the flag of the same name further down
    // is a separate variable.
    if (const std::string late = platformLateSaid(g); !late.empty())
        out << "<p>" << markup(late) << "</p>\n";
    out << "<p>✓ minden bemeneten helyes, ✗ van bemenet, amelyen hibás, ? az ellenőrző nem tudott "
           "dönteni, – nem futott.<span "
           "class=\"how\"> Egy cellára kattintva a tanuló részletei nyílnak meg.</span></p>\n";
    // Decides whether the table has a last column for lateness, in its head, rows and foot alike.
    const bool late = o.late.asked();
    if (late)
        out << "<p>" << markup(policySaid(o.late)) << "</p>\n";
    const bool variants = !o.variantsFile.empty();
    // Name, identity and verdict make three, and the variant a fourth. The number serves both as
    // the colspan of the foot's labels and as the base of the score column's index, so it must
    // change with the columns.
    const std::size_t before = variants ? 4 : 3; // the columns before the parts
    out << "<table id=\"osztaly\">\n<thead><tr>"
        << "<th><button type=\"button\" onclick=\"sortBy(0, false)\">név"
           "<span class=\"sort\"> ▾</span></button></th>"
        << "<th>azonosító</th>" << (variants ? "<th>változat</th>" : "") << "<th>ítélet</th>";
    for (char p : task::parts)
        out << "<th>" << p << "</th>";
    double most = 0;
    for (double p : o.points)
        most += p;
    // sortBy counts cells from 0. With variants and three parts the score's index is 4 + 3 = 7,
    // the eighth cell of the row.
    out << "<th><button type=\"button\" onclick=\"sortBy(" << before + task::partCount
        << ", true)\">pont"
        << (o.points.empty() ? std::string() : " (max. " + hundredths(most, ',') + ")")
        << "<span class=\"sort\"> ▾</span></button></th>" << (late ? "<th>késés</th>" : "")
        << "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < g.graded.size(); ++i) {
        const Graded &s = g.graded[i];
        const bool ok = s.verdict == Verdict::AC;
        out << "<tr><td class=\"name\" data-key=\"" << markup(s.name) << "\"><a href=\"#t" << i
            << "\">" << markup(s.name) << "</a></td><td>" << markup(s.student.id) << "</td>"
            << (variants ? "<td>" + markup(s.variant) + "</td>" : std::string()) << "<td class=\""
            << (ok                         ? "ok"
                : s.verdict == Verdict::NS ? "none"
                                           : "bad")
            << "\">" << (ok ? "✓ " : "✗ ") << word(s.verdict);
        // The remarks in small type go under the verdict inside its cell, so they do not disturb
        // the column numbers the sorting relies on.
        if (!s.otherVariant.empty())
            out << "<br><small>" << markup(classmatesVariant(s)) << "</small>";
        const std::string cut = cutShort(g, s);
        if (!cut.empty())
            out << "<br><small>" << markup(cut) << "</small>";
        out << "</td>";
        for (std::size_t k = 0; k < task::partCount; ++k)
            cell(out, s, k, i);
        // Without points the visible score cell stays empty, and the rows are sorted by the number
        // of right parts instead.
        double share = 0;
        for (std::size_t k = 0; k < task::partCount; ++k)
            share += partRight(s, k) ? 1 : 0;
        const double key = o.points.empty() ? share : s.score;
        // The key is written with a decimal point because the script reads it with parseFloat,
        // which would stop at a comma and take "7,5" for 7. The visible number keeps the Hungarian
        // comma.
        out << "<td data-key=\"" << hundredths(key, '.') << "\">"
            << (o.points.empty() ? "" : hundredths(s.score, ','));
        // The score shown above is then the teacher's, so the computed one is given beside it with
        // the reason.
        if (s.overridden)
            out << "<br><small>a tanár pontszáma; a pontozás szerint "
                << hundredths(s.computed, ',') << ": " << markup(s.overrideReason) << "</small>";
        out << "</td>";
        if (late)
            out << "<td>" << markup(latenessSaid(s.late, SaidTo::Teacher)) << "</td>";
        out << "</tr>\n";
    }
    // The whole class's passes, then each variant's among its own students.
    std::vector<std::string> footings = {""};
    if (variants)
        for (const Graded &s : g.graded)
            if (!s.variant.empty() &&
                std::find(footings.begin(), footings.end(), s.variant) == footings.end())
                footings.push_back(s.variant);
    // Starts after the first element, so the row of the whole class stays on top. The list has at
    // least that element, so begin() + 1 is valid.
    std::sort(footings.begin() + 1, footings.end());
    out << "</tbody>\n<tfoot>";
    for (const std::string &v : footings) {
        out << "<tr><th colspan=\"" << before << "\">"
            << (v.empty() ? "minden bemeneten helyes"
                          : markup(withArticle(v)) + " változatban minden bemeneten helyes")
            << "</th>";
        // How many students the row speaks of: everyone for the empty string, otherwise those with
        // this variant. If 7 of 20 students had the variant and 5 of them got a part right, its
        // cell says "5 / 7".
        std::size_t of = 0;
        for (const Graded &s : g.graded)
            of += v.empty() || s.variant == v ? 1 : 0;
        for (std::size_t k = 0; k < task::partCount; ++k) {
            int passed = 0;
            for (const Graded &s : g.graded)
                passed += (v.empty() || s.variant == v) && partRight(s, k) ? 1 : 0;
            out << "<td>" << passed << " / " << of << "</td>";
        }
        // Empty cells under the score, and under the lateness if shown, keep the foot as wide as
        // the head.
        out << "<td></td>" << (late ? "<td></td>" : "") << "</tr>";
    }
    out << "</tfoot>\n</table>\n";
    // How the class did: the scores' spread as bars, then each variant's.
    const Statistics st = statisticsOf(g);
    // Both tests are needed: a histogram may be missing, and without any counted submission a mean
    // and a median would say nothing.
    if (!st.histogram.empty() && st.all.count > 0) {
        out << "<h2>Pontszámok</h2>\n<p>átlag " << hundredths(st.all.mean, ',') << ", medián "
            << hundredths(st.all.median, ',') << " pont, " << st.all.count
            << " beadás</p>\n<table class=\"hisztogram\">\n";
        // Starts from 1, not 0, because it is the divisor of the bar widths below and the bars may
        // all be empty.
        int tallest = 1;
        for (const int c : st.histogram)
            tallest = std::max(tallest, c);
        // Bar b covers the scores from b to below b + 1, except that the last one also includes
        // its upper end: three bars read 0–<1, 1–<2 and 2–3. The tallest is 20em wide. The product
        // is taken before the integer division, so 3 against a tallest of 7 gives 60 / 7 = 8;
        // dividing first would give 0.
        for (std::size_t b = 0; b < st.histogram.size(); ++b)
            out << "<tr><th>" << b << "–" << (b + 1 == st.histogram.size() ? "" : "&lt;") << b + 1
                << "</th><td><span class=\"sav\" style=\"width:" << 20 * st.histogram[b] / tallest
                << "em\"></span> " << st.histogram[b] << "</td></tr>\n";
        out << "</table>\n";
    }
    if (!st.variants.empty()) {
        out << "<h2>Változatonként</h2>\n<table class=\"valtozatok\">\n<thead><tr><th>változat"
               "</th><th>beadás</th><th>átlag</th><th>medián</th>";
        for (const char p : task::parts)
            out << "<th>" << p << ") helyes</th>";
        out << "</tr></thead>\n<tbody>\n";
        // Mean and median are left blank when the task has no points or the variant has no
        // submission, so that no 0 is taken for a result.
        for (const auto &[name, s] : st.variants) {
            out << "<tr><td>" << markup(name) << "</td><td>" << s.count << "</td><td>"
                << (o.points.empty() || s.count == 0 ? "" : hundredths(s.mean, ',')) << "</td><td>"
                << (o.points.empty() || s.count == 0 ? "" : hundredths(s.median, ',')) << "</td>";
            // In these statistics partsPassed is a share between 0 and 1, not the count a single
            // submission has: 0.667 is shown as 67%.
            for (std::size_t k = 0; k < task::partCount; ++k)
                out << "<td>" << std::lround(s.partsPassed[k] * 100) << "%</td>";
            out << "</tr>\n";
        }
        out << "</tbody>\n</table>\n";
    }
    if (g.similarity.asked)
        similaritySection(out, g.similarity);
    // Uses the same index as the rows of the table; another order here would send the links to the
    // wrong student.
    for (std::size_t i = 0; i < g.graded.size(); ++i)
        submissionSection(out, g.graded[i], i, g.options.limits);
    out << "</body>\n</html>\n";
    return out.str();
}

// The term's table reuses the style and the script of the class page, so it must keep the id
// "osztaly" and the data-key of the columns that can be sorted.
std::string termHtml(const Term &t)
{
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"hu\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<title>feladat-check: a félév pontjai</title>\n<style>" << style << "</style>\n<script>"
        << script << "</script>\n</head>\n<body>\n"
        << "<h1>A félév pontjai</h1>\n<p>" << t.tasks.size() << " feladat, összesen "
        << hundredths(t.most, ',') << " pont. A „–” cellában nincs pontszám: arra a feladatra "
        << "a tanuló nem adott be semmit. „késett”: a pontszám a késés levonása utáni. „tanári "
        << "pont”: a pontszámot a tanár adta.</p>\n"
        << "<table id=\"osztaly\">\n<thead><tr>"
        << "<th><button type=\"button\" onclick=\"sortBy(0, false)\">név"
           "<span class=\"sort\"> ▾</span></button></th><th>azonosító</th>";
    for (const TermTask &task : t.tasks)
        out << "<th>" << markup(task.name) << "<br><small>(max. " << hundredths(task.most, ',')
            << ")</small></th>";
    // Name and identity come before the tasks, so with five tasks the total is cell 7, counted
    // from 0.
    out << "<th><button type=\"button\" onclick=\"sortBy(" << t.tasks.size() + 2
        << ", true)\">összesen<span class=\"sort\"> ▾</span></button></th><th>arány</th>"
        << "</tr></thead>\n<tbody>\n";
    for (const TermRow &r : t.rows) {
        out << "<tr><td class=\"name\" data-key=\"" << markup(r.name) << "\">" << markup(r.name)
            << "</td><td>" << markup(r.identity) << "</td>";
        // A row's cells are printed in their own order under the heads made from t.tasks, so they
        // have to follow the order of the tasks, one for each.
        for (const TermCell &c : r.cells) {
            // No hand-in is not the same as a score of 0, so it is shown as a dash. The cell is
            // still written, since leaving it out would shift the later ones and break sorting by
            // the total.
            if (!c.given) {
                out << "<td class=\"none\">–</td>";
                continue;
            }
            out << "<td>" << hundredths(c.score, ',');
            if (c.late)
                out << "<br><small>késett</small>";
            if (c.overridden)
                out << "<br><small>tanári pont</small>";
            out << "</td>";
        }
        // Guards the division when the tasks carry no points; the share is then 0. Otherwise 45 of
        // 60 points gives 75.
        const double share = t.most > 0 ? 100 * r.total / t.most : 0;
        // The same total twice: with a point for the script to sort by, with a comma for the
        // reader.
        out << "<td data-key=\"" << hundredths(r.total, '.') << "\">" << hundredths(r.total, ',')
            << "</td><td>" << hundredths(share, ',') << "%</td></tr>\n";
    }
    out << "</tbody>\n</table>\n</body>\n</html>\n";
    return out.str();
}

} // namespace check
