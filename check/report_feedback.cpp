/*
 * Turns a grading into Hungarian text for the students and works out the file name each text goes
 * under. Two functions read the same Graded record: one builds the full report, the other a short
 * running summary, so a new kind of note usually has to be added to both. feedbackFiles walks the
 * graded submissions in order, calls studentFeedback for the content and one of the two name
 * cleaners for the path, and keeps the paths distinct. Everything comes back as strings or path
 * and content pairs: the grading is not changed and no file is written. The helpers that cut down
 * a compiler log serve both texts.
 */
#include "report.h"
#include "words.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace check {

namespace {

// What to try, addressed to the student, by verdict.
// clang-format off
const struct {
    // Compared with s.verdict at the end of studentFeedback. The seven rows have different
    // verdicts, so at most one piece of advice is printed, and a verdict without a row gets none.
    Verdict verdict;
    // Points at a string literal, which lives as long as the program, so nobody frees it.
    const char *advice;
} advice[] = {
    {Verdict::AC,  "Minden bemeneten helyes. Szép munka!"},
    {Verdict::PE,  "A válaszaid jók, csak a kiírás formája tér el: nézd meg a szóközöket és a "
                   "sortöréseket a várt és a kapott sorban."},
    {Verdict::WA,  "Futtasd a programodat a fenti bemenettel, és gondold végig kézzel, mit "
                   "kellene kiírnia: hol tér el a várttól?"},
    {Verdict::TLE, "A program nem állt meg időben: keress végtelen ciklust, például olyat, "
                   "amelynek a ciklusváltozója nem változik, vagy amelynek a feltétele sosem "
                   "lesz hamis."},
    {Verdict::RE,  "A program hibával leállt: nézd meg, nem olvasol vagy írsz-e a tömbön kívül "
                   "(az indexek 0 és n-1 között vannak), és nem osztasz-e nullával."},
    {Verdict::CE,  "A program nem fordul le: javítsd ki az első hibát, amelyet a fordító jelez, "
                   "fordítsd újra, és csak utána nézd a többit."},
    {Verdict::NS,  "Egyetlen C++ forrásfájlt (.cpp) adj be: a main.cpp-t, amelyben a feladatot "
                   "megoldottad."},
};
// clang-format on

void indented(std::ostream &out, const std::string &text, const char *indent)
{
    // getline drops the line break and gives no extra line after a final one, so "a\nb" and
    // "a\nb\n" both print two lines. Empty text prints nothing, not even the indent.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        out << indent << shown(line) << "\n";
}

// The compiler's first error: g++ and clang++ put a line that only names the
// function before it, the linker one that names the object file.
std::string firstError(const std::string &log)
{
    // The lines are the outer loop, so the earliest line that matches any of the three kinds wins.
    // With the loops swapped, a later ": error" would beat an earlier ": undefined reference".
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        for (const char *kind : {": error", ": fatal error", ": undefined reference"})
            if (line.find(kind) != std::string::npos)
                return line;
    // Without a matching line the first line stands in. In a log that has no line break, find
    // gives npos and substr returns the whole log; an empty log gives an empty string.
    return log.substr(0, log.find('\n'));
}

} // namespace

// Cuts the source's path down to its bare file name, so that a message shows the student a name
// they know instead of the folders of the grading machine. The log is taken by value and serves as
// the working copy.
std::string withoutPaths(std::string log, const Graded &s)
{
    // Selects the overload of fs::absolute that reports a failure here instead of throwing.
    std::error_code ec;
    const std::string name = fs::path(s.student.source).filename().string();
    // The absolute path has to go first, because the path as given may be its tail. With the
    // source "in/x/main.cpp" under "/home/t", this order turns "/home/t/in/x/main.cpp" into
    // "main.cpp"; the other order would leave "/home/t/main.cpp" behind.
    log = replaced(log, fs::absolute(s.student.source, ec).string(), name);
    return replaced(log, s.student.source, name);
}

// Writes from the general to the particular: the verdict and score, the notes that may alter the
// score, then one of three bodies (nothing to grade, does not compile, or ran), and last the
// advice. A section with nothing to say is left out together with its heading, so each one tests
// its own data first.
std::string studentFeedback(const Grading &g, const Graded &s)
{
    std::ostringstream out;
    out << "Visszajelzés: " << shown(s.name) << "\n\n";
    out << "Az eredmény: " << word(s.verdict) << " (" << meaning(s.verdict) << ")";
    const GradeOptions &o = g.options;
    // Nothing graded is no score: the worksheet leaves that grade as it was.
    if (!o.points.empty() && s.verdict != Verdict::NS) {
        // The maximum is not stored but summed from the parts' points: 2, 3 and 5 give 10.
        double total = 0;
        for (double p : o.points)
            total += p;
        out << ", " << hundredths(s.score, ',') << " / " << hundredths(total, ',') << " pont";
    }
    out << "\n";
    if (!s.variant.empty())
        out << variantSaid(s) << "\n";
    const std::string late = latenessSaid(s.late);
    if (!late.empty())
        out << late << "\n";
    // A negative wouldBe means there is no lower new score to tell of; zero is a real score, hence
    // >= 0. A teacher's override silences this note, since the score is then the teacher's and the
    // override has its own sentence below.
    if (s.wouldBe >= 0 && !s.overridden)
        out << "A pontszámod a korábbi pontozásé maradt, " << hundredths(s.score, ',')
            << " pont: ez a pontozás szerint kevesebb, " << hundredths(s.wouldBe, ',')
            << " pont lett volna.\n";
    if (s.overridden)
        out << overrideSaid(s) << "\n";
    // Here compileLog holds the reason why there was nothing to grade, not a compiler's message.
    // The empty indent lets it continue the sentence after the colon, and no paths are taken out
    // of it.
    if (s.verdict == Verdict::NS) {
        out << "\nNem találtam pontozható megoldást: ";
        indented(out, s.compileLog, "");
    } else if (s.verdict == Verdict::CE) {
        out << "\nA fordító üzenete:\n";
        indented(out, withoutPaths(s.compileLog, s), "  ");
    } else {
        // From here on the program has run, so the counts per part, the failures and the findings
        // may be used.
        const std::string cut = cutShort(g, s);
        if (!cut.empty())
            out << "\n" << cut << ".\n";
        out << "\nA részfeladatok (" << s.ran << " bemeneten):\n";
        for (std::size_t k = 0; k < task::partCount; ++k) {
            // The order of the tests decides the word: a right part, then one the checker could
            // not judge, then one that was right wherever it ran but did not get through all its
            // inputs, and only what remains is called wrong.
            const bool right = partRight(s, k);
            const bool undecided = undecidedPart(s, k);
            out << "  " << task::parts[k] << ") "
                << (right                 ? "helyes"
                    : undecided           ? "az ellenőrző nem tudott dönteni"
                    : rightWhereRan(s, k) ? "nem futott végig"
                                          : "hibás");
            if (!right && !undecided)
                out << " (" << s.ran << " bemenetből " << counted(s.partsPassed[k], ',')
                    << " esetben helyes)";
            out << "\n";
        }
        const ShowInputs show = g.options.showInputs;
        // Said only when there is something to hide, so a student without failures does not read
        // about wrong inputs.
        if (show == ShowInputs::None && !s.failures.empty())
            out << "\nA hibás bemeneteket ennél a feladatnál a tanár nem mutatja meg.\n";
        for (const PartFailure &f : s.failures) {
            // The smallest input found, where there is one for this part.
            const bool small = s.smallest.part == f.part;
            if (show == ShowInputs::None || (show == ShowInputs::Smallest && !small))
                continue;
            // The flag `small` picks the source of every value below: input, stop, expected,
            // actual and the checker's words must all come from the same run. Mixed sources would
            // show an output beside an input that did not produce it. In the Smallest mode the
            // failures of other parts have been skipped already.
            const std::string input = small ? s.smallest.input : f.input;
            out << "\n"
                << (small ? "A legkisebb bemenet, amelyen " : "Egy bemenet, amelyen ")
                << withArticle(partName(f.part)) << " részfeladat hibás:\n";
            indented(out, input, "    ");
            const std::string crash =
                howItEnded(small ? s.smallest.stop : f.stop, g.options.limits);
            if (!crash.empty())
                out << "  a program ezen: " << crash << "\n";
            if (small)
                out << "  várt:   " << lineShown(s.smallest.expected, s.smallest.expectedLength)
                    << "\n  kapott: " << lineShown(s.smallest.actual, s.smallest.actualLength)
                    << "\n";
            else
                out << "  várt:   " << lineShown(f.expected, f.expectedLength)
                    << "\n  kapott: " << lineShown(f.actual, f.actualLength) << "\n";
            const std::string said = small ? s.smallest.said : f.said;
            if (!said.empty())
                for (const std::string &line : checkerSaid(said))
                    out << "  " << line << "\n";
        }
        if (!s.failures.empty())
            out << "  (· szóköz, → tabulátor, ↵ sortörés)\n";
        if (s.checkerFailedOn >= 0) {
            out << "\nAz ellenőrző nem tudott dönteni a kimenetedről ezen a bemeneten, ezért az "
                   "eredmény még nem végleges:\n";
            indented(out, s.checkerFailedInput, "    ");
            if (!s.checkerFailed.message.empty()) {
                out << "  az ellenőrző üzenete:\n";
                indented(out, s.checkerFailed.message, "    ");
            }
            out << "Ez nem a te hibád, hanem a tanár ellenőrzőjéé: a tanár kijavítja, és újra "
                   "pontozza a beadásodat.\n";
        }
        for (const auto &[part, sentence] : s.hints)
            out << "\nTipp " << withArticle(partName(part))
                << " részfeladathoz: " << shown(sentence) << "\n";
        // A finding of the kind NotBuilt only says that the second build failed, which proves
        // nothing about the program's behaviour. One finding of another kind is enough for the
        // stronger heading: NotBuilt together with a real one is introduced as undefined
        // behaviour. On an empty list any_of is false, so both branches below also test for
        // emptiness.
        const bool undefinedBehaviour =
            std::any_of(s.findings.begin(), s.findings.end(),
                        [](const Finding &f) { return f.kind != Finding::NotBuilt; });
        if (!s.findings.empty() && !undefinedBehaviour)
            out << "\nA programodat a hibakeresőkkel másodszor is lefordítottam, hogy "
                   "megnézzem, nem csak szerencséből helyes-e, de így nem fordult le:\n";
        else if (!s.findings.empty())
            out << "\nA programod olyat is csinál, aminek a C++-ban nincs meghatározott "
                   "eredménye: itt "
                << (s.verdict == Verdict::AC ? "helyes, de csak szerencséből" : "ez is hiba")
                << ", egy másik gépen vagy fordítóval más lehet a kimenete:\n";
        if (!s.findings.empty()) {
            for (const Finding &f : s.findings) {
                out << "  " << shown(findingSaid(f)) << "\n";
                // Not each finding has an input of its own. Where it has one, only the None mode
                // holds it back.
                if (!f.inputText.empty() && g.options.showInputs != ShowInputs::None) {
                    out << "  a bemenet:\n";
                    indented(out, f.inputText, "    ");
                }
            }
        }
        if (!s.dialogue)
            out << "\nA kérdések vagy a címkék szövege eltér a feladatban megadottól: "
                << shown(dialogueLines(s.dialogueChange)) << "\n";
        // A build that succeeded with warnings leaves its log in compileLog too, so the paths are
        // cut here just as they are for a failed build.
        if (s.warnings > 0) {
            out << "\nA fordító " << s.warnings << " figyelmeztetést adott; az első:\n";
            indented(out, withoutPaths(s.compileLog, s), "  ");
        }
    }
    // Right only by luck earns no praise.
    if (s.verdict == Verdict::AC && !s.findings.empty())
        out << "\nMit próbálj ki: A kimeneted minden bemeneten helyes, de javítsd ki a fent "
               "leírt hibát, hogy máshol is helyes maradjon.\n";
    else
        for (const auto &a : advice)
            if (a.verdict == s.verdict)
                out << "\nMit próbálj ki: " << a.advice << "\n";
    return out.str();
}

// The short form of the report, its sentences joined by spaces on one line. It keeps the notes on
// variant, lateness, kept score and override in the same order as studentFeedback, but shows no
// inputs or outputs.
std::string feedbackSummary(const Grading &g, const Graded &s)
{
    std::string line = std::string(word(s.verdict)) + ", " + meaning(s.verdict);
    // Returns before parts and points are touched: where nothing ran, the reason is the whole
    // message. For NS that reason is plain text and is passed on with its paths untouched.
    if (nothingRan(s.verdict)) {
        const std::string why = firstError(s.compileLog);
        return line + ": " + shown(s.verdict == Verdict::NS ? why : withoutPaths(why, s));
    }
    line += ".";
    // Parts a and b give " a) helyes, b) hibás". The separator must be made a std::string first: a
    // char added to a string literal would move the pointer instead of joining text.
    for (std::size_t k = 0; k < task::partCount; ++k)
        line += std::string(k == 0 ? " " : ", ") + task::parts[k] + ") " +
                (partRight(s, k)       ? "helyes"
                 : undecidedPart(s, k) ? "nem dőlt el"
                 : rightWhereRan(s, k) ? "nem futott végig"
                                       : "hibás");
    line += ".";
    if (!g.options.points.empty())
        line += " " + hundredths(s.score, ',') + " pont.";
    if (!s.variant.empty())
        line += " " + variantSaid(s);
    const std::string late = latenessSaid(s.late);
    if (!late.empty())
        line += " " + late;
    if (s.wouldBe >= 0 && !s.overridden)
        line += " A pontszámod a korábbi pontozásé maradt, " + hundredths(s.score, ',') +
                " pont: ez a pontozás szerint kevesebb, " + hundredths(s.wouldBe, ',') +
                " pont lett volna.";
    if (s.overridden)
        line += " " + overrideSaid(s);
    // The full stop is added only where the sentence lacks one. The test for empty comes first,
    // because back() on an empty string is undefined.
    for (const auto &[part, sentence] : s.hints)
        line += " Tipp " + withArticle(partName(part)) + " részfeladathoz: " + shown(sentence) +
                (sentence.empty() || sentence.back() == '.' ? "" : ".");
    // Only the first finding is spelled out and the others are counted: three findings end in "és
    // még 2 helyen".
    if (!s.findings.empty())
        line +=
            " Nem definiált viselkedés: " + shown(findingSaid(s.findings[0])) +
            (s.findings.size() > 1 ? ", és még " + std::to_string(s.findings.size() - 1) + " helyen"
                                   : std::string()) +
            ".";
    return line;
}

// Gives one file for each graded submission, in the order of g.graded.
std::vector<FeedbackFile> feedbackFiles(const Grading &g)
{
    std::vector<FeedbackFile> files;
    // Holds the paths handed out so far, so that two students with the same name do not overwrite
    // each other's file.
    std::set<std::string> taken;
    for (const Graded &s : g.graded) {
        FeedbackFile f;
        // Moodle takes a zip of folders named exactly as its download's: a
        // name that was a folder's or a file's there, line breaks and all.
        const bool moodle = !s.student.folder.empty() && !s.student.id.empty();
        // The download's own folder name, which Moodle's import reads back;
        // one with a backslash (a separator to Windows' zip tools) is none of
        // Moodle's, and is cleaned as Moodle cleans a name.
        const std::string base = !moodle ? safeFileName(s.name)
                                 : s.student.folder.find('\\') != std::string::npos
                                     ? moodleCleaned(s.student.folder)
                                     : s.student.folder;
        // For Moodle the folder tells the students apart and the file name is fixed; otherwise the
        // student's name is itself the file name.
        f.path = moodle ? base + "/visszajelzes.txt" : base + ".txt";
        // insert reports false for a path already taken, and the loop then tries "Name (2).txt",
        // "Name (3).txt" and so on. The insert sits in the condition, so the path that is accepted
        // is also recorded.
        for (int n = 2; !taken.insert(f.path).second; ++n)
            f.path = base + " (" + std::to_string(n) + ").txt";
        f.content = studentFeedback(g, s);
        files.push_back(f);
    }
    return files;
}

// Drops the unwanted characters instead of replacing them: "a\b:c" becomes "abc". The cast to
// unsigned char matters where char is signed, since the bytes of accented UTF-8 letters would
// otherwise be negative and be dropped as control characters.
std::string moodleCleaned(const std::string &name)
{
    std::string n;
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f &&
            std::string("&<>\"`|':\\/").find(c) == std::string::npos)
            n += c;
    // "." and ".." name directories, so they become empty; the result can therefore be an empty
    // string.
    return n == "." || n == ".." ? "" : n;
}

// Reads the participant's number from a folder name of the form name_number_assignsubmission_file:
// "X Y_123_assignsubmission_file" gives "123". Any other shape gives an empty string. Fields are
// counted from the front, so the name itself must hold no underscore.
std::string moodleParticipant(const std::string &folder)
{
    std::vector<std::string> parts;
    // Stops after four fields, so text behind a fourth underscore is ignored.
    for (std::size_t at = 0; parts.size() < 4;) {
        const std::size_t next = folder.find('_', at);
        parts.push_back(folder.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos)
            break;
        // May equal the length of the name when it ends in an underscore; substr allows that and
        // gives an empty field.
        at = next + 1;
    }
    // The size is tested first, as it guards the indexing after it. The empty number needs its own
    // test, because find_first_not_of finds nothing in an empty string and it would pass as all
    // digits.
    if (parts.size() < 4 || parts[1].empty() ||
        parts[1].find_first_not_of("0123456789") != std::string::npos ||
        parts[2] != "assignsubmission" || parts[3] != "file")
        return "";
    return parts[1];
}

// Replaces characters instead of dropping them: "a/b" becomes "a_b". Different names can meet this
// way, and the numbering in feedbackFiles then separates them.
std::string safeFileName(const std::string &name)
{
    std::string n;
    for (char c : name)
        n += static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\' ? '_' : c;
    // The added underscore keeps the result from being empty, "..", or a hidden file on Unix.
    if (n.empty() || n[0] == '.')
        n = "_" + n;
    return n;
}

} // namespace check
