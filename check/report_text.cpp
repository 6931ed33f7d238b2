/*
 * Writes the teacher's report on a grading as Hungarian text. writeGradingText fixes the order:
 * the head with warnings and how the inputs were made, the class table, the statistics, the
 * details of submissions that have any, then lateness, overridden scores, similarity and the
 * comparison with an earlier grading. The helpers write straight to the stream and read the same
 * Grading without changing it. The details also report back whether they showed a line with marked
 * blanks, which decides whether the legend is printed after them.
 */
#include "report.h"

#include "statistics.h"
#include "term.h"
#include "text.h"
#include "words.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace check {

namespace {

// What the cache dropped once the grading was done, or why it holds more
// than its bound.
void writeTrimmed(std::ostream &out, const Trimmed &t)
{
    // Rounds to the nearest unit by adding half of it before the shift: 1536 bytes give (1536 +
    // 512) >> 10 = 2 KiB. The unit is chosen before rounding, so one byte short of a MiB is shown
    // as 1024 KiB.
    const auto size = [](std::uintmax_t bytes) {
        return bytes < (std::uintmax_t{1} << 20)
                   ? std::to_string((bytes + 512) >> 10) + " KiB"
                   : std::to_string((bytes + (1 << 19)) >> 20) + " MiB";
    };
    // Collects what was deleted, programs first and then results, with "és" between them only if
    // both occur. If it stays empty, nothing is said of deleting.
    std::string dropped;
    if (t.programs > 0)
        dropped = std::to_string(t.programs) + " régebben használt programot";
    if (t.results > 0)
        dropped += (dropped.empty() ? "" : " és ") + std::to_string(t.results) +
                   " régebben használt eredményt";
    if (!dropped.empty())
        out << "a gyorsítótárból kitöröltem " << dropped << " (" << size(t.bytes)
            << "), hogy ne legyen nagyobb " << size(t.cap) << "-nál (--cache-size)\n";
    // Independent of the message above: what this grading itself used can exceed the bound even
    // after older entries were deleted.
    if (t.used > t.cap)
        out << "ez a pontozás " << size(t.used)
            << " gyorsítótárat olvasott és írt, többet a korlátjánál (" << size(t.cap)
            << ", --cache-size): ebből semmit sem töröltem, így egy újabb pontozás mindet "
               "megtalálja\n";
}

// --only: whose rows came from the earlier grading, and where they may no
// longer be what grading them now would give.
void writeCarried(std::ostream &out, const Grading &g)
{
    const auto names = [](const std::vector<std::string> &list) {
        std::string t;
        for (const std::string &n : list)
            t += (t.empty() ? "" : ", ") + shown(n);
        return t;
    };
    // Without --only there is nothing to tell, and all the lists below are passed over.
    if (g.options.only.empty())
        return;
    const auto carried =
        std::count_if(g.graded.begin(), g.graded.end(), [](const Graded &s) { return s.carried; });
    // No earlier grading to take rows from: the others are only counted as left out, and the
    // messages about carried rows don't apply.
    if (!g.options.carried) {
        out << "a --only csak " << g.graded.size() << " beadást pontozott, a többi "
            << g.notCarried.size() << " kimaradt\n";
        return;
    }
    out << carried << " tanuló sorát változatlanul átvettem a korábbi pontozásból ("
        << shown(g.carriedFrom) << "), mert a --only nem nevezte meg őket\n";
    if (!g.notCarried.empty())
        out << "kimaradt, mert a --only nem nevezi meg, és a korábbi pontozásban sincs: "
            << names(g.notCarried) << "\n";
    // These two warnings concern rows that are kept although something under them has changed:
    // here the student's own submission, below the inputs or the expected outputs. A student can
    // be named in both.
    if (!g.carriedChanged.empty())
        out << "FIGYELEM: a korábbi pontozás óta megváltozott a beadása, de a --only nem nevezi "
               "meg, ezért a korábbi sora maradt: "
            << names(g.carriedChanged) << "\n";
    if (!g.carriedOtherInputs.empty())
        out << "FIGYELEM: a korábbi pontozás óta mások lettek a bemenetek vagy a mintamegoldás "
               "kimenetei; ezek az átvett sorok még a régiek szerint állnak: "
            << names(g.carriedOtherInputs)
            << " (ha az újak szerint kell, pontozd újra az egész osztályt --only nélkül)\n";
}

// The parts whose line a checker of their own judges, where no checker
// judges the whole output: "b", "bd", or empty.
std::string ownlyChecked(const std::vector<Checker> &checkers)
{
    std::string parts;
    for (const Checker &c : checkers) {
        // One checker of the whole output decides the matter, so the letters gathered so far are
        // dropped whatever the order of the list.
        if (c.part == '\0')
            return "";
        parts += c.part;
    }
    return parts;
}

// Rows as columns two blanks apart; widths count characters, not bytes.
void writeTable(std::ostream &out, const std::vector<std::vector<std::string>> &rows)
{
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: "ítélet" takes 8
    // bytes but counts as 6. With size() the accented headings would push their columns out of
    // line.
    const auto width = [](const std::string &s) {
        return static_cast<std::size_t>(
            std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    std::vector<std::size_t> widths;
    for (const auto &row : rows) {
        // Only ever grows the list, with new columns starting at 0, so rows of different lengths
        // are allowed.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], width(row[c]));
    }
    for (const auto &row : rows) {
        std::string line;
        // A cell 2 wide in a column 6 wide gets 6 - 2 + 2 = 6 blanks, so the next column starts at
        // 8. The subtraction can't go below zero, since widths holds the largest of the column.
        // The last cell gets no padding, which keeps blanks off the end of the row.
        for (std::size_t c = 0; c < row.size(); ++c)
            line +=
                row[c] + std::string(c + 1 < row.size() ? widths[c] - width(row[c]) + 2 : 0, ' ');
        out << line << "\n";
    }
}

std::string ratio(double a, int b)
{
    return counted(a, ',') + "/" + std::to_string(b);
}

// An input as it was typed, escaped; a long one cut, its length said.
void writeInput(std::ostream &out, const std::string &text)
{
    // The limit is in bytes, as is the length given in the closing remark.
    const std::size_t most = 300;
    out << "  a bemenet:\n";
    const std::string head = text.substr(0, most);
    for (std::size_t at = 0; at < head.size();) {
        // Takes the line with its line break. If none is left, find gives npos, and the minimum
        // turns that into the last byte: "3\n1 2" is split at 2 and then at 5. The loop runs only
        // while head has bytes left, so size() - 1 can't wrap.
        const std::size_t end = std::min(head.find('\n', at), head.size() - 1) + 1;
        const std::string line = head.substr(at, end - at);
        out << "    " << lineShown(line, line.size()) << "\n";
        at = end;
    }
    if (text.size() > most)
        out << "    … (" << text.size() << " bájtból az első " << most << ")\n";
}

// What the report says before its table: how the grading was made, and
// what the teacher should look at first.
void writeGradingHead(std::ostream &out, const Grading &g)
{
    const GradeOptions &o = g.options;
    // Several fields here are texts that stay empty when all is well: g.sandbox holds the reason
    // for running without one, g.cache the folder that was refused. Testing for an empty text is
    // the test for the problem.
    if (!g.sandbox.empty())
        out << "FIGYELEM: a beadások homokozó nélkül futnak: " << g.sandbox << "\n";
    if (!g.cache.empty())
        out << "FIGYELEM: gyorsítótár nélkül pontozok, mert a mappája nem csak a tiéd: "
            << shown(g.cache) << "\n";
    if (!g.secondLookProblem.empty())
        out << "a nem definiált viselkedést nem kerestem (--no-ub-check nélkül is): "
            << shown(g.secondLookProblem) << "\n";
    out << "mintamegoldás: " << shown(o.reference) << "; " << g.samples << " minta, " << g.random
        << " generált bemenet";
    // The seed is printed because the generated inputs come from it; with samples alone it would
    // have no meaning.
    if (g.random > 0)
        out << " (--seed " << o.seed << (o.kind.hostile ? ", --hostile" : "") << ")";
    out << "\n";
    if (!g.variants.empty()) {
        out << g.variants.size() << " változat (" << shown(o.variantsFile) << "): ";
        for (std::size_t i = 0; i < g.variants.size(); ++i)
            out << (i > 0 ? ", " : "") << shown(g.variants[i]);
        out << "; a húzás feladatneve: " << shown(g.taskName) << "\n";
    }
    if (o.late.asked())
        out << "időzóna, amelyben az eltolás nélküli időket olvastam: " << shown(o.late.zone)
            << "\n";
    for (const std::string &l : g.roster.layouts)
        out << "beadások, felismerve: " << shown(l) << "\n";
    for (const std::string &l : g.roster.leftOut)
        out << leftOutSaid(g.roster) << ": " << shown(l) << "\n";
    if (const std::string late = platformLateSaid(g); !late.empty())
        out << shown(late) << "\n";
    writeCarried(out, g);
    for (const std::string &r : g.referencesLeftOut)
        out << "a beadások között a mintamegoldás is ott volt, azt nem pontoztam: " << shown(r)
            << "\n";
    // Of this grading's own work: a carried row's is the earlier grading's.
    const auto before = std::count_if(g.graded.begin(), g.graded.end(),
                                      [](const Graded &s) { return s.fromCache && !s.carried; });
    if (before > 0)
        out << before << " forrás programját egy korábbi pontozás már lefordította ugyanígy, "
            << "ezeket a gyorsítótárból vettem (--no-cache: mindet újrafordítja)\n";
    // The class is this shard's submissions plus those of the other shards: 10 here and 20
    // elsewhere are reported as 10 of 30.
    if (o.shards > 1)
        out << "ez a pontozás az osztálynak csak egy része (--shard " << o.shard << "/" << o.shards
            << "): " << g.graded.size() + static_cast<std::size_t>(g.otherShards) << " beadásból "
            << g.graded.size() << "\n";
    if (!o.merged.empty())
        out << "a részek gyorsítótáraiból " << g.takenIn.taken
            << " bejegyzést vettem át (--merge), ami nincs köztük, azt itt futtatom\n";
    // Entries of another build and entries with a wrong signature are both left out of the merge,
    // but are told apart because the remedy differs: the same program on each machine, or the same
    // key.
    if (g.takenIn.otherBuild > 0)
        out << "FIGYELEM: a részek " << g.takenIn.otherBuild
            << " bejegyzését a feladat-check egy másik változata írta, ezeket nem vettem át: "
               "minden gépen ugyanaz a feladat-check fusson (feladat-check --version)\n";
    if (g.takenIn.unsignedOnes > 0)
        out << "FIGYELEM: a részek " << g.takenIn.unsignedOnes
            << " bejegyzését kihagytam, mert nem a --merge-key kulcsával írták alá: ezeket itt "
               "futtatom újra\n";
    // Sums runs, not submissions. A carried row adds 0, since its runs were not part of this
    // grading.
    int earlier = 0;
    for (const Graded &s : g.graded)
        earlier += s.carried ? 0 : s.fromEarlier;
    if (earlier > 0)
        out << earlier << " futás eredményét egy korábbi pontozásból vettem, ugyanarra a "
            << "programra, bemenetre és elvárt kimenetre (--no-cache: mindet újra lefuttatja)\n";
    writeTrimmed(out, g.trimmed);
    if (g.checkedBefore > 0)
        out << g.checkedBefore << " bemeneten a mintamegoldás kimenetét az ellenőrző egy korábbi "
            << "pontozásban már elfogadta, ugyanígy: ott nem kérdeztem meg újra (--no-cache: "
               "mindet újra megkérdezi)\n";
    if (g.extra > 0)
        out << "ebből " << g.extra
            << " bemenetet azért generált a kértek után, hogy minden eredményfajta (például az "
               "a) részfeladatnál: nincs ilyen elem, az első, az utolsó, egy közbülső) "
               "előforduljon a mintamegoldás válaszai között\n";
    // When the reference's output doesn't have the expected result lines, the kinds of result
    // can't be told from it, so the teacher is told that this check was not made.
    if (g.outsideTask)
        out << "a mintamegoldás kimenete egyik bemeneten sem a sablon a)–d) eredménysorai, "
               "ezért azt, hogy minden eredményfajta előfordul-e, nem néztem\n";
    if (!g.unreached.empty()) {
        out << "ezek az eredményfajták egyik bemeneten sem fordultak elő:";
        for (const std::string &c : g.unreached)
            out << " " << c;
        out << "\n  (ha a feladatban előfordulhatnak, adj hozzá egy mintát, amelyre a "
               "mintamegoldás ilyet válaszol; ha a feladat nem adhat ilyet, nem kell vele "
               "törődnöd)\n";
    }
    // A doubt is about the reference and not the students: several solutions agree with each other
    // and differ from it on the same part.
    for (const Doubt &d : g.doubts) {
        out << "FIGYELEM: lehet, hogy a mintamegoldás hibás " << withArticle(partName(d.part))
            << " részfeladatban: a futott " << d.ran << " megoldás közül " << d.agreeing
            << " ugyanazt írja rá, és mást, mint a mintamegoldás, ezeken a bemeneteken:";
        // At most five inputs are named and the rest counted: with 8, five are listed and "még 3"
        // follows. The values in d.inputs are positions in g.inputs itself, so inputOf is not used
        // here.
        for (std::size_t i = 0; i < d.inputs.size() && i < 5; ++i) {
            const Input &in = g.inputs[d.inputs[i]];
            out << (i == 0 ? " " : ", ")
                << shown(in.sample ? in.name + " (minta)" : "--seed " + std::to_string(in.seed));
        }
        if (d.inputs.size() > 5)
            out << " és még " << d.inputs.size() - 5;
        out << "\n";
    }
}

// A row per submission: counts per part, the rules it passes, the score.
void writeClassTable(std::ostream &out, const Grading &g)
{
    // The heading and the rows are built separately, so each optional column must be added under
    // the same condition and in the same order in both; a column added to only one shifts
    // everything after it.
    const GradeOptions &o = g.options;
    std::vector<std::vector<std::string>> rows;
    // Hungarian, as the report is; a comparison rule's column by the word
    // --compare takes it by.
    std::vector<std::string> head = {"beadás", "ítélet", "minták", "generált"};
    // The variant is inserted at the same position later on, which moves the identifier one to the
    // right: beadás, változat, azonosító, ítélet. The rows insert in this order as well,
    // identifier first and variant last.
    if (g.roster.moodle)
        head.insert(head.begin() + 1, "azonosító");
    for (char p : task::parts)
        head.push_back(std::string(1, p));
    for (std::size_t r = 0; r < ruleCount; ++r)
        head.emplace_back(rules[r].name);
    if (!o.points.empty())
        head.emplace_back("pont");
    head.emplace_back("figyelmeztetés");
    head.emplace_back("párbeszéd");
    const bool variants = !o.variantsFile.empty();
    if (variants)
        head.insert(head.begin() + 1, "változat");
    rows.push_back(head);
    for (const Graded &s : g.graded) {
        // With nothing run, counts and dialogue show "-", which is not the same as 0 or "nem".
        // Rules, score and warnings are still filled in.
        const bool ce = nothingRan(s.verdict);
        std::vector<std::string> row = {shown(s.name), word(s.verdict),
                                        ce ? "-" : ratio(s.samplesPassed, g.samples),
                                        ce ? "-" : ratio(s.randomPassed, g.random)};
        if (g.roster.moodle)
            row.insert(row.begin() + 1, shown(s.student.id));
        // Counted against the inputs this submission was actually run on, while the sample and
        // generated columns use the totals of the grading; the two can differ when a run was cut
        // short.
        for (std::size_t k = 0; k < task::partCount; ++k)
            row.push_back(ce ? "-" : ratio(s.partsPassed[k], s.ran));
        for (std::size_t r = 0; r < ruleCount; ++r)
            row.emplace_back(s.passes[r] ? "igen" : "nem");
        if (!o.points.empty())
            row.push_back(hundredths(s.score, ','));
        row.push_back(std::to_string(s.warnings));
        row.emplace_back(ce ? "-" : s.dialogue ? "igen" : "nem");
        if (variants)
            row.insert(row.begin() + 1, s.variant.empty() ? "-" : shown(s.variant));
        rows.push_back(row);
    }
    writeTable(out, rows);
}

// One submission's details, where there is more to say than its row: true
// where they show a line with its blanks marked.
bool writeSubmissionDetails(std::ostream &out, const Grading &g, const Graded &s)
{
    const GradeOptions &o = g.options;
    bool shownDifference = false;
    out << "\n" << shown(s.name) << ": " << word(s.verdict);
    // Prepared here but printed later, because the heading line is still open and each of the two
    // branches below ends it in its own way.
    const std::string classmates =
        s.otherVariant.empty() ? "" : "  FIGYELEM: " + shown(classmatesVariant(s)) + "\n";
    // The compiler's log is all there is to show here. Returning at once also keeps the code below
    // from looking for results that don't exist, and false says that no blanks were marked.
    if (nothingRan(s.verdict)) {
        out << "\n";
        std::istringstream log(s.compileLog);
        for (std::string line; std::getline(log, line);)
            out << "  " << shown(line) << "\n";
        return false;
    }
    // A negative firstFailed means that no input failed. Otherwise it is a position in s.results,
    // and inputOf turns it into the matching input of g.
    if (s.firstFailed >= 0) {
        const Input &in = inputOf(g, s, static_cast<std::size_t>(s.firstFailed));
        const Judged &j = s.results[static_cast<std::size_t>(s.firstFailed)].judged;
        out << ", először " << shown(inputName(in)) << "\n" << classmates;
        const std::string replay = replayCommand(g, s);
        if (!replay.empty())
            out << "  újrafuttatás: " << shown(replay) << "\n";
        // A sample is identified by its name, but a generated input is printed in full or up to
        // the limit of writeInput.
        if (!in.sample)
            writeInput(out, s.firstInput);
        // whyNotAc also gets the letters of the parts that have a checker of their own, which is
        // an empty text if a checker judges the whole output.
        for (const std::string &line : whyNotAc(j, o.limits, ownlyChecked(o.checkers)))
            out << "  " << line << "\n";
        shownDifference = showsDifference(j);
    } else {
        out << "\n" << classmates;
    }
    if (!s.dialogue && !nothingRan(s.verdict))
        out << "  a párbeszéde eltér a mintamegoldásétól (a kérdések vagy a címkék): "
            << shown(dialogueLines(s.dialogueChange)) << "\n";
    // errorsKept is in bytes; the shift by 10 turns it into KiB.
    if (s.errorsCut)
        out << "  a standard hibakimenetre (std::cerr) többet írt " << (errorsKept >> 10)
            << " KiB-nál: a párbeszédből csak ennyit néztem, a többit eldobtam\n";
    const std::string cut = cutShort(g, s);
    if (!cut.empty())
        out << "  (" << cut << ")\n";
    for (const Finding &f : s.findings)
        out << "  nem definiált viselkedés: " << shown(findingSaid(f)) << "\n";
    if (s.smallest.part != '\0') {
        const Shrunk &m = s.smallest;
        // An empty text means that the program ran to its end on the smallest input, so the part
        // was simply wrong; otherwise the wording says that it stopped before that part, and how
        // it ended follows the input.
        const std::string crash = howItEnded(m.stop, o.limits);
        if (crash.empty())
            out << "  a legkisebb bemenet, amelyen " << withArticle(partName(m.part))
                << " részfeladat hibás:\n";
        else
            out << "  a legkisebb bemenet, amelyen a program még " << withArticle(partName(m.part))
                << " részfeladat előtt leáll:\n";
        std::istringstream input(m.input);
        for (std::string line; std::getline(input, line);)
            out << "    " << shown(line) << "\n";
        if (!crash.empty())
            out << "  " << crash << "\n";
        // The same line on both sides is no difference to show, nor is a
        // line that a run which stopped never began.
        if ((m.expected != m.actual || m.expectedLength != m.actualLength) &&
            (crash.empty() || !m.actual.empty()))
            out << "  várt:   " << lineShown(m.expected, m.expectedLength) << "\n"
                << "  kapott: " << lineShown(m.actual, m.actualLength) << "\n";
        // The checker's message is added after the two lines, since a checker can reject an answer
        // for reasons that comparing them doesn't show.
        if (!m.said.empty())
            for (const std::string &line : checkerSaid(m.said))
                out << "  " << line << "\n";
        // Unlike the replay of a generated input, this command carries the input in itself and
        // writes it to a file before grading.
        const std::string replay = shrunkReplayCommand(g, s);
        if (!replay.empty())
            out << "  újrafuttatás: " << shown(replay) << "\n";
        shownDifference = true;
    }
    if (s.warnings > 0) {
        out << "  a fordító " << s.warnings << " figyelmeztetést adott; az első:\n";
        std::istringstream log(s.compileLog);
        for (std::string line; std::getline(log, line);)
            out << "    " << shown(line) << "\n";
    }
    return shownDifference;
}

} // namespace

// The order of the calls is the order of the report. The details come after the table because they
// explain its rows, and the legend for marked blanks can be printed only once all of them have
// reported back.
void writeGradingText(std::ostream &out, const Grading &g)
{
    writeGradingHead(out, g);
    if (const std::size_t unknown = unknownTimesCharged(g); unknown > 0)
        out << "figyelem: " << unknown
            << " beadás ideje nem ismert, ezeket a legnagyobb késési levonással pontoztam "
               "(lent, a késéseknél); ha tudod, mikor adták be, add meg a --submitted fájlban "
               "(azonosito,beadva), és pontozd újra\n";
    out << "\n";
    writeClassTable(out, g);
    // Two lines of how the class did: the spread, each part's and variant's.
    const Statistics st = statisticsOf(g);
    // With a single submission the class figures would repeat its row, so they start from two.
    if (st.all.count > 1) {
        // partsPassed holds shares between 0 and 1 here, not counts; they are rounded to whole
        // percents, so 0.875 becomes 88%.
        const auto shares = [](const Spread &s) {
            std::string t;
            for (std::size_t k = 0; k < task::partCount; ++k)
                t += std::string(k ? ", " : "") + task::parts[k] + ") " +
                     std::to_string(static_cast<int>(std::lround(s.partsPassed[k] * 100))) + "%";
            return t;
        };
        out << "\nosztály: " << st.all.count << " beadás";
        if (!g.options.points.empty())
            out << ", átlag " << hundredths(st.all.mean, ',') << ", medián "
                << hundredths(st.all.median, ',') << " pont";
        out << "; minden bemeneten helyes: " << shares(st.all) << "\n";
        if (!st.variants.empty()) {
            out << "változatonként:";
            for (std::size_t v = 0; v < st.variants.size(); ++v) {
                const Spread &s = st.variants[v].second;
                out << (v ? ";" : "") << " " << shown(st.variants[v].first) << " " << s.count
                    << " beadás";
                // A variant may have no submissions, and then there is no average to give; without
                // points there is none either.
                if (!g.options.points.empty() && s.count > 0)
                    out << ", átlag " << hundredths(s.mean, ',');
            }
            out << "\n";
        }
    }
    bool anyDifference = false;
    // Skips only submissions with nothing to explain: AC, no warnings, matching dialogue, uncut
    // error output and no findings. The call must stay on the left of ||: on the right, it would
    // no longer be made after the first difference, and the remaining submissions would lose their
    // details.
    for (const Graded &s : g.graded)
        if (!(s.verdict == Verdict::AC && s.warnings == 0 && s.dialogue && !s.errorsCut &&
              s.findings.empty()))
            anyDifference = writeSubmissionDetails(out, g, s) || anyDifference;
    if (anyDifference)
        out << "\n(" << blankLegend() << ")\n";
    if (g.options.late.asked()) {
        out << "\n" << policySaid(g.options.late) << "\n";
        for (const Graded &s : g.graded) {
            // An empty text means that there is nothing to say of this submission's time, and it
            // gets no line.
            const std::string said = latenessSaid(s.late, SaidTo::Teacher);
            if (!said.empty())
                out << "  " << shown(s.name) << ": " << said << "\n";
        }
    }
    // Looks ahead so that the heading isn't printed above an empty list. score is the teacher's
    // value, which counts, and computed is the one it replaced.
    if (std::any_of(g.graded.begin(), g.graded.end(),
                    [](const Graded &s) { return s.overridden; })) {
        out << "\na saját pontszámaid (--override), minden szabály után:\n";
        for (const Graded &s : g.graded)
            if (s.overridden)
                out << "  " << shown(s.name) << ": " << hundredths(s.score, ',')
                    << " pont a pontozás szerinti " << hundredths(s.computed, ',')
                    << " helyett: " << shown(s.overrideReason) << "\n";
    }
    if (g.similarity.asked) {
        out << "\n" << similarityHead(g.similarity) << "\n";
        for (const SimilarPair &p : g.similarity.listed)
            out << "  " << similarSaid(g.similarity, p) << "\n";
        for (const auto &[name, why] : g.similarity.leftOut)
            out << "  kimaradt az összevetésből: " << shown(name) << ": " << why << "\n";
    }
    // Everything below compares with an earlier grading, so a section that doesn't need one has to
    // stand above this return.
    if (g.previous.empty())
        return;
    out << "\na korábbi pontozáshoz (" << shown(g.previous) << ") képest "
        << (g.changes.empty()
                ? std::string("senkinek sem változott az eredménye")
                : std::to_string(g.changes.size()) + " tanulónak változott az eredménye")
        << "\n";
    // Kept for the changes file in its dialect; here with the report's decimal comma.
    const auto state = [](const std::string &s) { return shown(replaced(s, ".", ",")); };
    // An empty before means that the student was not in the earlier grading, and an empty now that
    // the student is missing from this one.
    for (const Change &c : g.changes)
        out << "  " << shown(c.name) << ": "
            << (c.before.empty() ? "(nem volt benne)" : state(c.before)) << " → "
            << (c.now.empty() ? "(most nincs benne)" : state(c.now))
            << (c.parts.empty() ? "" : ", részfeladat: " + c.parts) << "\n";
    // wouldBe is set, that is not negative, where the earlier and higher score was kept: score is
    // the one that counts, and wouldBe is what this grading alone would have given.
    for (const Graded &s : g.graded)
        if (s.wouldBe >= 0)
            out << "  " << shown(s.name) << ": a korábbi pontszáma maradt, "
                << hundredths(s.score, ',') << " pont (--never-lower); ez a pontozás szerint "
                << hundredths(s.wouldBe, ',') << " pont lett volna\n";
}

} // namespace check
