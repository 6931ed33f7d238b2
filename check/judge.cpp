#include "judge.h"

#include <fstream>

namespace check {

std::unique_ptr<Box> boxFor(const Program &program, const fs::path &folder, int processes,
                            std::uint64_t givenBytes)
{
    emptyFolder(folder / "work");
    return std::make_unique<Box>((folder / "work").string(), program.visible, processes,
                                 givenBytes);
}

namespace {

// A file a run left, as a box reads it back: its first keptBytes, and
// nothing of a link or anything but a file.
std::string leftIn(const fs::path &file)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec)))
        return "";
    std::ifstream f(file, std::ios::binary);
    std::string text(keptBytes, '\0');
    f.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(f.gcount()));
    return text;
}

} // namespace

void Unwritten::writeOnce()
{
    const FlagHold hold(busy);
    if (!written)
        write();
    written = true;
}

Outcome runOnce(const Program &program, const fs::path &input, const fs::path &folder,
                const Limits &limits, Box *box, std::string *errors,
                const std::vector<std::string> &keep,
                const std::vector<std::pair<std::string, std::string>> &given)
{
    if (program.unwritten)
        program.unwritten->writeOnce();
    const fs::path work = folder / "work";
    std::error_code ec;
    Run r;
    r.command = {program.command};
    r.command.insert(r.command.end(), program.arguments.begin(), program.arguments.end());
    r.input = fs::absolute(input, ec).string();
    r.output = (folder / "output.txt").string();
    r.readBack = true;
    r.folder = work.string();
    r.limits = limits;
    r.sandboxed = program.sandboxed;
    r.visible = program.visible;
    r.keep = keep;
    r.given = given;
    if (errors != nullptr)
        r.errors = (folder / "errors.txt").string();
    const bool boxed = box != nullptr && box->takes(r);
    if (!boxed) {
        emptyFolder(work);
        for (const auto &[name, bytes] : given)
            writeFile(work / name, bytes);
    }
    Outcome o = box != nullptr ? box->run(r) : run(r);
    if (!boxed)
        for (const std::string &name : keep)
            o.kept.push_back(leftIn(work / name));
    // The grader's fault, not the program's: no verdict can come of it.
    if (o.graderFault)
        throw Failure(describe(o));
    if (errors != nullptr) {
        std::ifstream f(r.errors, std::ios::binary);
        errors->assign(errorsKept + 1, '\0');
        f.read(&(*errors)[0], static_cast<std::streamsize>(errors->size()));
        errors->resize(static_cast<std::size_t>(f.gcount()));
    }
    return o;
}

bool sameDialogue(const std::string &expected, const std::string &actual)
{
    const std::string e = unixLineEnds(expected), a = unixLineEnds(actual);
    if (e == a)
        return true;
    // Line by line of the actual: each is the expected continued, or the
    // expected continued for a while and then a line of its own to its end.
    // at[i]: the expected's first i bytes can be done by here.
    const std::size_t n = e.size();
    std::vector<char> at(n + 1, 0), next(n + 1, 0);
    at[0] = 1;
    for (std::size_t start = 0; start < a.size();) {
        if (at[n] != 0)
            return true; // whatever follows the dialogue is the task's own
        const std::size_t end = a.find('\n', start);
        const bool broken = end != std::string::npos;
        const std::size_t length = (broken ? end + 1 : a.size()) - start;
        std::fill(next.begin(), next.end(), 0);
        for (std::size_t i = 0; i <= n; ++i) {
            if (at[i] == 0)
                continue;
            std::size_t same = 0;
            while (same < length && i + same < n && a[start + same] == e[i + same])
                ++same;
            if (same == length || i + same == n) {
                next[i + same] = 1;
            }
            if (broken) // a line of its own from any point of the common part
                for (std::size_t l = 0; l <= same && l < length; ++l)
                    next[i + l] = 1;
        }
        at.swap(next);
        start += length;
    }
    return at[n] != 0;
}

bool ranOutOfMemory(const Judged &j, const std::string &errors)
{
    return j.verdict == Verdict::RE && errors.find("std::bad_alloc") != std::string::npos;
}

bool startsWithBom(const std::string &text)
{
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0;
}

Judged judge(Outcome run, const std::string &expected, std::size_t acRule)
{
    Judged j;
    j.outcome = std::move(run);
    const Outcome &ran = j.outcome;
    j.passes.assign(ruleCount, false);
    j.parts.assign(task::partCount, false);
    const std::string &out = ran.output;
    if (ran.kind == Outcome::TimedOut || ran.kind != Outcome::Exited || ran.code != 0) {
        j.verdict = ran.kind == Outcome::TimedOut ? Verdict::TLE : Verdict::RE;
        if (ran.kind == Outcome::NotStarted)
            return j; // answered nothing, not even an empty last line
        // A part it printed, whole, before it stopped is answered: a crash in
        // c costs c and d, not a and b. A line is whole with its line end;
        // the last part has none, and counts where it equals the reference's.
        const task::Split e = task::split(expected), a = task::split(out);
        for (std::size_t k = 0; k < task::partCount; ++k) {
            const bool last = k + 1 == task::partCount;
            const bool whole =
                last ? a.endsWithLastLine() : !a.lines[k].empty() && a.lines[k].back() == '\n';
            j.parts[k] = whole && rules[acRule].same(e.part(k), a.part(k));
        }
        return j;
    }
    for (std::size_t r = 0; r < ruleCount; ++r)
        j.passes[r] = rules[r].same(expected, out);
    j.verdict = j.passes[acRule]                        ? Verdict::AC
                : j.passes[ruleIndex(presentationRule)] ? Verdict::PE
                                                        : Verdict::WA;
    // Each part on its own line; what follows the last part belongs to it.
    const task::Split e = task::split(expected), a = task::split(out);
    for (std::size_t k = 0; k < task::partCount; ++k)
        j.parts[k] = rules[acRule].same(e.part(k), a.part(k));
    j.bom = startsWithBom(out);
    if (j.verdict != Verdict::AC)
        j.difference = firstDifference(expected, out);
    return j;
}

} // namespace check
