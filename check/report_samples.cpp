/*
 * Tells a student, in Hungarian, how a program did on the sample files. writeSamplesText goes
 * through the results once, printing a verdict for each complete sample and, where it isn't right,
 * the reasons and hints that fit. In the same pass it counts the right ones and notes whether a
 * difference was shown. The legends, the findings of the second build and the closing totals come
 * after the loop, because they depend on what it gathered.
 */
#include "report.h"

#include "text.h"
#include "words.h"

#include <algorithm>
#include <sstream>

namespace check {

namespace {

// What the letters of the verdicts a samples check may give mean, each once.
std::string verdictLegend()
{
    std::string s;
    for (std::size_t i = 0; i < verdictCount; ++i)
        if (verdicts[i].ofSamples)
            s += std::string(s.empty() ? "" : ", ") + verdicts[i].word + ": " + verdicts[i].meaning;
    return s;
}

std::string padded(const std::string &w, std::size_t width)
{
    // The test comes before the subtraction because sizes are unsigned: a word longer than the
    // width would otherwise ask for an enormous number of blanks. "AC" at width 5 gets three; a
    // longer word stays whole.
    return w + std::string(width > w.size() ? width - w.size() : 0, ' ');
}

// A line of the program's output that no result line of the format holds:
// a word, an equals sign, a colon (`aI = 2`, `debug: 5`).
bool holdsDebugText(const std::string &output)
{
    std::size_t start = 0;
    for (int line = 0; start < output.size(); ++line) {
        std::size_t end = output.find('\n', start);
        // A last line without a line break ends at the end of the text; start then lands beyond
        // the size and the loop stops.
        if (end == std::string::npos)
            end = output.size();
        const std::string text = output.substr(start, end - start);
        // A line passes as a result if it is IGEN or NEM, with or without a carriage return, or is
        // made only of digits, minus signs and blanks. An empty line passes too.
        if (text != "IGEN" && text != "NEM" && text != "IGEN\r" && text != "NEM\r" &&
            text.find_first_not_of("0123456789- \r") != std::string::npos)
            return true;
        // line counts from 0, so reaching partCount means one line more than there are parts: with
        // four parts, a fifth line counts as extra output even if it is all numbers. A line break
        // at the very end doesn't start another line.
        if (line >= static_cast<int>(task::partCount))
            return true;
        start = end + 1;
    }
    return false;
}

// The .out's d line lacks the blank after its last number, which the
// program's has: the .out was typed without it.
bool expectedLacksLastBlank(const Judged &j)
{
    // The last comparison demands that one blank be the whole difference: "3 5" expected against
    // "3 5 " printed is a match, while two missing blanks or another number are not. The emptiness
    // tests guard the calls of back().
    const Difference &d = j.difference;
    const std::string e = d.expected, a = d.actual;
    return d.kind == Difference::Blanks && task::partOfLine(d.line) == 'd' && !a.empty() &&
           a.back() == ' ' && (e.empty() || e.back() != ' ') && e + " " == a;
}

} // namespace

void writeSamplesText(std::ostream &out, const SamplesCheck &c, const Limits &limits,
                      const std::string &program)
{
    const std::vector<SampleResult> &results = c.results;
    out << "ellenőrzött program: " << shown(program);
    if (!c.built.empty())
        out << " (fordítva: " << c.built << ")";
    out << "\n";
    // Counts only the samples judged AC; placeholders and incomplete pairs leave the loop before
    // they can be counted.
    int right = 0;
    bool anyDifference = false;
    const bool filling = c.filling();
    for (const SampleResult &r : results) {
        const Sample &s = r.sample;
        const std::string name = shown(s.name);
        // What the skeleton answers is no answer of the task: no verdict, no part.
        if (r.checked && r.placeholder && filling) {
            out << "--   " << name << ": a sablon saját mintája, nem a feladatodé\n";
            continue;
        }
        if (!r.checked) {
            // Whichever half exists gives the missing one's name by a change of extension: with
            // only 2.out there, the message names 2.in.
            fs::path missing = fs::path(s.in.empty() ? s.out : s.in);
            missing.replace_extension(s.in.empty() ? ".in" : ".out");
            out << "??   " << name << ": hiányzik " << shown(missing.string())
                << (s.in.empty() ? " (a bemenet)" : " (a várt kimenet)") << "\n";
            continue;
        }
        const Judged &j = r.judged;
        out << padded(word(j.verdict), 5) << name;
        if (j.verdict == Verdict::AC) {
            ++right;
            out << " (" << hundredths(j.outcome.seconds, ',') << " s)\n";
            continue;
        }
        std::vector<std::string> lines = whyNotAc(j, limits);
        // This assignment replaces the general reasons, because both sides end in a line break and
        // the advice must cover both files. The hints further down are added to whatever stands
        // here, so this has to come first.
        if (r.bothEndLine)
            lines = {"a d sor végén sortörés van, a program kimenetében és " + withArticle(name) +
                     ".out végén is, pedig a d sor után nem kell: töröld a std::endl-t (vagy a "
                     "\"\\n\"-t) a d sor kiírása után, és a .out végéről a sortörést"};
        if (expectedLacksLastBlank(j))
            lines.push_back("lehet, hogy " + withArticle(name) +
                            ".out a hibás: a d sor végéről hiányzik a szóköz (a d sorban minden "
                            "szám után áll egy, az utolsó után is)");
        // Output of a run that crashed or ran out of time is not searched for debug text.
        if (j.verdict != Verdict::RE && j.verdict != Verdict::TLE &&
            holdsDebugText(j.outcome.output))
            lines.push_back("a kimenetben az eredményeken kívül más is van: a hibakereséshez írt "
                            "kiírásaid a std::cerr-re menjenek, ne a std::cout-ra");
        if (r.inputBom)
            lines.push_back(withArticle(name) +
                            ".in bájtsorrend-jellel (BOM) kezdődik, ezért a "
                            "program már az elemszámot sem tudja beolvasni: mentsd BOM nélkül "
                            "(„UTF-8”, nem „UTF-8 BOM-mal”)");
        if (r.expectedBom)
            lines.push_back(withArticle(name) +
                            ".out bájtsorrend-jellel (BOM) kezdődik: mentsd BOM "
                            "nélkül („UTF-8”, nem „UTF-8 BOM-mal”)");
        if (r.onlyExpectedEndsLine)
            lines.push_back("lehet, hogy " + withArticle(name) +
                            ".out a hibás: a fájl végén sortörés van, pedig a d sor után nem "
                            "kell; sok szerkesztő magától odateszi (lásd: docs/diakoknak.md)");
        // What of it was right: a student mends one task at a time.
        if (j.parts.size() == task::partCount && j.outcome.kind != Outcome::NotStarted) {
            // Reached only if there is a judgement for each part and the program did start;
            // otherwise j.parts could not be indexed by part or would say nothing.
            std::string parts = "a részfeladatok ezen a mintán:";
            for (std::size_t k = 0; k < task::partCount; ++k)
                parts += std::string(k == 0 ? " " : ", ") + task::parts[k] + ") " +
                         (j.parts[k] ? "helyes" : "hibás");
            lines.push_back(parts);
        }
        anyDifference = anyDifference || showsDifference(j);
        // The first reason continues the verdict's row, the rest are indented beneath it. The
        // row's line break is written here too, so a sample that isn't right needs at least one
        // entry in lines.
        for (std::size_t i = 0; i < lines.size(); ++i)
            out << (i == 0 ? ": " : "       ") << lines[i] << "\n";
    }
    for (const std::string &f : c.stray)
        out << "??   " << shown(f)
            << ": nem minta, ezért kimarad (a minták neve NÉV.in és "
               "NÉV.out; a Jegyzettömb .txt-t tesz a végére, az Intéző pedig elrejti)\n";
    if (anyDifference)
        out << "(" << blankLegend() << ")\n";
    if (!c.secondLookProblem.empty())
        out << "a második fordítás, a szerencsés helyesség keresése itt nem futott: "
            << c.secondLookProblem
            << ". MinGW-vel és MSVC-vel nem is futhat, nincs hozzá könyvtáruk. A minták "
               "eredményét ez nem érinti.\n";
    if (!c.findings.empty()) {
        out << "a hibakeresőkkel másodszor is lefordított program szerint:\n";
        // A finding is recognised by its input's name being extremesInput with the ending "en".
        // The wording has to stay the same where findings are named, or the explanation of that
        // input is no longer printed.
        bool onExtremes = false;
        for (const Finding &f : c.findings) {
            out << "  " << shown(findingSaid(f)) << "\n";
            onExtremes = onExtremes || f.input == std::string(extremesInput) + "en";
        }
        if (onExtremes && !c.extremes.empty())
            out << "  (" << extremesInput << " " << c.extremes << ")\n";
        if (c.allRight())
            out << "a minták így is helyesek, de csak szerencsével: egy másik gépen, egy "
                   "másik fordítóval vagy egy másik bemeneten a program hibás lehet. Javítsd "
                   "ki, mielőtt beadod.\n";
    }
    // The condition must match the one that skips placeholders in the loop above, so that the
    // total and the number of right ones speak of the same samples.
    const auto placeholders =
        filling ? std::count_if(results.begin(), results.end(),
                                [](const SampleResult &r) { return r.checked && r.placeholder; })
                : 0;
    // Incomplete pairs stay in the total although they can't be right: of five samples with one
    // half missing and four AC, the report says 4 of 5 and prints the legend.
    const std::size_t own = results.size() - static_cast<std::size_t>(placeholders);
    if (filling)
        out << "ezek a sablon saját mintái, nem a feladatodéi: kérd el a tanárodtól a feladat "
               "mintáit (samples/)\n";
    if (right < static_cast<int>(own))
        out << "(" << verdictLegend() << ")\n";
    if (own > 0)
        out << own << " mintából " << right << " helyes\n";
    // "Every sample right" is not the grade, and must not read as one.
    if (own > 0 && right == static_cast<int>(own) && c.findings.empty())
        out << "a pontozáskor a tanár a mintákon kívül még sok (alapesetben 200) másik bemeneten "
               "is kipróbálja minden részfeladatodat: a helyes minták még nem jelentik, hogy "
               "mindegyik helyes\n";
}

} // namespace check
