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

const char *const noSuchLine = "[nincs ilyen sor]"; // the output ended before it

// What the letters of the verdicts a samples check may give mean, each once.
std::string verdictLegend()
{
    std::string s;
    for (std::size_t i = 0; i < verdictCount; ++i)
        if (verdicts[i].ofSamples)
            s += std::string(s.empty() ? "" : ", ") + verdicts[i].word + ": " + verdicts[i].meaning;
    return s;
}

// Hungarian writes a decimal comma.
std::string seconds(double s)
{
    return hundredths(s, ',');
}

// The parts whose line a checker of their own judges, where no checker
// judges the whole output: "b", "bd", or empty.
std::string ownlyChecked(const std::vector<Checker> &checkers)
{
    std::string parts;
    for (const Checker &c : checkers) {
        if (c.part == '\0')
            return "";
        parts += c.part;
    }
    return parts;
}

// Why a judged run is not AC, in lines; the difference in three of them.
// ownChecked: the parts whose checker got their line alone.
std::vector<std::string> whyNotAc(const Judged &j, const Limits &limits,
                                  const std::string &ownChecked = "")
{
    std::vector<std::string> lines;
    const Outcome &o = j.outcome;
    if (o.kind == Outcome::TimedOut) {
        std::ostringstream s;
        s << "túllépte az időkorlátot (" << limits.seconds << " s)";
        lines.push_back(s.str());
    } else if (o.kind == Outcome::OutputLimit) {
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
        lines.push_back(howItEnded({true, j.outcome, j.outOfMemory}, limits));
    } else if (j.verdict == Verdict::PE || j.verdict == Verdict::WA) {
        const Difference &d = j.difference;
        if (d.kind == Difference::None && !j.said.empty()) {
            lines.push_back("a kimenete ugyanaz, mint a mintamegoldásé, de az ellenőrző nem "
                            "fogadta el");
        } else if (d.kind == Difference::None) {
            lines.push_back("csak a sortörések térnek el (CR LF vagy LF)");
        } else {
            const char part = task::partOfLine(d.line);
            lines.push_back("első eltérés: " +
                            (part != '\0'
                                 ? withArticle(partName(part)) + " részfeladatnál (" +
                                       std::to_string(d.line) + ". sor)"
                                 : std::to_string(d.line) + ". sor (a d) részfeladat után)"));
            lines.push_back("várt:   " + (d.expectedHas ? lineShown(d.expected, d.expectedLength)
                                                        : std::string(noSuchLine)));
            lines.push_back("kapott: " + (d.actualHas ? lineShown(d.actual, d.actualLength)
                                                      : std::string(noSuchLine)));
        }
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
        if (j.bom)
            lines.push_back("a kimenet bájtsorrend-jellel (BOM) kezdődik: a program ne írjon ki "
                            "ilyet a szabványos kimenetre");
    }
    return lines;
}

bool showsDifference(const Judged &j)
{
    return (j.verdict == Verdict::PE || j.verdict == Verdict::WA) &&
           j.difference.kind != Difference::None;
}

std::string padded(const std::string &w, std::size_t width)
{
    return w + std::string(width > w.size() ? width - w.size() : 0, ' ');
}

// Rows as columns two blanks apart; widths count characters, not bytes.
void writeTable(std::ostream &out, const std::vector<std::vector<std::string>> &rows)
{
    const auto width = [](const std::string &s) {
        return static_cast<std::size_t>(
            std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    std::vector<std::size_t> widths;
    for (const auto &row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], width(row[c]));
    }
    for (const auto &row : rows) {
        std::string line;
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

} // namespace

namespace {

// A line of the program's output that no result line of the format holds:
// a word, an equals sign, a colon (`aI = 2`, `debug: 5`).
bool holdsDebugText(const std::string &output)
{
    std::size_t start = 0;
    for (int line = 0; start < output.size(); ++line) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string text = output.substr(start, end - start);
        if (text != "IGEN" && text != "NEM" && text != "IGEN\r" && text != "NEM\r" &&
            text.find_first_not_of("0123456789- \r") != std::string::npos)
            return true;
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
            out << " (" << seconds(j.outcome.seconds) << " s)\n";
            continue;
        }
        std::vector<std::string> lines = whyNotAc(j, limits);
        if (r.bothEndLine)
            lines = {"a d sor végén sortörés van, a program kimenetében és " + withArticle(name) +
                     ".out végén is, pedig a d sor után nem kell: töröld a std::endl-t (vagy a "
                     "\"\\n\"-t) a d sor kiírása után, és a .out végéről a sortörést"};
        if (expectedLacksLastBlank(j))
            lines.push_back("lehet, hogy " + withArticle(name) +
                            ".out a hibás: a d sor végéről hiányzik a szóköz (a d sorban minden "
                            "szám után áll egy, az utolsó után is)");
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
                            "kell; sok szerkesztő magától odateszi (lásd a README-t)");
        // What of it was right: a student mends one task at a time.
        if (j.parts.size() == task::partCount && j.outcome.kind != Outcome::NotStarted) {
            std::string parts = "a részfeladatok ezen a mintán:";
            for (std::size_t k = 0; k < task::partCount; ++k)
                parts += std::string(k == 0 ? " " : ", ") + task::parts[k] + ") " +
                         (j.parts[k] ? "helyes" : "hibás");
            lines.push_back(parts);
        }
        anyDifference = anyDifference || showsDifference(j);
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
    const auto placeholders =
        filling ? std::count_if(results.begin(), results.end(),
                                [](const SampleResult &r) { return r.checked && r.placeholder; })
                : 0;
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

namespace {

// An input as it was typed, escaped; a long one cut, its length said.
void writeInput(std::ostream &out, const std::string &text)
{
    const std::size_t most = 300;
    out << "  a bemenet:\n";
    const std::string head = text.substr(0, most);
    for (std::size_t at = 0; at < head.size();) {
        const std::size_t end = std::min(head.find('\n', at), head.size() - 1) + 1;
        const std::string line = head.substr(at, end - at);
        out << "    " << lineShown(line, line.size()) << "\n";
        at = end;
    }
    if (text.size() > most)
        out << "    … (" << text.size() << " bájtból az első " << most << ")\n";
}

} // namespace

std::string cutShort(const Grading &g, const Graded &s)
{
    const int inputs = static_cast<int>(s.results.empty() ? g.inputs.size() : s.results.size());
    if (nothingRan(s.verdict) || s.ran >= inputs)
        return "";
    return std::to_string(g.options.timeOutBudget) +
           (s.floods == 0     ? " időtúllépés"
            : s.timeOuts == 0 ? " túl sok kimenetet író futás"
                              : " időtúllépés vagy túl sok kimenetet író futás") +
           " után a maradék " + std::to_string(inputs - s.ran) + " bemeneten már nem futtatta";
}

std::string findingSaid(const Finding &f)
{
    const std::string at = f.line > 0 ? withArticle(std::to_string(f.line) + ".") + " sorban " : "";
    std::string said;
    switch (f.kind) {
    case Finding::OutOfBounds: {
        const std::string element =
            f.index >= 0 ? std::to_string(f.index + 1) + ". elemét" : "első eleme előtti helyet";
        const std::string done = f.written ? "írod" : "használod";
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
        if (sum.compare(0, head.size(), head) == 0)
            sum.erase(0, head.size());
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

std::string latenessCore(const Lateness &l, SaidTo to)
{
    const bool student = to == SaidTo::Student;
    const double after = l.before * (100 - l.percent) / 100;
    const std::string cost = "−" + counted(l.percent, ',') + "%: " + hundredths(after, ',') +
                             " pont a " + hundredths(l.before, ',') + " helyett.";
    const std::string own = l.extended ? std::string(student ? " (a határidőd" : " (a határideje") +
                                             " hosszabbítással: " + momentSaid(l.dueAt) + ")"
                                       : "";
    if (!l.known)
        return "A beadás ideje nem ismert" + (l.why.empty() ? "" : " (" + l.why + ")") +
               (l.percent > 0
                    ? ": amíg ki nem derül, mikor történt, a legnagyobb késési levonással "
                      "pontoztam, " +
                          cost
                    : ": késés nélkül pontoztam, mert a késés itt nem jár levonással.");
    const std::string left = l.newerLeftOut > 0
                                 ? " A határidő utáni " + std::to_string(l.newerLeftOut) +
                                       (student ? " commitodat" : " commitját") +
                                       " nem pontoztam, a határidő előtti utolsót igen."
                                 : "";
    if (l.seconds == 0)
        return l.extended
                   ? std::string(student ? "Időben adtad be" : "Időben adta be") + own + "." + left
                   : left.substr(left.empty() ? 0 : 1);
    if (l.inGrace)
        return "Késés: " + durationSaid(l.seconds) + own +
               ", a türelmi időn belül: nem jár érte levonás.";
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
    return "A pontszámodat a tanár adta: " + hundredths(s.score, ',') +
           " pont (a pontozás szerint " + hundredths(s.computed, ',') +
           " lett volna). Az indoka: " + s.overrideReason +
           (s.overrideReason.empty() || s.overrideReason.back() == '.' ? "" : ".");
}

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

std::vector<std::string> checkerSaid(const std::string &said, const std::string &who)
{
    std::vector<std::string> lines;
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);)
        lines.push_back((lines.empty() ? who + ": „" : "    ") + shown(line));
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

namespace {

// What the report says before its table: how the grading was made, and
// what the teacher should look at first.
void writeGradingHead(std::ostream &out, const Grading &g)
{
    const GradeOptions &o = g.options;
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
    for (const std::string &r : g.referencesLeftOut)
        out << "a beadások között a mintamegoldás is ott volt, azt nem pontoztam: " << shown(r)
            << "\n";
    const auto before = std::count_if(g.graded.begin(), g.graded.end(),
                                      [](const Graded &s) { return s.fromCache; });
    if (before > 0)
        out << before << " forrás programját egy korábbi pontozás már lefordította ugyanígy, "
            << "ezeket a gyorsítótárból vettem (--no-cache: mindet újrafordítja)\n";
    if (o.shards > 1)
        out << "ez a pontozás az osztálynak csak egy része (--shard " << o.shard << "/" << o.shards
            << "): " << g.graded.size() + static_cast<std::size_t>(g.otherShards) << " beadásból "
            << g.graded.size() << "\n";
    if (!o.merged.empty())
        out << "a részek gyorsítótáraiból " << g.takenIn.taken
            << " bejegyzést vettem át (--merge), ami nincs köztük, azt itt futtatom\n";
    if (g.takenIn.otherBuild > 0)
        out << "FIGYELEM: a részek " << g.takenIn.otherBuild
            << " bejegyzését a feladat-check egy másik változata írta, ezeket nem vettem át: "
               "minden gépen ugyanaz a feladat-check fusson (feladat-check --version)\n";
    if (g.takenIn.unsignedOnes > 0)
        out << "FIGYELEM: a részek " << g.takenIn.unsignedOnes
            << " bejegyzését kihagytam, mert nem a --merge-key kulcsával írták alá: ezeket itt "
               "futtatom újra\n";
    int earlier = 0;
    for (const Graded &s : g.graded)
        earlier += s.fromEarlier;
    if (earlier > 0)
        out << earlier << " futás eredményét egy korábbi pontozásból vettem, ugyanarra a "
            << "programra, bemenetre és elvárt kimenetre (--no-cache: mindet újra lefuttatja)\n";
    if (g.checkedBefore > 0)
        out << g.checkedBefore << " bemeneten a mintamegoldás kimenetét az ellenőrző egy korábbi "
            << "pontozásban már elfogadta, ugyanígy: ott nem kérdeztem meg újra (--no-cache: "
               "mindet újra megkérdezi)\n";
    if (g.extra > 0)
        out << "ebből " << g.extra
            << " bemenetet azért generált a kértek után, hogy minden eredményfajta (például az "
               "a) részfeladatnál: nincs ilyen elem, az első, az utolsó, egy közbülső) "
               "előforduljon a mintamegoldás válaszai között\n";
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
    for (const Doubt &d : g.doubts) {
        out << "FIGYELEM: lehet, hogy a mintamegoldás hibás " << withArticle(partName(d.part))
            << " részfeladatban: a futott " << d.ran << " megoldás közül " << d.agreeing
            << " ugyanazt írja rá, és mást, mint a mintamegoldás, ezeken a bemeneteken:";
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
    const GradeOptions &o = g.options;
    std::vector<std::vector<std::string>> rows;
    // Hungarian, as the report is; a comparison rule's column by the word
    // --compare takes it by.
    std::vector<std::string> head = {"beadás", "ítélet", "minták", "generált"};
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
        const bool ce = nothingRan(s.verdict);
        std::vector<std::string> row = {shown(s.name), word(s.verdict),
                                        ce ? "-" : ratio(s.samplesPassed, g.samples),
                                        ce ? "-" : ratio(s.randomPassed, g.random)};
        if (g.roster.moodle)
            row.insert(row.begin() + 1, shown(s.student.id));
        for (std::size_t k = 0; k < task::partCount; ++k)
            row.push_back(ce ? "-" : ratio(s.partsPassed[k], s.ran));
        for (std::size_t r = 0; r < ruleCount; ++r)
            row.emplace_back(s.passes[r] ? "igen" : "nem");
        if (!o.points.empty())
            row.push_back(seconds(s.score));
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
    const std::string classmates =
        s.otherVariant.empty() ? "" : "  FIGYELEM: " + shown(classmatesVariant(s)) + "\n";
    if (nothingRan(s.verdict)) {
        out << "\n";
        std::istringstream log(s.compileLog);
        for (std::string line; std::getline(log, line);)
            out << "  " << shown(line) << "\n";
        return false;
    }
    if (s.firstFailed >= 0) {
        const Input &in = inputOf(g, s, static_cast<std::size_t>(s.firstFailed));
        const Judged &j = s.results[static_cast<std::size_t>(s.firstFailed)].judged;
        out << ", először " << shown(inputName(in)) << "\n" << classmates;
        const std::string replay = replayCommand(g, s);
        if (!replay.empty())
            out << "  újrafuttatás: " << shown(replay) << "\n";
        if (!in.sample)
            writeInput(out, s.firstInput);
        for (const std::string &line : whyNotAc(j, o.limits, ownlyChecked(o.checkers)))
            out << "  " << line << "\n";
        shownDifference = showsDifference(j);
    } else {
        out << "\n" << classmates;
    }
    if (!s.dialogue && !nothingRan(s.verdict))
        out << "  a párbeszéde eltér a mintamegoldásétól (a kérdések vagy a címkék): "
            << shown(dialogueLines(s.dialogueChange)) << "\n";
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
        if (!m.said.empty())
            for (const std::string &line : checkerSaid(m.said))
                out << "  " << line << "\n";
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

std::string similarSaid(const Similarity &sim, const SimilarPair &p)
{
    const HandIn &a = sim.handIns[p.a], &b = sim.handIns[p.b];
    const auto alone = static_cast<std::size_t>(std::count_if(
        p.shared.begin(), p.shared.end(), [](const Passage &x) { return x.others == 0; }));
    std::string t = shown(a.name) + " és " + shown(b.name) + ": " + hundredths(p.score, ',') +
                    "; " + std::to_string(p.shared.size()) + " közös rész, ebből " +
                    std::to_string(alone) + " az osztályban senki másnál nincs meg";
    if (!a.variant.empty() && !b.variant.empty() && a.variant != b.variant)
        t += "; más-más változat: " + shown(a.variant) + " és " + shown(b.variant);
    return t;
}

std::string similarityHead(const Similarity &sim)
{
    std::string t = "hasonló beadások (--similarity): " + std::to_string(sim.handIns.size()) +
                    " beadás " + std::to_string(sim.pairs) + " párja közül ";
    t += sim.listed.empty() ? std::string("egy sincs")
                            : std::to_string(sim.listed.size()) + " pár van";
    return t + " a küszöb (" + hundredths(sim.threshold, ',') + ") fölött";
}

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
    if (st.all.count > 1) {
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
                if (!g.options.points.empty() && s.count > 0)
                    out << ", átlag " << hundredths(s.mean, ',');
            }
            out << "\n";
        }
    }
    bool anyDifference = false;
    for (const Graded &s : g.graded)
        if (!(s.verdict == Verdict::AC && s.warnings == 0 && s.dialogue && !s.errorsCut &&
              s.findings.empty()))
            anyDifference = writeSubmissionDetails(out, g, s) || anyDifference;
    if (anyDifference)
        out << "\n(" << blankLegend() << ")\n";
    if (g.options.late.asked()) {
        out << "\n" << policySaid(g.options.late) << "\n";
        for (const Graded &s : g.graded) {
            const std::string said = latenessSaid(s.late, SaidTo::Teacher);
            if (!said.empty())
                out << "  " << shown(s.name) << ": " << said << "\n";
        }
    }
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
    if (g.previous.empty())
        return;
    out << "\na korábbi pontozáshoz (" << shown(g.previous) << ") képest "
        << (g.changes.empty()
                ? std::string("senkinek sem változott az eredménye")
                : std::to_string(g.changes.size()) + " tanulónak változott az eredménye")
        << "\n";
    // Kept for the changes file in its dialect; here with the report's decimal comma.
    const auto state = [](const std::string &s) { return shown(replaced(s, ".", ",")); };
    for (const Change &c : g.changes)
        out << "  " << shown(c.name) << ": "
            << (c.before.empty() ? "(nem volt benne)" : state(c.before)) << " → "
            << (c.now.empty() ? "(most nincs benne)" : state(c.now))
            << (c.parts.empty() ? "" : ", részfeladat: " + c.parts) << "\n";
    for (const Graded &s : g.graded)
        if (s.wouldBe >= 0)
            out << "  " << shown(s.name) << ": a korábbi pontszáma maradt, "
                << hundredths(s.score, ',') << " pont (--never-lower); ez a pontozás szerint "
                << hundredths(s.wouldBe, ',') << " pont lett volna\n";
}

} // namespace check
