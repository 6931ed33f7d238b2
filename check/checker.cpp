#include "checker.h"

#include "words.h"

#include <algorithm>

namespace check {

const ProtocolInfo protocols[] = {
    {Protocol::Testlib, "testlib", "FÁJL BEMENET KIMENET VÁLASZ; 0 jó, 1 rossz, 2 formai hiba", 3},
    {Protocol::TestlibEjudge, "testlib-ejudge",
     "ugyanígy, a testlib EJUDGE módjában: 0 jó, 5 rossz, 4 formai hiba", 6},
    {Protocol::Icpc, "icpc", "FÁJL BEMENET VÁLASZ MAPPA < KIMENET; 42 jó, 43 rossz", -1},
};
const std::size_t protocolCount = sizeof protocols / sizeof protocols[0];

// clang-format off
const CheckerExit checkerExits[] = {
    {Protocol::Testlib, 0,  Verdict::AC, false},
    {Protocol::Testlib, 1,  Verdict::WA, false},
    {Protocol::Testlib, 2,  Verdict::PE, false},
    // testlib's "extra output" and "unexpected end of file", where a
    // checker is built to tell them apart: the output's form.
    {Protocol::Testlib, 4,  Verdict::PE, false},
    {Protocol::Testlib, 8,  Verdict::PE, false},
    // quitp(): "points 0.5 …" on standard error.
    {Protocol::Testlib, 7,  Verdict::WA, true},
    {Protocol::TestlibEjudge, 0, Verdict::AC, false},
    {Protocol::TestlibEjudge, 5, Verdict::WA, false},
    {Protocol::TestlibEjudge, 4, Verdict::PE, false},
    {Protocol::TestlibEjudge, 8, Verdict::PE, false},
    {Protocol::TestlibEjudge, 7, Verdict::WA, true},
    {Protocol::Icpc,    42, Verdict::AC, false},
    {Protocol::Icpc,    43, Verdict::WA, false},
};
// clang-format on
const std::size_t checkerExitCount = sizeof checkerExits / sizeof checkerExits[0];

// The largest input a checker's box has room for beside the two outputs;
// a task's inputs are far smaller.
const std::uint64_t inputRoom = std::uint64_t{64} << 20;

struct Checking::One {
    Checker checker;
    fs::path folder; // its box's: work/ its own
    std::unique_ptr<Box> box;
};

Checking::Checking(const std::vector<Checker> &checkers, Protocol protocol, const fs::path &folder,
                   const Limits &limits)
    : calledAs(protocol), runLimits(limits)
{
    for (const Checker &c : checkers) {
        auto one = std::make_unique<One>();
        one->checker = c;
        one->folder =
            folder / (c.part == '\0' ? std::string("checker") : std::string("checker-") + c.part);
        // Room for the three files of a call: an input, and two outputs
        // each within outputCap.
        one->box =
            boxFor(one->checker.program, one->folder, limits.processes, inputRoom + 2 * outputCap);
        ones.push_back(std::move(one));
    }
}

Checking::~Checking() = default;

namespace {

// A message as the reports keep it: its first checkerMessageKept bytes,
// without the blank lines after it.
std::string kept(std::string message)
{
    if (message.size() > checkerMessageKept) {
        std::size_t cut = checkerMessageKept;
        while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 sequence
        message.replace(cut, std::string::npos, "…");
    }
    while (!message.empty() && isBlank(message.back()))
        message.pop_back();
    return message;
}

// testlib's quitp() message, "points 0.5 why": the share (0..1) and what
// follows it, kept as the message; false where it is none.
bool pointsOf(const std::string &errors, double &score, std::string &said)
{
    const std::string head = "points ";
    if (errors.compare(0, head.size(), head) != 0)
        return false;
    const char *from = errors.c_str() + head.size();
    char *end = nullptr;
    const double s = std::strtod(from, &end);
    if (end == from || !(s >= 0 && s <= 1) || (*end != '\0' && !isBlank(*end)))
        return false;
    score = s;
    std::size_t rest = static_cast<std::size_t>(end - errors.c_str());
    while (rest < errors.size() && isBlank(errors[rest]))
        ++rest;
    said = kept(errors.substr(rest));
    return true;
}

} // namespace

Verdict Checking::ask(One &one, const fs::path &input, const std::string &output,
                      const std::string &answer, std::string &said, double &score,
                      CheckerFailure &failed)
{
    score = -1;
    // In its working folder, where its box writes them into the room the
    // call has, not on the teacher's disk.
    const fs::path work = one.folder / "work";
    const std::vector<std::pair<std::string, std::string>> given = {
        {"input.txt", readFile(input)}, {"output.txt", output}, {"answer.txt", answer}};
    Program p = one.checker.program;
    fs::path in = nullDevice;
    if (calledAs != Protocol::Icpc) {
        p.arguments = {(work / "input.txt").string(), (work / "output.txt").string(),
                       (work / "answer.txt").string()};
    } else {
        // Some validators add "/judgemessage.txt" to it, others only the name.
        p.arguments = {(work / "input.txt").string(), (work / "answer.txt").string(),
                       work.string() + "/"};
        in = work / "output.txt";
    }
    p.arguments.insert(p.arguments.end(), one.checker.arguments.begin(),
                       one.checker.arguments.end());
    Limits l = runLimits;
    l.outputBytes = outputCap;
    std::string errors;
    // Where an ICPC validator says why: its verdict's, and its own failure's.
    static const std::vector<std::string> feedback = {"judgemessage.txt", "judgeerror.txt"};
    const Outcome o =
        runOnce(p, in, one.folder, l, one.box.get(), &errors,
                calledAs == Protocol::Icpc ? feedback : std::vector<std::string>(), given);
    const std::string judged = o.kept.empty() ? "" : o.kept[0];
    const std::string why = o.kept.size() < 2 ? "" : o.kept[1];
    said = kept(judged.empty() ? errors : judged);
    std::string unscored;
    if (o.kind == Outcome::Exited)
        for (const CheckerExit &e : checkerExits) {
            if (e.protocol != calledAs || e.status != o.code)
                continue;
            if (!e.scored)
                return e.verdict;
            if (pointsOf(errors, score, said))
                return score >= 1 ? Verdict::AC : e.verdict;
            unscored = " (testlib: quitp, de a pontszám nem olvasható, vagy nem 0 és 1 között van)";
        }
    failed.part = one.checker.part;
    failed.who = one.checker.part == '\0'
                     ? std::string("az ellenőrző")
                     : withArticle(partName(one.checker.part)) + " részfeladat ellenőrzője";
    const int fails =
        std::find_if(std::begin(protocols), std::end(protocols), [&](const ProtocolInfo &i) {
            return i.protocol == calledAs;
        })->fails;
    failed.reason =
        o.kind == Outcome::Exited
            ? "kilépési kód " + std::to_string(o.code) +
                  (o.code == fails ? " (testlib: _fail, az ellenőrző hibája)" : unscored)
            : describe(o);
    failed.message = why.empty() ? said : kept(why);
    failed.checker = one.checker.file;
    return Verdict::JE;
}

Judged Checking::judge(Outcome run, const std::string &expected, std::size_t acRule,
                       const fs::path &input, bool expectedAccepted)
{
    Judged j = check::judge(std::move(run), expected, acRule);
    const Outcome &ran = j.outcome;
    if (ones.empty() || ran.kind == Outcome::NotStarted)
        return j;
    j.said.assign(task::partCount, "");
    const bool finished = ran.kind == Outcome::Exited && ran.code == 0;
    if (expectedAccepted && finished && ran.output == expected)
        return j;
    const task::Split e = task::split(expected), a = task::split(ran.output);
    bool formOnly = true; // every part it failed, it failed in form alone
    for (const std::unique_ptr<One> &one : ones) {
        if (one->checker.part == '\0') {
            if (!finished)
                continue; // the parts it wrote whole were judged by the rule
            std::string said;
            double score = -1;
            const Verdict v = ask(*one, input, ran.output, expected, said, score, j.checkerFailed);
            if (v == Verdict::JE) {
                j.verdict = v;
                return j;
            }
            // Points for the whole output: every part counts that share.
            if (v != Verdict::AC && score >= 0) {
                j.parts.assign(task::partCount, false);
                j.credit.assign(task::partCount, score);
            }
            if (v == Verdict::AC) {
                j.parts.assign(task::partCount, true);
                j.verdict = Verdict::AC;
                j.difference = Difference();
                return j;
            }
            // Rejected, and no line to blame: then every part is wrong.
            if (std::all_of(j.parts.begin(), j.parts.end(), [](bool p) { return p; }))
                j.parts.assign(task::partCount, false);
            for (std::size_t k = 0; k < task::partCount; ++k)
                j.said[k] = j.parts[k] ? "" : said;
            j.verdict = v;
            return j;
        }
        const std::size_t k = static_cast<std::size_t>(
            std::find(std::begin(task::parts), std::end(task::parts), one->checker.part) -
            std::begin(task::parts));
        const bool last = k + 1 == task::partCount;
        const std::string &line = a.part(k);
        // A line missing, or cut short by the run's end, is wrong before any checker.
        const bool whole = !a.lines[k].empty() &&
                           (last ? finished || a.endsWithLastLine() : a.lines[k].back() == '\n');
        if (!whole) {
            j.parts[k] = false;
            if (!j.credit.empty())
                j.credit[k] = 0;
            formOnly = false;
            continue;
        }
        std::string said;
        double score = -1;
        const Verdict v = ask(*one, input, line, e.part(k), said, score, j.checkerFailed);
        if (v == Verdict::JE) {
            j.parts[k] = false;
            if (!j.credit.empty())
                j.credit[k] = 0;
            j.verdict = v;
            return j;
        }
        j.parts[k] = v == Verdict::AC;
        // Once a checker gives points, every part has its share, whichever
        // way judging ends: a whole 1 or 0 where it is right or wrong.
        if (!j.parts[k] && score >= 0 && j.credit.empty())
            for (const bool p : j.parts)
                j.credit.push_back(p ? 1 : 0);
        if (!j.credit.empty())
            j.credit[k] = j.parts[k] ? 1 : score >= 0 ? score : 0;
        if (!j.parts[k])
            j.said[k] = said;
        formOnly = formOnly && (j.parts[k] || v == Verdict::PE);
    }
    if (!finished)
        return j;
    // The parts no checker judged, by the rules as judge() compared them.
    std::string view; // the output with the lines judged right as the reference wrote them
    for (std::size_t k = 0; k < task::partCount; ++k) {
        const std::string &el = e.part(k), &al = a.part(k);
        const bool checked =
            std::any_of(ones.begin(), ones.end(), [k](const std::unique_ptr<One> &one) {
                return one->checker.part == task::parts[k];
            });
        if (!checked && !j.parts[k])
            formOnly = formOnly && rules[ruleIndex(presentationRule)].same(el, al);
        view += j.parts[k] ? el : al;
    }
    const bool right = std::all_of(j.parts.begin(), j.parts.end(), [](bool p) { return p; });
    j.verdict = right ? Verdict::AC : formOnly ? Verdict::PE : Verdict::WA;
    j.difference = right ? Difference() : firstDifference(expected, view);
    return j;
}

} // namespace check
