// feladat-check: runs a program on inputs and compares what it writes to
// standard output with the expected output, as a grader does.
//
// Checking one program against samples (exit status 0 when every sample is
// AC, 1 when one is not):
//     feladat-check [--samples DIR] [--time-limit SEC] [--memory-limit MB] PROGRAM
// Grading submissions against a reference solution (exit status 0 when the
// grading ran, whatever the verdicts):
//     feladat-check --reference REF [options] [--] SUBMISSION...
//     feladat-check --reference REF --write-expected DIR
// Exit status 2: a usage error, or the check itself cannot run; 3: a bug of
// the checker's own.

#include "cache.h"
#include "config.h"
#include "files.h"
#include "grade.h"
#include "handouts.h"
#include "judge.h"
#include "kept_row.h"
#include "must_fail.h"
#include "options.h"
#include "platform.h"
#include "progress.h"
#include "report.h"
#include "term.h"
#include "text.h"
#include "verdict.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

#ifndef FELADAT_VERSION // built without CMake, which knows it
#define FELADAT_VERSION "(CMake nélkül fordítva)"
#endif
const char *const version = FELADAT_VERSION;

// A number from the environment (VPL's grade range), or the fallback.
double environmentNumber(const char *name, double fallback)
{
    const char *text = std::getenv(name);
    char *end = nullptr;
    const double v = text != nullptr ? std::strtod(text, &end) : 0;
    return text != nullptr && *text != '\0' && *end == '\0' ? v : fallback;
}

// The reference's bytes, or none where it cannot be read: grading says why.
std::string referenceBytes(const std::string &reference)
{
    try {
        return check::readFile(reference);
    } catch (const check::Failure &) {
        return "";
    }
}

// Not given: one of the reference's own, so that grading again (after a
// late submission, or after a stop) gives everyone the same inputs.
void ownSeed(check::Parsed &p)
{
    if (!p.seedGiven)
        p.grade.seed = check::hashOf(referenceBytes(p.grade.reference)) % (std::uint64_t{1} << 32);
}

std::filesystem::path filledWorksheet(const std::string &from)
{
    std::filesystem::path to = from;
    return to.replace_extension(".pontozva.csv");
}

// Every file and folder the grading will write, tried before it grades: a
// class graded for nothing is the teacher's half hour. The worksheet is read
// and understood now too.
void tryOutputs(const check::Parsed &p)
{
    std::vector<std::filesystem::path> files;
    for (const std::string *f : {&p.csv, &p.json, &p.junit, &p.html, &p.changes})
        if (!f->empty())
            files.emplace_back(*f);
    if (!p.worksheet.empty()) {
        check::Grading none;
        none.taskName = p.variants.taskName;
        check::fillWorksheet(check::readFile(p.worksheet), none);
        files.push_back(filledWorksheet(p.worksheet));
    }
    if (!p.feedback.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(p.feedback, ec);
        if (ec)
            throw check::Failure("nem hozható létre a visszajelzések mappája: " + p.feedback +
                                 ": " + ec.message());
        files.push_back(std::filesystem::path(p.feedback) / "visszajelzes.txt");
    }
    for (const std::filesystem::path &f : files) {
        const std::string why = check::whyNotWritable(f);
        if (!why.empty())
            throw check::Failure("nem írható: " + f.string() + ": " + why +
                                 " (még semmit sem pontoztam)");
    }
}

// The worksheet filled in beside it, and who was not matched.
void writeWorksheet(const std::string &from, const check::Grading &g)
{
    const check::Worksheet w = check::fillWorksheet(check::readFile(from), g);
    const std::filesystem::path to = filledWorksheet(from);
    check::writeWhole(to, w.text);
    std::cout << "\nértékelőlap: " << check::shown(to.string()) << " (" << w.filled
              << " tanuló pontszámával"
              << (w.feedbackColumn ? " és megjegyzésével" : "; megjegyzés-oszlop nincs benne")
              << ")\n";
    for (const std::string &n : w.notInClass)
        std::cout << "  az értékelőlapon van, a beadások között nincs: " << check::shown(n) << "\n";
    for (const std::string &n : w.notInWorksheet)
        std::cout << "  beadott, de az értékelőlapon nincs: " << check::shown(n) << "\n";
    for (const std::string &n : w.leftAsItWas)
        std::cout << "  nincs mit pontozni, a pontszámát nem írtam be: " << check::shown(n) << "\n";
    for (const std::string &n : w.handTyped)
        std::cout << "  FIGYELEM: kézzel írt pontszámot írtam felül: " << check::shown(n)
                  << " (ha a sajátodat tartanád meg, add meg a --override fájlban)\n";
}

// Each mode after the parse. `vplComment`: why VPL's jail is the sandbox
// (grading under --vpl where bubblewrap cannot work inside it).
struct Request {
    check::Parsed &p;
    std::string vplComment;
};

int sayVariant(Request &r)
{
    check::Submission s;
    s.name = r.p.variantOf;
    std::cout << check::variantOf(r.p.variants, s) << "\n";
    return 0;
}

int writeHandouts(Request &r)
{
    check::Parsed &p = r.p;
    const check::GradeOptions &o = p.grade;
    ownSeed(p);
    const check::Handouts h =
        check::makeHandouts(o, p.variants, check::readFile(p.taskText),
                            p.worksheet.empty() ? std::string() : check::readFile(p.worksheet));
    const std::vector<check::HandoutFile> files = check::handoutFiles(h);
    check::writeHandouts(files, p.handouts);
    for (const std::string &w : h.warnings)
        std::cerr << "feladat-check: figyelem: " << w << "\n";
    std::cout << "írva: " << check::shown(p.handouts) << " (" << h.variants.size() << " változat";
    if (!h.students.empty())
        std::cout << ", " << h.students.size() << " tanuló kiosztása";
    std::cout << ")\n";
    return 0;
}

int addUpTerm(Request &r)
{
    const check::Parsed &p = r.p;
    const check::GradeOptions &o = p.grade;
    const check::Term t = check::readTerm(o.submissions);
    if (!p.csv.empty())
        check::writeWhole(p.csv, check::termCsv(t, *p.dialect));
    if (!p.html.empty())
        check::writeWhole(p.html, check::termHtml(t));
    std::cout << "a félév pontjai: " << t.rows.size() << " tanuló, " << t.tasks.size()
              << " feladat\n";
    for (const std::string &f : {p.csv, p.html})
        if (!f.empty())
            std::cout << "írva: " << check::shown(f) << "\n";
    return 0;
}

int checkSamples(Request &r)
{
    const check::Parsed &p = r.p;
    const check::GradeOptions &o = p.grade;
    check::SamplesCheck c =
        check::checkSamples(o.submissions[0], o.samples, o.limits, o.acRule, p.part);
    if (!p.source.empty())
        check::lookAtSamples(c, p.source, o.cxx, o.limits, o.acRule);
    check::writeSamplesText(std::cout, c, o.limits, o.submissions[0]);
    return c.allRight() && c.findings.empty() ? 0 : 1;
}

int writeExpected(Request &r)
{
    const check::Parsed &p = r.p;
    const check::GradeOptions &o = p.grade;
    std::vector<std::string> kept;
    const std::vector<std::string> written = check::writeExpected(o, p.writeExpected, kept);
    for (const std::string &f : written)
        std::cout << "írva: " << check::shown(f) << "\n";
    for (const std::string &f : kept)
        std::cout << "megvan, nem írtam felül: " << check::shown(f) << "\n";
    if (!written.empty())
        std::cout << "Olvasd el mindegyiket egyszer: a mintamegoldás kimenete, és ha a "
                     "mintamegoldás hibás, ezek is azok.\n";
    return 0;
}

// A grading's files: the option that names each, and its writer.
struct Written {
    std::string check::Parsed::*file;
    std::function<std::string(const check::Grading &, const check::Parsed &)> text;
};

const Written written[] = {
    {&check::Parsed::csv, [](const check::Grading &g,
                             const check::Parsed &p) { return check::gradingCsv(g, *p.dialect); }},
    {&check::Parsed::changes,
     [](const check::Grading &g, const check::Parsed &p) {
         return check::changesCsv(g, *p.dialect);
     }},
    {&check::Parsed::json,
     [](const check::Grading &g, const check::Parsed &) { return check::gradingJson(g); }},
    {&check::Parsed::junit,
     [](const check::Grading &g, const check::Parsed &) { return check::gradingJunit(g); }},
};

int gradeClass(Request &r)
{
    check::Parsed &p = r.p;
    check::GradeOptions &o = p.grade;
    const std::string &vplComment = r.vplComment;
    ownSeed(p);
    tryOutputs(p);
    std::optional<check::Previous> previous;
    if (!p.previous.empty()) {
        previous = check::readPrevious(p.previous);
        check::sameTask(*previous, o);
        if (!o.only.empty())
            o.carried = std::make_shared<const std::map<std::string, check::Carried>>(
                check::keptRows(p.previous));
    }
    // The teacher's own grades, read before any run, applied after every rule.
    std::map<std::string, check::Override> overrides;
    if (!p.overrides.empty())
        overrides = check::readOverrides(p.overrides);
    // When each handed in, as the platform says, read before any run.
    std::map<std::string, std::string> handedIn;
    if (o.late.asked() && !p.worksheet.empty())
        handedIn = check::worksheetSubmissionTimes(check::readFile(p.worksheet));
    std::vector<check::KnownMistake> mistakes;
    if (p.variants.rows.empty() && !o.mustFail.empty())
        mistakes = check::checkMustFail(o, {});
    check::Progress progress;
    o.progress = [&progress](std::size_t done, std::size_t total) { progress.graded(done, total); };
    // VPL's own assignment of its variations decides there; "-" is VPL's
    // word for none, and then the student's variant is drawn from their
    // Moodle user, never from the file's name.
    if (p.vpl) {
        const char *variation = std::getenv("VPL_VARIATION");
        const std::string given = variation != nullptr ? check::trimmed(variation) : "";
        if (given != "-")
            p.variants.vplVariation = given;
        if (const char *user = std::getenv("MOODLE_USER_ID"))
            p.variants.vplIdentity = check::trimmed(user);
    }
    check::Grading g =
        p.variants.rows.empty() ? check::grade(o) : check::gradeByVariant(o, p.variants);
    progress.stop();
    g.trimmed = check::trimCache();
    if (o.carried)
        g.carriedFrom = p.previous;
    // A name mistyped would otherwise grade nobody, and carry the rest over.
    for (const std::string &id : o.only)
        if (std::none_of(g.graded.begin(), g.graded.end(), [&](const check::Graded &s) {
                return check::identityOf(s.student) == id;
            }))
            throw check::Failure("--only: nincs ilyen beadás: " + check::shown(id) +
                                 "; semmit sem írtam ki");
    // Canvas's download names a student by a short form of the name; its
    // gradebook has it whole.
    if (!p.worksheet.empty()) {
        const std::map<std::string, std::string> names =
            check::gradebookNames(check::readFile(p.worksheet));
        for (check::Graded &s : g.graded)
            if (const auto n = names.find(s.student.id); !s.student.id.empty() && n != names.end())
                s.name = n->second;
        if (!names.empty())
            std::stable_sort(
                g.graded.begin(), g.graded.end(),
                [](const check::Graded &a, const check::Graded &b) { return a.name < b.name; });
    }
    if (o.similarity)
        g.similarity = check::similarityOf(g);
    if (p.variants.rows.empty()) {
        g.taskName = p.variants.taskName;
        check::giveHints(g, mistakes);
    }
    for (const std::string &w : check::chargeLateness(g, handedIn))
        std::cerr << "feladat-check: figyelem: " << w << "\n";
    // The changes are of the scores published, the teacher's own among them.
    if (!p.overrides.empty())
        check::applyOverrides(g, overrides, p.overrides);
    if (previous)
        check::compareWithPrevious(g, *previous, p.neverLower, p.dialect->decimal);
    if (p.vpl)
        std::cout << check::gradingVpl(g, environmentNumber("VPL_GRADEMIN", 0),
                                       environmentNumber("VPL_GRADEMAX", 10), vplComment);
    else
        check::writeGradingText(std::cout, g);
    for (const Written &w : written)
        if (!(p.*w.file).empty())
            check::writeWhole(p.*w.file, w.text(g, p));
    if (!p.worksheet.empty())
        writeWorksheet(p.worksheet, g);
    if (!p.html.empty())
        check::writeWhole(p.html, check::gradingHtml(g));
    if (!p.feedback.empty())
        for (const check::FeedbackFile &f : check::feedbackFiles(g)) {
            const std::filesystem::path path = std::filesystem::path(p.feedback) / f.path;
            std::filesystem::create_directories(path.parent_path());
            check::writeWhole(path, f.content);
        }
    // Every file is written for the class; the teacher's checker must be
    // mended before these grades stand.
    std::string undecided;
    for (const check::Graded &s : g.graded)
        if (s.verdict == check::Verdict::JE)
            undecided += "\n  " + check::shown(s.name) + ": " + s.checkerFailed.who +
                         " nem döntött " +
                         check::inputName(g.inputs[static_cast<std::size_t>(s.checkerFailedOn)]) +
                         ": " + check::shown(s.checkerFailed.reason);
    if (const std::size_t unknown = check::unknownTimesCharged(g); unknown > 0) {
        std::cerr << "feladat-check: " << unknown
                  << " beadás ideje nem ismert, a legnagyobb késési levonással pontoztam őket; "
                     "add meg a --submitted fájlban (azonosito,beadva), és pontozd újra\n";
        if (undecided.empty())
            return check::misuseStatus;
    }
    if (!undecided.empty()) {
        std::cerr << "feladat-check: az ellenőrző nem tudott dönteni ezeknél a beadásoknál "
                     "(JE); javítsd ki, és pontozd újra:"
                  << undecided << "\n";
        return check::exitStatus(check::Verdict::JE);
    }
    if (!p.verdictStatus)
        return 0;
    check::Verdict worst = check::Verdict::AC;
    for (const check::Graded &s : g.graded)
        worst = std::max(worst, s.verdict);
    return check::exitStatus(worst);
}

// The modes: what each refuses to do where the sandbox cannot start (null:
// it runs nothing there), and what runs it.
struct ModeRow {
    check::Mode mode;
    const char *withoutSandbox;
    int (*runs)(Request &);
};

const ModeRow modeRows[] = {
    {check::VariantOf, nullptr, sayVariant},
    {check::WriteHandouts, "nem futtatom a mintamegoldást", writeHandouts},
    {check::TermGradebook, nullptr, addUpTerm},
    {check::CheckSamples, nullptr, checkSamples},
    {check::WriteExpected, nullptr, writeExpected},
    {check::Grade, "nem pontozok", gradeClass},
};

int run(const std::vector<std::string> &args)
{
#ifdef FELADAT_FAULT_HOOK // the tests' build: a fault where none can be made from outside
    if (std::getenv("FELADAT_FAULT") != nullptr)
        check::forEach(4, 4, [](std::size_t i) {
            if (i == 2)
                throw std::out_of_range("vector::_M_range_check: __n (which is 7) >= "
                                        "this->size() (which is 7)");
        });
#endif
    const std::vector<std::string> words = check::withConfig(args);
    const check::Mode mode = check::modeOf(words);
    check::Parsed p = check::parse(mode, words);
    if (!p.writeConfig.empty() && !p.help) {
        check::writeWhole(p.writeConfig, check::configText(words, p.writeConfig));
        std::cerr << "feladat-check: a kapcsolók írva: " << check::shown(p.writeConfig) << "\n";
    }
    if (p.help) {
        std::cout << check::usage();
        return 0;
    }
    if (p.version) {
        std::cout << "feladat-check " << version << "\n";
        return 0;
    }
    Request r{p, ""};
    check::GradeOptions &o = p.grade;
    // VPL's jail is the sandbox there: where bubblewrap cannot work inside
    // it, grading goes on without, and the student's report says so.
    if (p.vpl && o.submissions.size() != 1)
        throw check::Misuse("--vpl: egy megoldást adj meg");
    if (p.vpl && o.sandboxed && !check::sandboxProblem().empty()) {
        r.vplComment = "homokozó nélkül, a VPL saját börtönében fut: " + check::sandboxProblem();
        o.sandboxed = false;
    }
    // A run outside the sandbox could write into the cache, and so reach later gradings.
    o.cache = o.cache && o.sandboxed;
    const ModeRow *row = std::find_if(std::begin(modeRows), std::end(modeRows),
                                      [&](const ModeRow &m) { return m.mode == mode; });
    if (row == std::end(modeRows))
        throw check::InternalFault("a mód nincs a módok táblájában");
    if (row->withoutSandbox != nullptr && o.sandboxed && !check::sandboxProblem().empty())
        throw check::Failure(std::string("homokozó nélkül ") + row->withoutSandbox + ": " +
                             check::sandboxProblem() +
                             ". Ha szándékosan futtatnád nélküle (például egy erre szánt "
                             "virtuális gépen), add meg a --no-sandbox kapcsolót.");
    check::boundCache(static_cast<std::uintmax_t>(p.cacheMegabytes) << 20);
    const int status = row->runs(r);
    // Once all is done: what this run read or kept stays, whatever its size.
    check::trimCache();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    const int inside = check::runInsideSandbox(argc, argv);
    if (inside >= 0)
        return inside;
    check::closeInherited();
    check::Session session;
    try {
        const int status = run(check::arguments(argc, argv));
        // The report, or VPL's grade line, is what the run was for: a full
        // disk or a closed pipe must not pass for a grading done.
        if (!std::cout.flush())
            throw check::Failure("nem tudtam a szabványos kimenetre írni: megtelt a lemez, vagy "
                                 "lezárták, ahová írtam");
        return status;
    } catch (const check::Misuse &e) {
        std::cerr << "feladat-check: " << check::shownLines(e.what()) << "\n" << check::usage();
    } catch (const std::logic_error &e) {
        std::cerr << "feladat-check: belső hiba (feladat-check " << version
                  << "): " << check::shownLines(e.what())
                  << ". Kérlek, jelentsd ezt a hibát, a parancssorral együtt.\n";
        return check::internalStatus;
    } catch (const std::exception &e) {
        std::cerr << "feladat-check: " << check::shownLines(e.what()) << "\n";
    }
    return check::misuseStatus;
}
