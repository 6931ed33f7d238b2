/*
 * Turns finished grading results (verdicts, sanitizer findings, lateness, variants, similar pairs)
 * into Hungarian text, and runs and decides nothing itself. Each function reads the structs it is
 * given and returns a string or a list of lines, with no state kept between calls, so they can be
 * called in any order. An empty result means there is nothing to say, and several functions return
 * one. Numbers pass through hundredths() or counted() with the decimal mark the caller picks, and
 * text from submissions and checkers mostly goes through shown() or lineShown(). The larger
 * functions build on the smaller ones: whyNotAc() uses howItEnded() and checkerSaid(), and
 * latenessSaid() wraps latenessCore().
 */
#include "sentences.h"

#include "dates.h"
#include "text.h"
#include "words.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace check {

namespace {

const char *const noSuchLine = "[nincs ilyen sor]"; // the output ended before it

} // namespace

// Prints two decimals, rounded by snprintf, then swaps the point for `decimal`: 17.5 with ','
// gives "17,50". snprintf bounds the write to the buffer, so a huge value is cut off rather than
// overrunning it.
std::string hundredths(double value, char decimal)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    std::replace(s.begin(), s.end(), '.', decimal);
    return s;
}

// For amounts that are usually whole: 2 gives "2", 2.5 gives "2.5" and 0.999 gives "0.99". Use
// hundredths() where both decimals should stay, as for points.
std::string counted(double value, char decimal)
{
    // Cut, not rounded: 0.999 of an input is no whole one. (The small
    // addend keeps 0.29 from being taken for 0.2899….)
    if (value != std::floor(value))
        value = std::floor(value * 100 + 1e-9) / 100;
    std::string s = hundredths(value, decimal);
    // Zeros are stripped only from the end, and the decimal mark stops the loop, so 100 goes
    // "100.00", "100.", "100" and keeps its own zeros. The mark itself goes last, and only if no
    // decimals are left before it.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == decimal)
        s.pop_back();
    return s;
}

// Gives the reasons as separate lines, empty for a verdict that no branch names. `ownChecked`
// holds the letters of the parts that have a checker of their own.
std::vector<std::string> whyNotAc(const Judged &j, const Limits &limits,
                                  const std::string &ownChecked)
{
    std::vector<std::string> lines;
    const Outcome &o = j.outcome;
    // How the run ended is tested before the verdict, so a run stopped for time or output is
    // explained by that limit whatever verdict it carries.
    if (o.kind == Outcome::TimedOut) {
        std::ostringstream s;
        s << "túllépte az időkorlátot (" << limits.seconds << " s)";
        lines.push_back(s.str());
    } else if (o.kind == Outcome::OutputLimit) {
        // The shift by 20 turns bytes into whole MiB: 67108864 >> 20 is 64.
        lines.push_back("túl sok kimenetet írt (több mint " +
                        std::to_string(limits.outputBytes >> 20) + " MiB)");
    } else if (j.verdict == Verdict::JE) {
        const CheckerFailure &f = j.checkerFailed;
        lines.push_back(f.who + " nem tudott dönteni ennél a beadásnál: " + shown(f.reason) + " (" +
                        shown(f.checker) + ")");
        std::istringstream said(f.message);
        for (std::string line; std::getline(said, line);)
            lines.push_back("  az ellenőrző üzenete: " + shown(line));
    } else if (j.verdict == Verdict::RE) {
        // The Stop is built with `stopped` true because howItEnded() returns an empty string
        // otherwise.
        lines.push_back(howItEnded({true, j.outcome, j.outOfMemory}, limits));
    } else if (j.verdict == Verdict::PE || j.verdict == Verdict::WA) {
        const Difference &d = j.difference;
        // With no difference found, a checker's message means the checker refused an output equal
        // to the model's. Without one, only the line breaks are left to blame. The order matters:
        // the second branch relies on `said` being empty.
        if (d.kind == Difference::None && !j.said.empty()) {
            lines.push_back("a kimenete ugyanaz, mint a mintamegoldásé, de az ellenőrző nem "
                            "fogadta el");
        } else if (d.kind == Difference::None) {
            lines.push_back("csak a sortörések térnek el (CR LF vagy LF)");
        } else {
            // partOfLine() gives '\0' for a line that belongs to no part. The sentence then places
            // the line after part d) instead of naming a part.
            const char part = task::partOfLine(d.line);
            lines.push_back("első eltérés: " +
                            (part != '\0'
                                 ? withArticle(partName(part)) + " részfeladatnál (" +
                                       std::to_string(d.line) + ". sor)"
                                 : std::to_string(d.line) + ". sor (a d) részfeladat után)"));
            // A line that is absent is told apart from one that is empty: the Has flags choose the
            // placeholder, so an empty line is never reported as a missing one.
            lines.push_back("várt:   " + (d.expectedHas ? lineShown(d.expected, d.expectedLength)
                                                        : std::string(noSuchLine)));
            lines.push_back("kapott: " + (d.actualHas ? lineShown(d.actual, d.actualLength)
                                                      : std::string(noSuchLine)));
        }
        // `said` runs parallel to task::parts, so index k also names the part. Only the first
        // checker with something to say is quoted; the break drops the rest.
        for (std::size_t k = 0; k < j.said.size(); ++k)
            if (!j.said[k].empty()) {
                // Beside the output's line number above: a part's checker
                // counts its own file's lines, of which there is one.
                const bool ofPart = ownChecked.find(task::parts[k]) != std::string::npos;
                for (const std::string &line :
                     checkerSaid(j.said[k], ofPart ? withArticle(partName(task::parts[k])) +
                                                         " részfeladat ellenőrzője szerint "
                                                         "(csak ezt a sort kapta meg, nála ez "
                                                         "az 1. sor)"
                                                   : "az ellenőrző szerint"))
                    lines.push_back(line);
                break;
            }
        // Independent of the difference above, so the byte order mark is mentioned even when the
        // lines shown look the same.
        if (j.bom)
            lines.push_back("a kimenet bájtsorrend-jellel (BOM) kezdődik: a program ne írjon ki "
                            "ilyet a szabványos kimenetre");
    }
    return lines;
}

// True for the results where whyNotAc() has an expected and a received line to print. A PE that
// comes from line breaks alone has Difference::None and gives false.
bool showsDifference(const Judged &j)
{
    return (j.verdict == Verdict::PE || j.verdict == Verdict::WA) &&
           j.difference.kind != Difference::None;
}

std::string cutShort(const Grading &g, const Graded &s)
{
    // The submission's own result count is preferred, and the grading's input count is used where
    // it has no results.
    const int inputs = static_cast<int>(s.results.empty() ? g.inputs.size() : s.results.size());
    if (nothingRan(s.verdict) || s.ran >= inputs)
        return "";
    // The zero counters decide what to call the spent budget: time-outs only, floods only, or a
    // mix. With a budget of 3, 20 inputs, 5 run and no floods, it says 3 time-outs and 15 inputs
    // left. The text is a fragment without a subject, for the caller to place.
    return std::to_string(g.options.timeOutBudget) +
           (s.floods == 0     ? " időtúllépés"
            : s.timeOuts == 0 ? " túl sok kimenetet író futás"
                              : " időtúllépés vagy túl sok kimenetet író futás") +
           " után a maradék " + std::to_string(inputs - s.ran) + " bemeneten már nem futtatta";
}

// Words one finding for the student. The place comes first where a line is known, and the input,
// if named, is added in brackets at the end for every kind.
std::string findingSaid(const Finding &f)
{
    const std::string at = f.line > 0 ? withArticle(std::to_string(f.line) + ".") + " sorban " : "";
    std::string said;
    switch (f.kind) {
    // The index counts from 0 and the sentence from 1: index 5 in an array of 5 is called the 6th
    // element, with only 5 present. A negative index has no ordinal, so it becomes the place
    // before the first element. For size 5, the hint about a far index appears from 51 upwards and
    // from -2 downwards.
    case Finding::OutOfBounds: {
        const std::string element =
            f.index >= 0 ? std::to_string(f.index + 1) + ". elemét" : "első eleme előtti helyet";
        const std::string done = f.written ? "írod" : "használod";
        // Says as much as the finding knows: name and size, then size alone, then the tool's own
        // words. The size must be above 0 in the first two, so an unknown size is never printed as
        // a count.
        if (!f.variable.empty() && f.size > 0)
            said = at + withArticle(f.variable) + " tömb " + element + " " + done +
                   ", pedig csak " + std::to_string(f.size) + " eleme van";
        else if (f.size > 0)
            said = at + "egy " + std::to_string(f.size) + " elemű tömb " + element + " " + done;
        else
            said = at + "egy tömbön kívüli helyet " + done + " (" + f.said + ")";
        // Far from the array: an index that never got a value, and started
        // with whatever was there.
        if (f.size > 0 && (f.index < -1 || f.index > 10 * f.size))
            said += ": az index nagyon messze van a tömbtől, talán egy változó, amellyel "
                    "indexelsz, nem kapott kezdőértéket";
        break;
    }
    case Finding::Overflow: {
        // "2147483647 + 1 cannot be represented in type 'int'"
        const std::size_t cutAt = f.said.find(" cannot be represented in type '");
        std::string sum = cutAt == std::string::npos ? f.said : f.said.substr(0, cutAt);
        const std::string head = "signed integer overflow: ";
        // Removed only where the message starts with it, so other wordings, such as a negation,
        // keep their full text.
        if (sum.compare(0, head.size(), head) == 0)
            sum.erase(0, head.size());
        // 32 is the length of the phrase searched for above, with its opening quote, so `type`
        // points at the first letter of the type name. For 'int' the next quote is 3 further on,
        // which gives "int". Change the phrase and this number together.
        const std::size_t type = cutAt == std::string::npos ? cutAt : cutAt + 32;
        said = at + "túlcsordul egy egész szám: " + sum +
               (type == std::string::npos
                    ? std::string()
                    : " nem fér el " +
                          withArticle(f.said.substr(type, f.said.find('\'', type) - type)) +
                          " típusban");
        break;
    }
    case Finding::DivisionByZero:
        said = at + "nullával osztasz";
        break;
    case Finding::NoReturn:
        said = at + "véget ér egy függvény, amelynek értéket kellene visszaadnia, de nem ért "
                    "return utasításhoz";
        break;
    case Finding::Uninitialised:
        // A finding with a part comes from comparing outputs, so it can name the part whose result
        // changed but no variable. Otherwise the variable is named if known.
        said = f.part != '\0'
                   ? withArticle(partName(f.part)) +
                         " részfeladat eredménye megváltozik, ha a helyi változók más "
                         "kezdőértékkel indulnak: valamelyiket azelőtt olvasod, hogy értéket "
                         "adtál volna neki"
                   : at +
                         (f.variable.empty() ? std::string("egy változót")
                                             : withArticle(f.variable) + " változót") +
                         " azelőtt olvasod, hogy értéket adtál volna neki";
        break;
    case Finding::Crash:
        said = "a hibakeresőkkel fordított program nem futott végig (" + f.said +
               "), a rendesen fordított igen";
        break;
    case Finding::NotBuilt:
        said = "a hibakeresőkkel fordított változat nem fordult le (" + f.said +
               "), a rendesen fordított igen";
        break;
    case Finding::Other:
        said = at + "nem definiált viselkedés: " + f.said;
        break;
    }
    return said + (f.input.empty() ? "" : " (" + f.input + ")");
}

namespace {

// Gives the lateness sentence for the student or about them; `to` changes only the person of the
// Hungarian words. The cases are tested in order: unknown time, on time, within grace, then late
// with its deduction worked out.
std::string latenessCore(const Lateness &l, SaidTo to)
{
    const bool student = to == SaidTo::Student;
    // `percent` is the share taken away: 20 points less 15% leaves 20 * 85 / 100 = 17, said as
    // "17,00" in place of "20,00".
    const double after = l.before * (100 - l.percent) / 100;
    const std::string cost = "−" + counted(l.percent, ',') + "%: " + hundredths(after, ',') +
                             " pont a " + hundredths(l.before, ',') + " helyett.";
    const std::string own = l.extended ? std::string(student ? " (a határidőd" : " (a határideje") +
                                             " hosszabbítással: " + momentSaid(l.dueAt) + ")"
                                       : "";
    // Must come before the test on `seconds`, which would otherwise be read as a real lateness
    // although the time is unknown.
    if (!l.known)
        return "A beadás ideje nem ismert" + (l.why.empty() ? "" : " (" + l.why + ")") +
               (l.percent > 0
                    ? ": amíg ki nem derül, mikor történt, a legnagyobb késési levonással "
                      "pontoztam, " +
                          cost
                    : ": késés nélkül pontoztam, mert a késés itt nem jár levonással.");
    // Starts with a space so that it can follow a sentence. It is used only in the on-time returns
    // below.
    const std::string left = l.newerLeftOut > 0
                                 ? " A határidő utáni " + std::to_string(l.newerLeftOut) +
                                       (student ? " commitodat" : " commitját") +
                                       " nem pontoztam, a határidő előtti utolsót igen."
                                 : "";
    // On time without an extension there is nothing to say but the commits left out, so the result
    // may be empty. The leading space of `left` is then dropped; the 0 covers the empty string,
    // where substr(1) would throw.
    if (l.seconds == 0)
        return l.extended
                   ? std::string(student ? "Időben adtad be" : "Időben adta be") + own + "." + left
                   : left.substr(left.empty() ? 0 : 1);
    if (l.inGrace)
        return "Késés: " + durationSaid(l.seconds) + own +
               ", a türelmi időn belül: nem jár érte levonás.";
    // The deduction before the cap. With 3 days at 25% and a cap of 50%, it is 75, so the sentence
    // gives 75%, then the cap, then the final cost. At or under the cap that middle step is left
    // out.
    const double full = static_cast<double>(l.days) * l.perDay;
    return "Késés: " + durationSaid(l.seconds) + own +
           ". A levonás minden megkezdett késési napra " + counted(l.perDay, ',') + "%" +
           (l.grace > 0 ? " (a " + durationSaid(l.grace) + " türelmi idő után)" : "") + ": " +
           std::to_string(l.days) + " nap" +
           (full > l.most
                ? ", " + counted(full, ',') + "%, de legfeljebb " + counted(l.most, ',') + "%"
                : "") +
           ", " + cost;
}

} // namespace

// Empty where no deadline applies. The note on the repeated hour is added even if the core
// sentence is empty, hence the conditional space.
std::string latenessSaid(const Lateness &l, SaidTo to)
{
    if (!l.due)
        return "";
    std::string said = latenessCore(l, to);
    if (!l.hourTwice)
        return said;
    return said + (said.empty() ? "" : " ") +
           "A munkalapon álló beadási idő abba az órába esik, amely az óra visszaállításakor "
           "kétszer is eltelt: a korábbit vettem.";
}

std::string overrideSaid(const Graded &s)
{
    if (!s.overridden)
        return "";
    // The reason is free text and gets a full stop only if it is not empty and does not already
    // end in one.
    return "A pontszámodat a tanár adta: " + hundredths(s.score, ',') +
           " pont (a pontozás szerint " + hundredths(s.computed, ',') +
           " lett volna). Az indoka: " + s.overrideReason +
           (s.overrideReason.empty() || s.overrideReason.back() == '.' ? "" : ".");
}

// Speaks about the student in the third person, while variantSaid() addresses them. It expects
// `otherVariant` to be set and does not test it.
std::string classmatesVariant(const Graded &s)
{
    return withArticle(s.otherVariant) + " változat feladatát oldotta meg" +
           (s.otherWhereItEnded ? " (azokon a bemeneteken, amelyeken a futása rendben véget ért)"
                                : "") +
           ", az övé " + withArticle(s.variant);
}

std::string variantSaid(const Graded &s)
{
    if (s.variant.empty())
        return "";
    std::string said = "A te változatod: " + s.variant + ".";
    if (!s.otherVariant.empty())
        said += " A megoldásod " + withArticle(s.otherVariant) + " változat feladatára helyes" +
                (s.otherWhereItEnded ? " ott, ahol a programod rendben lefutott" : "") +
                ", de a tiéd " + withArticle(s.variant) + ".";
    return said;
}

std::string policySaid(const LatePolicy &p)
{
    // Without a common deadline only the extensions can set one, and the text says so. Grace of 0,
    // a cap of 100% and an empty extension list change nothing and are left out.
    std::string said =
        p.dueGiven ? "határidő: " + momentSaid(p.due) : "határidő: csak a hosszabbítások";
    if (p.grace > 0)
        said += ", türelmi idő: " + durationSaid(p.grace);
    said += ", levonás: " + counted(p.perDay, ',') + "% minden megkezdett napra";
    if (p.most < 100)
        said += ", legfeljebb " + counted(p.most, ',') + "%";
    if (!p.extensions.empty())
        said += ", " + std::to_string(p.extensions.size()) + " saját határidő";
    return said;
}

// A compact list separated by spaces, each item a kind with ":12" for a line or ":b" for a part.
// The line wins if both are set; with neither, the kind stands alone.
std::string findingsListed(const std::vector<Finding> &findings)
{
    std::string listed;
    for (const Finding &f : findings) {
        listed += (listed.empty() ? "" : " ") + std::string(kindName(f.kind));
        if (f.line > 0)
            listed += ":" + std::to_string(f.line);
        else if (f.part != '\0')
            listed += std::string(":") + f.part;
    }
    return listed;
}

// Quotes a message of several lines: the opening mark goes on the first line after `who`, the
// closing one on the last, and lines between are indented. "a" and "b" become two lines, the
// second being "b" with the closing mark.
std::vector<std::string> checkerSaid(const std::string &said, const std::string &who)
{
    std::vector<std::string> lines;
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);)
        lines.push_back((lines.empty() ? who + ": „" : "    ") + shown(line));
    // An empty message still yields one line with empty quotes, so back() below has an element to
    // work on.
    if (lines.empty())
        lines.push_back(who + ": „");
    lines.back() += "”";
    return lines;
}

std::string platformLateSaid(const Grading &g)
{
    std::string late;
    for (const Graded &s : g.graded)
        if (s.student.platformLate)
            late += (late.empty() ? "" : ", ") + s.name;
    // The names are gathered first, so an empty list means nobody was marked late. How the
    // deduction is decided is added only when a late policy was asked for.
    if (late.empty())
        return "";
    return "a Canvas szerint késve adta be (LATE): " + late +
           (g.options.late.asked() ? "; a levonás a --due szerint jár" : "");
}

std::string howItEnded(const Stop &s, const Limits &limits)
{
    if (!s.stopped)
        return "";
    std::string text = describe(s.outcome);
    // The memory note is added to the description of the ending, not put in its place. The limit
    // is named only if one was set: 268435456 bytes reads as 256 MiB, while 0 leaves the number
    // out.
    if (s.outOfMemory)
        text += limits.memoryBytes > 0
                    ? "; elfogyott a memóriája (std::bad_alloc): elérte a " +
                          std::to_string(limits.memoryBytes >> 20) + " MiB-os memóriakorlátot"
                    : "; elfogyott a memóriája (std::bad_alloc)";
    return text;
}

std::string dialogueLines(const DialogueLines &d)
{
    return "várt: „" + d.expected + "”, kapott: „" + d.actual + "”";
}

std::string similarSaid(const Similarity &sim, const SimilarPair &p)
{
    const HandIn &a = sim.handIns[p.a], &b = sim.handIns[p.b];
    // Counts the shared passages that nobody else in the class has (`others` is 0), reported
    // beside the total.
    const auto alone = static_cast<std::size_t>(std::count_if(
        p.shared.begin(), p.shared.end(), [](const Passage &x) { return x.others == 0; }));
    std::string t = shown(a.name) + " és " + shown(b.name) + ": " + hundredths(p.score, ',') +
                    "; " + std::to_string(p.shared.size()) + " közös rész, ebből " +
                    std::to_string(alone) + " az osztályban senki másnál nincs meg; a rövidebbik " +
                    "saját kódjának " + std::to_string(std::lround(p.alike * 100)) +
                    "%-a a másikban is megvan";
    // Said only when both variants are known and differ, so a missing variant never passes for a
    // different one.
    if (!a.variant.empty() && !b.variant.empty() && a.variant != b.variant)
        t += "; más-más változat: " + shown(a.variant) + " és " + shown(b.variant);
    return t;
}

std::string similarityHead(const Similarity &sim)
{
    std::string t = "hasonló beadások (--similarity): " + std::to_string(sim.handIns.size()) +
                    " beadás " + std::to_string(sim.pairs) + " párja közül ";
    // A threshold of exactly 0 stands for no pair sharing anything, so the sentence ends here and
    // no threshold is printed. Otherwise the count of listed pairs is given, with a word of its
    // own for none.
    if (sim.threshold == 0)
        return t + "egyik párnak sincs közös része a vázon és a mintamegoldáson kívül";
    t += sim.listed.empty() ? std::string("egy sincs")
                            : std::to_string(sim.listed.size()) + " pár van";
    return t + " a küszöb (" + hundredths(sim.threshold, ',') + ") fölött";
}

} // namespace check
