#include "variants.h"

#include "grade.h"
#include "must_fail.h"
#include "term.h"
#include "text.h"
#include "words.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace check {

namespace {

std::string trimmed(const std::string &s)
{
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return "";
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

bool nameChars(const std::string &s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
    });
}

bool identifier(const std::string &s)
{
    return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0])) == 0 &&
           std::all_of(s.begin(), s.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
           });
}

// A table as a Hungarian spreadsheet saves it: UTF-8, comma or semicolon.
std::vector<std::vector<std::string>> tableOf(const std::string &file)
{
    std::string text;
    try {
        text = readFile(file);
    } catch (const Failure &) {
        throw Failure("nem olvasható: " + file);
    }
    const std::size_t from = startsWithBom(text) ? 3 : 0;
    const std::size_t end = text.find('\n');
    const std::string head = text.substr(from, end == std::string::npos ? end : end - from);
    const char separator =
        head.find(';') != std::string::npos && head.find(',') == std::string::npos ? ';' : ',';
    std::vector<std::vector<std::string>> rows = csvRows(text, from, separator);
    for (auto &row : rows)
        for (std::string &cell : row)
            cell = trimmed(cell);
    rows.erase(std::remove_if(
                   rows.begin(), rows.end(),
                   [](const std::vector<std::string> &r) { return r.size() == 1 && r[0].empty(); }),
               rows.end());
    return rows;
}

} // namespace

std::vector<std::string> Variant::defines() const
{
    std::vector<std::string> d;
    for (const auto &[parameter, value] : values) {
        d.push_back("-D" + parameter);
        d.back().append("=").append(value);
    }
    return d;
}

const Variant *Variants::named(const std::string &name) const
{
    for (const Variant &r : rows)
        if (r.name == name)
            return &r;
    return nullptr;
}

std::vector<Variant> readVariants(const std::string &file)
{
    const std::vector<std::vector<std::string>> rows = tableOf(file);
    if (rows.empty() || rows[0].size() < 2 || rows[0][0] != "valtozat")
        throw Failure(file + ": az első sora legyen „valtozat,NÉV1,NÉV2,…” (a paraméterek nevei)");
    const std::vector<std::string> &head = rows[0];
    std::set<std::string> names;
    for (std::size_t c = 1; c < head.size(); ++c)
        if (!identifier(head[c]) || !names.insert(head[c]).second)
            throw Failure(file + " 1. sora: a paraméter neve egy C-azonosító legyen, egyszer: „" +
                          shown(head[c]) + "”");
    std::vector<Variant> variants;
    std::set<std::string> seen;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> &row = rows[r];
        const std::string where = file + " " + std::to_string(r + 1) + ". sora";
        if (!nameChars(row[0]))
            throw Failure(where +
                          ": a változat neve betűkből, számjegyekből, - és _ jelekből "
                          "álljon, nem „" +
                          shown(row[0]) + "”");
        if (!seen.insert(row[0]).second)
            throw Failure(where + ": " + shown(row[0]) + " már egy korábbi sorban is szerepel");
        if (row.size() != head.size())
            throw Failure(where + ": " + std::to_string(head.size()) + " mező kell, nem " +
                          std::to_string(row.size()));
        Variant v;
        v.name = row[0];
        for (std::size_t c = 1; c < head.size(); ++c) {
            // A value is one C expression on one line, or the compiler's
            // command line would carry more than a macro.
            if (row[c].empty() || row[c].find_first_of("\r\n\"'\\") != std::string::npos)
                throw Failure(where + ": " + head[c] +
                              " értéke üres, vagy idézőjel, "
                              "visszaper vagy sortörés van benne");
            v.values.emplace_back(head[c], row[c]);
        }
        variants.push_back(v);
    }
    if (variants.empty())
        throw Failure(file + ": nincs benne egy változat sem");
    return variants;
}

std::map<std::string, std::string> readAssignment(const std::string &file)
{
    const std::vector<std::vector<std::string>> rows = tableOf(file);
    if (rows.empty() || rows[0].size() != 2 || replaced(rows[0][0], "ó", "o") != "azonosito" ||
        rows[0][1] != "valtozat")
        throw Failure(file + ": az első sora legyen „azonosito,valtozat”");
    std::map<std::string, std::string> assigned;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::string where = file + " " + std::to_string(r + 1) + ". sora";
        if (rows[r].size() != 2 || rows[r][0].empty() || rows[r][1].empty())
            throw Failure(where + ": egy azonosító és egy változat kell");
        if (!assigned.emplace(rows[r][0], rows[r][1]).second)
            throw Failure(where + ": " + shown(rows[r][0]) + " már egy korábbi sorban is szerepel");
    }
    return assigned;
}

const Variant &drawn(const Variants &v, const std::string &identity)
{
    // FNV-1a's low bits depend on the low bits of each byte alone, so that
    // consecutive identities would take the rows in turn whatever the task:
    // the high half mixes every bit.
    return v.rows[(hashOf(v.taskName + "\n" + identity) >> 32) % v.rows.size()];
}

std::string variantOf(const Variants &v, const Submission &s)
{
    if (!v.everyone.empty())
        return v.everyone;
    if (!v.vplVariation.empty())
        return v.vplVariation;
    const std::string id = identityOf(s);
    const auto given = v.assigned.find(id);
    return given != v.assigned.end() ? given->second : drawn(v, id).name;
}

GradeOptions forVariant(const GradeOptions &o, const Variants &v, const Variant &which, bool first)
{
    GradeOptions w = o;
    w.variant = which.name;
    w.variantsFile = v.file;
    w.defines = which.defines();
    w.takes = [&v, name = which.name, first](Submission &s) {
        const std::string own = variantOf(v, s);
        if (v.named(own) == nullptr && first) {
            if (s.problem.empty())
                s.problem = "a kiosztott változata (" + own + ") nincs a változatok között (" +
                            v.file + ")";
            return true;
        }
        return own == name;
    };
    if (!o.samples.empty()) {
        // A folder of its own per variant, where there is one.
        std::error_code ec;
        const fs::path own = fs::path(o.samples) / which.name;
        if (fs::is_directory(own, ec))
            w.ownSamples = own.string();
    }
    return w;
}

Grading checkedVariant(const GradeOptions &o, const Variants &v, const Variant &which)
{
    GradeOptions check = forVariant(o, v, which, false);
    check.takes = [](Submission &) { return false; };
    check.progress = nullptr;
    Grading g;
    try {
        g = grade(check);
    } catch (const Failure &f) {
        throw Failure(withArticle(which.name) + " változat: " + f.what());
    }
    if (!g.unreached.empty()) {
        std::string missed;
        for (const std::string &c : g.unreached)
            missed += (missed.empty() ? "" : ", ") + c;
        throw Failure(
            withArticle(which.name) +
            " változat mintamegoldása egyetlen bemeneten sem ad ilyen eredményt: " + missed +
            " (a paraméterei mellett ez nem fordulhat elő, vagy a bemenetek "
            "tartománya kicsi: --range)");
    }
    if (!o.mustFail.empty()) {
        std::vector<std::string> names;
        for (const Variant &r : v.rows)
            names.push_back(r.name);
        checkMustFail(check, names);
    }
    return g;
}

Grading gradeByVariant(const GradeOptions &o, const Variants &v)
{
    // Every variant's reference on its own inputs before any student.
    for (const Variant &which : v.rows)
        checkedVariant(o, v, which);
    Grading all;
    bool first = true;
    for (const Variant &which : v.rows) {
        const Grading g = grade(forVariant(o, v, which, first));
        if (first)
            all = g, all.graded.clear(), all.inputs.clear(), all.doubts.clear();
        first = false;
        const std::size_t from = all.inputs.size();
        for (Input in : g.inputs) {
            in.variant = which.name;
            all.inputs.push_back(in);
        }
        for (Graded s : g.graded) {
            s.variant = v.named(variantOf(v, s.student)) != nullptr ? which.name : "";
            s.inputsFrom = from;
            all.graded.push_back(s);
        }
        for (Doubt d : g.doubts) {
            for (std::size_t &i : d.inputs)
                i += from;
            all.doubts.push_back(d);
        }
    }
    // A failing one right for a classmate's variant: graded against each
    // other variant, the failing ones alone.
    std::set<std::string> failing;
    for (const Graded &s : all.graded)
        if (s.verdict != Verdict::AC && !nothingRan(s.verdict) && !s.variant.empty())
            failing.insert(s.name + "\n" + s.student.id);
    if (!failing.empty())
        for (const Variant &which : v.rows) {
            GradeOptions other = forVariant(o, v, which, false);
            other.takes = [&](Submission &s) {
                return failing.count(s.name + "\n" + s.id) != 0 && variantOf(v, s) != which.name;
            };
            other.progress = nullptr;
            other.secondLook = false;
            const Grading g = grade(other);
            for (const Graded &there : g.graded)
                if (there.verdict == Verdict::AC)
                    for (Graded &s : all.graded)
                        if (s.name == there.name && s.student.id == there.student.id &&
                            s.otherVariant.empty())
                            s.otherVariant = which.name;
        }
    std::stable_sort(all.graded.begin(), all.graded.end(),
                     [](const Graded &a, const Graded &b) { return a.name < b.name; });
    all.options = o;
    all.options.variantsFile = v.file;
    return all;
}

} // namespace check
