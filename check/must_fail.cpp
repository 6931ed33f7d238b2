/*
 * Gathers the known-wrong sources of a folder, grades them like submissions and keeps what they
 * got wrong, so that students' mistakes can be matched against them. checkMustFail() takes the
 * files from mustFailIn(), grades them under a changed copy of the options and has wrongOf() make
 * a table of a result that has a sentence. giveHints() builds the same table for a student and
 * compares the two, so both must come from the same inputs in the same order.
 */
#include "must_fail.h"

#include "files.h"
#include "grade.h"
#include "platform.h"
#include "text.h"
#include "words.h"

#include <algorithm>

namespace check {

std::vector<std::string> mustFailIn(const std::string &folder, const std::string &variant,
                                    const std::vector<std::string> &variants)
{
    std::vector<std::string> files;
    std::error_code ec;
    // With `ec` passed, a folder that cannot be opened yields no entries instead of an exception,
    // and the test after the loop turns it into Failure.
    for (const fs::directory_entry &e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec) ||
            (!isSource(e.path().string()) && !isProgram(e.path().string())))
            continue;
        // The stem loses only the last extension, so for "loop.v2.cpp" it is "loop.v2" and `own`
        // is ".v2". The file is held back from other variants only where "v2" is in `variants`;
        // "loop.old.cpp" with no such variant is tried in each.
        const std::string own = fs::path(e.path().stem()).extension().string();
        const bool onlyOne = own.size() > 1 && std::find(variants.begin(), variants.end(),
                                                         own.substr(1)) != variants.end();
        if (!onlyOne || own.substr(1) == variant)
            files.push_back(e.path().string());
    }
    if (ec)
        throw Failure("--must-fail: nem olvasható mappa: " + folder);
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

// Per part, each input's wrong line; "" where right, and a mark that no
// line equals where the input did not run.
std::vector<std::vector<std::string>> wrongOf(const Graded &s)
{
    std::vector<std::vector<std::string>> wrong(task::partCount);
    for (std::size_t k = 0; k < task::partCount; ++k)
        for (const InputResult &r : s.results) {
            const bool right = r.ran && r.judged.parts.size() > k && r.judged.parts[k];
            // The length 8 keeps the leading NUL, at which a plain literal would end and read as
            // "", the value for right. The "\x01" keeps an empty wrong line apart from a right
            // one.
            wrong[k].push_back(!r.ran  ? std::string("\0not run", 8)
                               : right ? ""
                                       : "\x01" + (r.wrongLines.size() > k ? r.wrongLines[k] : ""));
        }
    return wrong;
}

// The sentence beside a known-wrong source, where there is one.
std::string sentenceOf(const std::string &source)
{
    std::error_code ec;
    const fs::path beside = fs::path(source).replace_extension(".txt");
    if (!fs::is_regular_file(beside, ec))
        return "";
    return trimmed(readFile(beside));
}

} // namespace

std::vector<KnownMistake> checkMustFail(const GradeOptions &o,
                                        const std::vector<std::string> &variants)
{
    GradeOptions w = o;
    w.submissions = mustFailIn(o.mustFail, o.variant, variants);
    std::vector<KnownMistake> mistakes;
    if (w.submissions.empty())
        return mistakes;
    w.takes = nullptr;
    w.teachersOwn = true;
    w.progress = nullptr;
    w.secondLook = false;
    w.late = LatePolicy();
    // One shard of one: the whole folder is tried even where the students are split among
    // machines.
    w.shard = w.shards = 1;
    w.merged.clear();
    w.mustFail.clear();
    for (const Graded &s : grade(w).graded) {
        // One that never ran proves nothing of the inputs.
        if (nothingRan(s.verdict))
            throw Failure("--must-fail: " + fs::path(s.student.source).filename().string() +
                          (s.verdict == Verdict::CE ? " nem fordul le" : " nem futtatható") +
                          ", így semmit sem mond a bemenetekről: javítsd ki, vagy vedd ki a "
                          "mappából");
        const std::string sentence = sentenceOf(s.student.source);
        if (!sentence.empty() && s.verdict != Verdict::AC)
            mistakes.push_back({sentence, wrongOf(s)});
        if (s.verdict == Verdict::AC)
            throw Failure(
                "--must-fail: " + fs::path(s.student.source).filename().string() +
                " hibás megoldásnak kellene lennie, mégis " +
                (o.variant.empty() ? std::string("") : withArticle(o.variant) + " változatban ") +
                "minden bemeneten helyes: a bemenetek túl gyengék" +
                (o.variant.empty() ? std::string(" (adj hozzá mintát, vagy több "
                                                 "véletlen bemenetet: --random)")
                                   : std::string(", vagy a változat túl könnyű")));
    }
    return mistakes;
}

void giveHints(Grading &g, const std::vector<KnownMistake> &mistakes)
{
    for (Graded &s : g.graded) {
        if (nothingRan(s.verdict) || mistakes.empty())
            continue;
        const std::vector<std::vector<std::string>> own = wrongOf(s);
        for (std::size_t k = 0; k < task::partCount; ++k)
            for (const KnownMistake &m : mistakes) {
                const std::vector<std::string> &theirs = m.wrong[k];
                // At least one wrong line is required, since two lists that are all right, or hold
                // nothing but not-run marks, would also be equal. If the mistake is wrong on
                // inputs 2 and 5 alone, a student must be wrong on just those, with the same
                // lines.
                const bool wrongSomewhere =
                    std::any_of(theirs.begin(), theirs.end(),
                                [](const std::string &l) { return !l.empty() && l[0] == '\x01'; });
                if (wrongSomewhere && theirs == own[k])
                    s.hints.emplace_back(task::parts[k], m.sentence);
            }
    }
}

} // namespace check
