#include "must_fail.h"

#include "grade.h"
#include "platform.h"
#include "words.h"

#include <algorithm>

namespace check {

std::vector<std::string> mustFailIn(const std::string &folder, const std::string &variant,
                                    const std::vector<std::string> &variants)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec) ||
            (!isSource(e.path().string()) && !isProgram(e.path().string())))
            continue;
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

void checkMustFail(const GradeOptions &o, const std::vector<std::string> &variants)
{
    GradeOptions w = o;
    w.submissions = mustFailIn(o.mustFail, o.variant, variants);
    if (w.submissions.empty())
        return;
    w.takes = nullptr;
    w.teachersOwn = true;
    w.progress = nullptr;
    w.secondLook = false;
    w.late = LatePolicy();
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
}

} // namespace check
