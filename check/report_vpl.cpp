// Moodle VPL's evaluation format: a block per task part shown to the
// student, and one grade line, the last. VPL takes the grade from the last
// line that starts "Grade :=>>" and a block from "<|--" to "--|>"; whatever
// the submission wrote comes only in lines that start with ">", so it can
// forge neither.
#include "report.h"

#include "words.h"

#include <cstdio>
#include <sstream>

namespace check {

namespace {

// Text as preformatted lines of a block.
void quoted(std::ostream &out, const std::string &text)
{
    // getline cuts at each line feed, so a text of several lines gets a ">" before every one of
    // them. An empty text writes nothing, and a line feed at the very end adds no empty line.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        out << ">" << shown(line) << "\n";
}

} // namespace

std::string gradingVpl(const Grading &g, double gradeMin, double gradeMax,
                       const std::string &comment)
{
    std::ostringstream out;
    if (!comment.empty())
        out << "Comment :=>> " << shown(comment) << "\n";
    // Only the first graded submission is reported, so g.graded must hold at least one.
    const Graded &s = g.graded.front();
    if (nothingRan(s.verdict)) {
        out << (s.verdict == Verdict::CE ? "<|--\n-A program nem fordul le (CE)\n"
                                         : "<|--\n-Nincs mit pontozni (NS)\n");
        quoted(out, withoutPaths(s.compileLog, s));
        out << "--|>\n";
    }
    if (s.verdict == Verdict::JE) {
        out << "<|--\n-Az ellenőrző nem tudott dönteni a kimenetedről (JE): ez nem a te hibád, "
               "a tanár javítja, és újra pontoz\n";
        if (!s.checkerFailed.message.empty())
            quoted(out, s.checkerFailed.message);
        out << "--|>\n";
    }
    // A title, as VPL shows only what is in a block.
    const std::string cut = cutShort(g, s);
    if (!cut.empty())
        out << "<|--\n-" << cut << "\n--|>\n";
    const GradeOptions &o = g.options;
    double total = 0, earned = 0;
    // Every part adds to the total, also when nothing ran, so such a submission ends at gradeMin.
    // A part beyond the end of o.points counts 1 point. With 2 points and 3 of 4 inputs right, the
    // part earns 2 * 3 / 4 = 1.5, or 0 under allOrNothing.
    for (std::size_t k = 0; k < task::partCount; ++k) {
        const char part = task::parts[k];
        const double points = k < o.points.size() ? o.points[k] : 1;
        const double passed = nothingRan(s.verdict) ? 0 : s.partsPassed[k];
        total += points;
        // The test for no runs comes first, as the last branch divides by s.ran.
        earned += s.ran == 0       ? 0
                  : o.allOrNothing ? (passed == s.ran ? points : 0)
                                   : points * passed / s.ran;
        // The points are already counted above; only the part's block is left out, because the
        // compile block has told the student why.
        if (nothingRan(s.verdict))
            continue;
        const bool right = partRight(s, k);
        out << "<|--\n-" << partName(part) << " részfeladat: "
            << (right                 ? "helyes"
                : rightWhereRan(s, k) ? "nem futott végig"
                                      : "hibás")
            << " (" << s.ran << " bemenetből " << counted(passed, ',') << " helyes)\n";
        // There is one smallest input for the whole submission, so only the part it belongs to
        // shows it. Other parts that are not right, or all of them with ShowInputs::None, get the
        // verdict's meaning instead.
        if (!right && s.smallest.part == part && o.showInputs != ShowInputs::None) {
            const Shrunk &m = s.smallest;
            out << "A legkisebb bemenet, amelyen hibás:\n";
            quoted(out, m.input);
            const std::string crash = howItEnded(m.stop, g.options.limits);
            if (!crash.empty())
                out << crash << "\n";
            out << "A várt és a kapott sor (· szóköz, ↵ sortörés):\n";
            quoted(out, "várt:   " + lineShown(m.expected, m.expectedLength) +
                            "\nkapott: " + lineShown(m.actual, m.actualLength));
            if (!m.said.empty())
                out << "Az ellenőrző szerint: " << shown(m.said) << "\n";
        } else if (!right) {
            out << "Ítélet: " << word(s.verdict) << " (" << meaning(s.verdict) << ")\n";
        }
        out << "--|>\n";
    }
    for (const auto &[part, sentence] : s.hints)
        out << "<|--\n-Tipp " << withArticle(partName(part)) << " részfeladathoz\n"
            << shown(sentence) << "\n--|>\n";
    if (!s.findings.empty()) {
        out << "<|--\n-Nem definiált viselkedés: ahol helyes, ott is csak szerencséből\n";
        for (const Finding &f : s.findings)
            out << shown(findingSaid(f)) << "\n";
        out << "--|>\n";
    }
    if (!s.variant.empty())
        out << "<|--\n-" << variantSaid(s) << "\n--|>\n";
    const std::string late = latenessSaid(s.late);
    if (!late.empty())
        out << "<|--\n-" << late << "\n--|>\n";
    // Lateness reduces what was earned, not the grade itself: gradeMin is added afterwards and
    // stays whole.
    earned *= (100 - s.late.percent) / 100;
    // With a range of 1 to 5 and 3 of 4 points earned, the grade is 1 + 4 * 0.75 = 4.00. A total
    // of 0 gives gradeMin instead of a division by zero.
    const double grade = gradeMin + (gradeMax - gradeMin) * (total > 0 ? earned / total : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", grade);
    out << "Grade :=>> " << text << "\n";
    return out.str();
}

} // namespace check
