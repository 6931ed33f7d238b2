#include "variants.h"

#include "cache.h"
#include "grade.h"
#include "must_fail.h"
#include "platform.h"
#include "text.h"
#include "words.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <set>

namespace check {

namespace {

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

std::vector<std::vector<std::string>> tableOf(const std::string &file)
{
    try {
        return tableRows(readFile(file));
    } catch (const Failure &) {
        throw Failure("nem olvasható: " + file);
    }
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
        if (blankRow(row))
            continue;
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

std::map<std::string, std::string> readAssignment(const std::string &file, bool *wholeClass)
{
    const std::vector<std::vector<std::string>> rows = tableOf(file);
    // Also the list the handouts write, with each student's name between.
    const bool named = !rows.empty() && rows[0].size() == 3 && rows[0][1] == "nev";
    if (wholeClass != nullptr)
        *wholeClass = named;
    if (rows.empty() || rows[0].size() != (named ? 3U : 2U) ||
        replaced(rows[0][0], "ó", "o") != "azonosito" || rows[0].back() != "valtozat")
        throw Failure(file + ": az első sora legyen „azonosito,valtozat” (vagy a kiosztás "
                             "listájáé: „azonosito,nev,valtozat”)");
    std::map<std::string, std::string> assigned;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (blankRow(rows[r]))
            continue;
        const std::string where = file + " " + std::to_string(r + 1) + ". sora";
        if (rows[r].size() != rows[0].size() || rows[r][0].empty() || rows[r].back().empty())
            throw Failure(where + ": egy azonosító és egy változat kell");
        if (!assigned.emplace(rows[r][0], rows[r].back()).second)
            throw Failure(where + ": " + shown(rows[r][0]) + " már egy korábbi sorban is szerepel");
    }
    return assigned;
}

const Variant &drawn(const Variants &v, const std::string &identity)
{
    // FNV-1a mixes a last byte's few differing bits into few of its own, so
    // consecutive identities would share rows: MurmurHash3's finalizer
    // spreads every bit over all of them.
    std::uint64_t h = hashOf(v.taskName + "\n" + identity);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return v.rows[h % v.rows.size()];
}

std::string variantOf(const Variants &v, const Submission &s)
{
    if (!v.everyone.empty())
        return v.everyone;
    if (!v.vplVariation.empty()) {
        // VPL compares its variations so: "b " is B.
        const auto same = [](const std::string &a, const std::string &b) {
            return a.size() == b.size() &&
                   std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                       return std::tolower(static_cast<unsigned char>(x)) ==
                              std::tolower(static_cast<unsigned char>(y));
                   });
        };
        for (const Variant &r : v.rows)
            if (same(r.name, v.vplVariation))
                return r.name;
        return v.vplVariation;
    }
    const std::string id = v.vplIdentity.empty() ? identityOf(s) : v.vplIdentity;
    const auto given = v.assigned.find(id);
    return given != v.assigned.end() ? given->second : drawn(v, id).name;
}

GradeOptions forVariant(const GradeOptions &o, const Variants &v, const Variant &which, bool first)
{
    GradeOptions w = o;
    w.variant = which.name;
    w.variantsFile = v.file;
    w.defines = which.defines();
    // Its numeric parameters are where a `>=` for a `>` shows.
    for (const auto &[parameter, value] : which.values) {
        char *end = nullptr;
        const long long n = std::strtoll(value.c_str(), &end, 10);
        if (!value.empty() && *end == '\0' && n >= w.kind.domain.lo && n <= w.kind.domain.hi)
            w.kind.near.push_back(n);
    }
    w.takes = [&v, name = which.name, first](Submission &s) {
        // The handouts' list names everyone it was made for: one it does not
        // name is another class's, or was named otherwise than then. A row
        // with nothing to grade (a stray file of a download) needs no variant.
        if (first && v.assignedWholeClass && v.vplVariation.empty() && v.everyone.empty() &&
            s.problem.empty() && v.assigned.count(identityOf(s)) == 0)
            throw Failure("--assign: " + shown(identityOf(s)) +
                          (identityOf(s) == s.name ? "" : " (" + shown(s.name) + ")") +
                          " nincs a kiosztás listájában (--assign): egy másik osztály beadása, "
                          "vagy a kiosztáskor másképp neveztem meg; semmit sem írtam ki");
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

namespace {

// A crash or a time-out that answered right wherever its runs ended
// normally, and ended normally on at least half of those it ran.
bool rightWhereItEnded(const Graded &g)
{
    if (g.verdict != Verdict::RE && g.verdict != Verdict::TLE)
        return false;
    int ended = 0;
    for (const InputResult &r : g.results) {
        if (!r.ran)
            continue;
        const Outcome &o = r.judged.outcome;
        if (o.kind != Outcome::Exited || o.code != 0)
            continue;
        if (r.judged.verdict != Verdict::AC)
            return false;
        ++ended;
    }
    return ended > 0 && 2 * ended >= g.ran;
}

} // namespace

Grading checkedVariant(const GradeOptions &o, const Variants &v, const Variant &which,
                       std::vector<KnownMistake> *mistakes)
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
        std::vector<KnownMistake> known = checkMustFail(check, names);
        if (mistakes != nullptr)
            *mistakes = std::move(known);
    }
    return g;
}

Grading gradeByVariant(const GradeOptions &o, const Variants &v)
{
    // The variants side by side, each on its share of the threads: one
    // student's time-outs then hold up their own variant alone, as they
    // would one thread of a grading of one.
    const std::size_t count = v.rows.size();
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(o.jobs, count));
    GradeOptions each = o;
    each.jobs = std::max(1U, o.jobs / std::max(1U, threads));
    signWith(o.mergeKey);
    // Every variant's reference on its own inputs before any student.
    std::vector<std::vector<KnownMistake>> mistakes(count);
    forEach(count, threads,
            [&](std::size_t i) { checkedVariant(each, v, v.rows[i], &mistakes[i]); });

    // How far each variant's grading is, told as one class's.
    std::vector<std::atomic<std::size_t>> done(count), total(count);
    const auto told = [&](std::size_t i, std::size_t d, std::size_t t) {
        done[i] = d;
        total[i] = t;
        std::size_t sumDone = 0, sumTotal = 0;
        for (std::size_t k = 0; k < count; ++k)
            sumDone += done[k], sumTotal += total[k];
        o.progress(sumDone, sumTotal);
    };
    std::vector<Grading> graded(count);
    forEach(count, threads, [&](std::size_t i) {
        GradeOptions w = forVariant(each, v, v.rows[i], i == 0);
        if (o.progress)
            w.progress = [&told, i](std::size_t d, std::size_t t) { told(i, d, t); };
        graded[i] = grade(w);
        giveHints(graded[i], mistakes[i]);
    });
    Grading all = graded[0];
    all.graded.clear(), all.inputs.clear(), all.doubts.clear();
    for (std::size_t k = 0; k < count; ++k) {
        const Grading &g = graded[k];
        const std::string &name = v.rows[k].name;
        const std::size_t from = all.inputs.size();
        for (Input in : g.inputs) {
            in.variant = name;
            all.inputs.push_back(in);
        }
        for (Graded s : g.graded) {
            s.variant = v.named(variantOf(v, s.student)) != nullptr ? name : "";
            s.inputsFrom = from;
            all.graded.push_back(s);
        }
        for (Doubt d : g.doubts) {
            for (std::size_t &input : d.inputs)
                input += from;
            all.doubts.push_back(d);
        }
        if (k == 0)
            continue;
        for (auto list :
             {&Grading::carriedOtherInputs, &Grading::carriedChanged, &Grading::notCarried})
            (all.*list).insert((all.*list).end(), (g.*list).begin(), (g.*list).end());
    }
    // A failing one right for a classmate's variant: graded against each
    // other variant, the failing ones alone.
    // Each by name and participant number, kept apart: a name may hold a
    // line break, so no one string joined of them tells two rows apart.
    using Row = std::pair<std::string, std::string>;
    std::set<Row> failing;
    // A crash or a time-out on a few inputs hides a copy no less than a
    // wrong output: those are tried too, on the inputs their runs ended.
    for (const Graded &s : all.graded)
        if ((s.verdict == Verdict::WA || s.verdict == Verdict::PE || s.verdict == Verdict::RE ||
             s.verdict == Verdict::TLE) &&
            !s.variant.empty() && !s.carried)
            failing.insert({s.name, s.student.id});
    struct There {
        Row who;
        bool whereItEnded;
    };
    std::vector<std::vector<There>> rightThere(count); // each variant's right ones
    if (!failing.empty())
        forEach(count, threads, [&](std::size_t i) {
            const std::string &name = v.rows[i].name;
            GradeOptions other = forVariant(each, v, v.rows[i], false);
            other.takes = [&](Submission &s) {
                return failing.count({s.name, s.id}) != 0 && variantOf(v, s) != name;
            };
            other.progress = nullptr;
            other.secondLook = false;
            other.only.clear();
            for (const Graded &there : grade(other).graded)
                if (there.verdict == Verdict::AC || rightWhereItEnded(there))
                    rightThere[i].push_back(
                        {{there.name, there.student.id}, there.verdict != Verdict::AC});
        });
    for (std::size_t k = 0; k < count; ++k)
        for (const There &t : rightThere[k])
            for (Graded &s : all.graded)
                if (Row(s.name, s.student.id) == t.who && s.otherVariant.empty()) {
                    s.otherVariant = v.rows[k].name;
                    s.otherWhereItEnded = t.whereItEnded;
                }
    std::stable_sort(all.graded.begin(), all.graded.end(),
                     [](const Graded &a, const Graded &b) { return a.name < b.name; });
    all.options = o;
    all.options.variantsFile = v.file;
    for (const Variant &r : v.rows)
        all.variants.push_back(r.name);
    all.taskName = v.taskName;
    return all;
}

} // namespace check
