/*
 * Reads the teacher's tables and an earlier grading's JSON, and changes a finished grading's
 * scores by them without running anything. The steps share the rows of the grading and build on
 * each other: lateness lowers the score the rules gave, a teacher's own grade then replaces it
 * while the lowered one is kept aside, and the comparison with the earlier grading comes last, as
 * it looks at both. Bad input ends in a Failure whose Hungarian message names the file and, for a
 * table, the row where there is one. Rows are matched to students by identity throughout.
 */
#include "term.h"

#include "files.h"
#include "json_reader.h"
#include "text.h"
#include "verdict.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>

namespace check {

namespace {

// Up to 15 significant digits without trailing zeros, so 10 is said as "10" and 2.5 as "2.5"; even
// with a sign and an exponent this fits the 32 bytes.
std::string numberSaid(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

} // namespace

namespace {

// A small table file of the teacher's whose first row is `header`, as a
// spreadsheet may spell it (any case, "ó" as "o"): its rows, the header's
// too. Its messages start with `prefix`.
std::vector<std::vector<std::string>> headedTable(const std::string &file,
                                                  const std::vector<std::string> &header,
                                                  const std::string &prefix)
{
    std::string text;
    try {
        text = readFile(file);
    } catch (const Failure &) {
        // The reader's own message is replaced, so that the user sees which option the file
        // belongs to.
        throw Failure(prefix + "nem olvasható: " + file);
    }
    std::vector<std::vector<std::string>> rows = tableRows(text);
    // Columns past the expected ones are let through, which is how the roster can carry an
    // optional fourth. The size is checked first because the loop indexes the first row by the
    // header's length.
    bool headed = !rows.empty() && rows[0].size() >= header.size();
    for (std::size_t c = 0; headed && c < header.size(); ++c)
        headed = replaced(lowered(trimmed(rows[0][c])), "ó", "o") == header[c];
    if (!headed) {
        std::string said;
        for (const std::string &h : header)
            said += (said.empty() ? "" : ",") + h;
        throw Failure(prefix + file + ": az első sora legyen „" + said + "”");
    }
    return rows;
}

} // namespace

// Each row ends up in exactly one of two maps: a date in the result, a time after the due in
// `relative`. An identity may stand in only one of them, once, so both branches check both maps
// before they accept a row.
std::map<std::string, long long> readTimesFile(const std::string &file, const std::string &column,
                                               std::map<std::string, long long> *relative)
{
    const std::vector<std::vector<std::string>> rows = headedTable(file, {"azonosito", column}, "");
    std::map<std::string, long long> times;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> &row = rows[r];
        if (blankRow(row))
            continue;
        // Index 0 is the header, so index 1 is said as row 2. Blank rows are skipped but still
        // counted.
        const std::string where = file + " " + std::to_string(r + 1) + ". sora";
        const std::string id = row.empty() ? "" : row[0];
        const std::string date = row.size() < 2 ? "" : row[1];
        if (id.empty())
            throw Failure(where + ": nincs benne azonosító");
        // Only the text after the plus sign goes to the duration reader: "+36h" is read as "36h".
        // Without `relative` such a cell falls through to the date readers.
        if (relative != nullptr && !trimmed(date).empty() && trimmed(date)[0] == '+') {
            const std::optional<long long> after = readDuration(trimmed(date).substr(1));
            if (!after)
                throw Failure(where + ": nem időtartam: „" + shown(date) +
                              "” (így írd: +2d, +36h, vagy egy dátum)");
            if (times.count(id) != 0 || !relative->emplace(id, *after).second)
                throw Failure(where + ": " + shown(id) + " már egy korábbi sorban is szerepel");
            continue;
        }
        std::optional<long long> at = readDateTime(date);
        // The teacher's own spelling is tried first, and Moodle's only when that fails.
        if (!at)
            at = readMoodleDate(date);
        if (!at)
            throw Failure(where + ": nem dátum: „" + shown(date) + "” (így írd: 2026-12-20 23:59)");
        if ((relative != nullptr && relative->count(id) != 0) || !times.emplace(id, *at).second)
            throw Failure(where + ": " + shown(id) + " már egy korábbi sorban is szerepel");
    }
    return times;
}

std::vector<Listed> readRoster(const std::string &file)
{
    const std::vector<std::vector<std::string>> rows =
        headedTable(file, {"azonosito", "nev", "fajl"}, "--roster: ");
    // A fourth column under another heading is ignored rather than refused; its cells are then
    // never read as dates.
    const bool times =
        rows[0].size() >= 4 && replaced(lowered(trimmed(rows[0][3])), "ó", "o") == "beadva";
    std::vector<Listed> listed;
    std::set<std::string> ids, files;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> &row = rows[r];
        if (blankRow(row))
            continue;
        const std::string where = "--roster: " + file + " " + std::to_string(r + 1) + ". sora";
        // A row may be shorter than the header: a cell that is not there reads as empty, so no
        // index runs past the row.
        const auto field = [&](std::size_t c) { return c < row.size() ? trimmed(row[c]) : ""; };
        Listed l;
        l.identity = field(0);
        l.name = field(1);
        l.file = field(2);
        if (l.identity.empty())
            throw Failure(where + ": nincs benne azonosító");
        if (!ids.insert(l.identity).second)
            throw Failure(where + ": " + shown(l.identity) + " már egy korábbi sorban is szerepel");
        // As the download names it: "./x.cpp" is "x.cpp", and the folder
        // itself is nobody's file.
        const fs::path path = fs::path(l.file).lexically_normal();
        // Normalising has already folded inner steps, so "a/../x.cpp" is "x.cpp" and passes, while
        // "../x.cpp" keeps its ".." and is refused.
        const bool climbs = std::any_of(path.begin(), path.end(),
                                        [](const fs::path &part) { return part == ".."; });
        // An empty cell is allowed and means that no file is named. The root name is checked on
        // its own because on Windows "C:x.cpp" has a drive and still is not absolute.
        if (!l.file.empty() &&
            (path.is_absolute() || path.has_root_name() || climbs || path == "." || path.empty()))
            throw Failure(where + ": a fájl a letöltés mappáján belüli út legyen, nem " +
                          shown(l.file));
        // The normalised spelling is what is compared, so "./x.cpp" and "x.cpp" in two rows count
        // as the same file. Rows without a file never clash.
        if (!l.file.empty() && !files.insert(path.generic_string()).second)
            throw Failure(where + ": " + shown(l.file) +
                          " fájlt egy korábbi sor is megnevezi: kié?");
        if (!l.file.empty())
            l.file = path.generic_string();
        // An empty date cell is no error: the row is kept with its hand-in time not known.
        if (times && !field(3).empty()) {
            std::optional<long long> at = readDateTime(field(3));
            if (!at)
                at = readMoodleDate(field(3));
            if (!at)
                throw Failure(where + ": nem dátum: „" + shown(field(3)) +
                              "” (így írd: 2026-12-20 23:59)");
            l.handedInKnown = true;
            l.handedIn = *at;
        }
        listed.push_back(l);
    }
    return listed;
}

// Lowers scores in place, starting from whatever score the row holds, so it must run once per
// grading and before applyOverrides(). Rows with nothing handed in, and rows with neither an
// extension nor a common due time, are left as they are; every other row gets its lateness
// recorded, even when it was on time.
std::vector<std::string> chargeLateness(Grading &g,
                                        const std::map<std::string, std::string> &platformTimes)
{
    const LatePolicy &p = g.options.late;
    std::vector<std::string> warnings;
    // Everyone graded is in this set, also those who handed in nothing, so an entry for such a
    // student gives no warning. The warnings are gathered before the check whether lateness was
    // asked for, and are returned either way.
    std::set<std::string> inClass;
    for (const Graded &s : g.graded)
        inClass.insert(identityOf(s.student));
    for (const auto &e : p.extensions)
        if (inClass.count(e.first) == 0)
            warnings.push_back(p.extensionsFile + ": " + shown(e.first) +
                               " határidejét nem vettem figyelembe: nincs ilyen beadás");
    for (const auto &e : p.submitted)
        if (inClass.count(e.first) == 0)
            warnings.push_back(p.submittedFile + ": " + shown(e.first) +
                               " beadási idejét nem vettem figyelembe: nincs ilyen beadás");
    if (!p.asked())
        return warnings;
    for (Graded &s : g.graded) {
        if (s.verdict == Verdict::NS)
            continue;
        Lateness l;
        const std::string id = identityOf(s.student);
        const auto own = p.extensions.find(id);
        // A student's own due time replaces the common one even when it is earlier, and counts
        // even if no common one was given.
        if (own != p.extensions.end()) {
            l.dueAt = own->second;
            l.extended = true;
        } else if (p.dueGiven) {
            l.dueAt = p.due;
        } else {
            continue;
        }
        l.due = true;
        // The score before the charge and the policy's figures are copied into the row, so the
        // charge can be explained from the row alone.
        l.before = s.score;
        l.grace = p.grace;
        l.perDay = p.perDay;
        l.most = p.most;
        long long at = 0;
        const auto trusted = p.submitted.find(id);
        const auto fromPlatform =
            s.student.id.empty() ? platformTimes.end() : platformTimes.find(s.student.id);
        l.newerLeftOut = s.student.newerLeftOut;
        // The first source that has something to say decides: the teacher's submitted table, the
        // time kept with the student, a recorded problem with that time, then the platform's
        // worksheet. A recorded problem therefore keeps the worksheet from being asked, and the
        // time stays unknown with that problem as the reason.
        if (trusted != p.submitted.end()) {
            at = trusted->second;
            l.known = true;
        } else if (s.student.handedInKnown) {
            at = s.student.handedIn;
            l.known = true;
        } else if (!s.student.handedInProblem.empty()) {
            l.why = s.student.handedInProblem;
        } else if (fromPlatform != platformTimes.end() && !trimmed(fromPlatform->second).empty() &&
                   trimmed(fromPlatform->second) != "-") {
            const std::optional<long long> read =
                readMoodleDate(fromPlatform->second, &l.hourTwice);
            l.known = read.has_value();
            at = read.value_or(0);
            if (!read)
                l.why = "a munkalapon álló dátum nem olvasható: „" +
                        shown(trimmed(fromPlatform->second)) + "”";
        }
        // An unknown time has a percentage of its own from the policy, since no number of days can
        // be worked out for it.
        if (!l.known)
            l.percent = p.unknownPercent();
        if (l.known && at > l.dueAt) {
            l.seconds = at - l.dueAt;
            // The grace's last second still belongs to it: with a grace of 3600, 3600 seconds late
            // costs nothing and 3601 is charged.
            l.inGrace = l.seconds <= p.grace;
            if (!l.inGrace) {
                // Days are counted from the end of the grace and each one begun counts whole. With
                // a grace of 3600, 3601 seconds late gives (1 + 86399) / 86400 = 1 day, 90000
                // seconds still gives 1, and 90001 gives 2.
                l.days = (l.seconds - p.grace + 86399) / 86400;
                // At 10 percent a day and a most of 25, two days cost 20 and three cost 25; a
                // score of 8 then becomes 8 * 75 / 100 = 6.
                l.percent = std::min(p.most, static_cast<double>(l.days) * p.perDay);
            }
        }
        s.score = l.before * (100 - l.percent) / 100;
        s.late = l;
    }
    return warnings;
}

// Only the form of each grade is judged here. Its range depends on the grading's points and is
// left to applyOverrides().
std::map<std::string, Override> readOverrides(const std::string &file)
{
    const std::vector<std::vector<std::string>> rows =
        headedTable(file, {"azonosito", "pont", "indok"}, "--override: ");
    std::map<std::string, Override> given;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> &row = rows[r];
        if (blankRow(row))
            continue;
        const std::string where = "--override: " + file + " " + std::to_string(r + 1) + ". sora";
        if (row.size() < 2 || row[0].empty())
            throw Failure(where + ": nincs benne azonosító");
        std::string number = row[1];
        // "4,5" is read as 4.5.
        std::replace(number.begin(), number.end(), ',', '.');
        char *end = nullptr;
        const double score = std::strtod(number.c_str(), &end);
        // The whole cell must be a number. Emptiness needs its own test, as strtod() on an empty
        // text stops at its end and would pass for 0; the last test turns away "inf" and "nan",
        // which strtod() accepts.
        if (number.empty() || *end != '\0' || !std::isfinite(score))
            throw Failure(where + ": nem pontszám: „" + shown(row[1]) + "”");
        if (row.size() < 3 || row[2].empty())
            throw Failure(where + ": írd mellé az indokát is: a tanuló visszajelzése ezt mondja");
        if (!given.emplace(row[0], Override{score, row[2]}).second)
            throw Failure(where + ": " + shown(row[0]) + " már egy korábbi sorban is szerepel");
    }
    return given;
}

void applyOverrides(Grading &g, const std::map<std::string, Override> &given,
                    const std::string &file)
{
    double most = 0;
    for (const double v : g.options.points)
        most += v;
    // The pointers lead into g.graded and hold as long as no row is added to it or removed.
    std::map<std::string, Graded *> byIdentity;
    for (Graded &s : g.graded)
        byIdentity[identityOf(s.student)] = &s;
    // All grades are checked before the first one is applied, so a Failure leaves the grading
    // untouched.
    for (const auto &[id, o] : given) {
        const auto found = byIdentity.find(id);
        if (found == byIdentity.end())
            throw Failure("--override: " + file + ": " + shown(id) +
                          " nincs a beadások között; semmit sem írtam ki");
        // The slack is half of a hundredth, so that a maximum rounded to two decimals is still
        // accepted. Without points the sum is 0, and in effect only a 0 can be given.
        if (o.score < 0 || o.score > most + 0.005)
            throw Failure("--override: " + file + ": " + shown(id) + " pontszáma (" +
                          numberSaid(o.score) + ") nem lehet 0-nál kevesebb és " +
                          numberSaid(most) + "-nél több; semmit sem írtam ki");
    }
    for (const auto &[id, o] : given) {
        // The lookup cannot insert an empty entry: the loop above found every identity.
        Graded &s = *byIdentity[id];
        s.overridden = true;
        // What the rules gave must be saved before it is overwritten; compareWithPrevious() later
        // works on this saved value.
        s.computed = s.score;
        s.score = o.score;
        s.overrideReason = o.reason;
    }
}

std::size_t unknownTimesCharged(const Grading &g)
{
    std::size_t count = 0;
    // A row that was never charged has no due time recorded, so it drops out at the first
    // condition.
    for (const Graded &s : g.graded)
        count += s.late.due && !s.late.known && s.late.percent > 0 && !s.overridden ? 1 : 0;
    return count;
}

// Checks the shape of each value before it is taken, so a wrong type ends in the same message as a
// file that is no JSON. Scores, identities and part counts are optional and simply leave their
// fields unset; names and verdicts are required.
Previous readPrevious(const std::string &file)
{
    Previous p;
    p.file = file;
#ifdef FELADAT_NO_JSON
    throw Failure("--previous: ez a feladat-check JSON olvasó nélkül fordult "
                  "(nlohmann-json3-dev), korábbi pontozást nem olvas");
#else
    const std::string text = readFile(file);
    // With exceptions switched off, a syntax error gives a discarded value, which the test below
    // catches.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    const std::string notOurs =
        "--previous: " + file + " nem egy pontozás JSON-ja (a --json kapcsoló írja)";
    if (j.is_discarded() || !j.is_object() || !j.contains("reference") ||
        !j["reference"].is_string() || !j.contains("submissions") || !j["submissions"].is_array())
        throw Failure(notOurs);
    p.reference = j["reference"].get<std::string>();
    if (j.contains("points")) {
        const nlohmann::json &points = j["points"];
        if (!points.is_null() && !points.is_array())
            throw Failure(notOurs);
        // Three cases are kept apart: no "points" key leaves this false, null means that it was
        // graded without points, and an array gives the points themselves.
        p.pointsKnown = true;
        for (const nlohmann::json &v : points.is_array() ? points : nlohmann::json::array()) {
            if (!v.is_number())
                throw Failure(notOurs);
            p.points.push_back(v.get<double>());
        }
    }
    for (const nlohmann::json &sub : j["submissions"]) {
        if (!sub.is_object() || !sub.contains("name") || !sub["name"].is_string() ||
            !sub.contains("verdict") || !sub["verdict"].is_string())
            throw Failure(notOurs);
        Previous::Row r;
        r.name = sub["name"].get<std::string>();
        r.verdict = sub["verdict"].get<std::string>();
        if (sub.contains("score") && sub["score"].is_number()) {
            r.scored = true;
            r.score = sub["score"].get<double>();
        }
        const nlohmann::json &parts = sub.contains("parts_passed") ? sub["parts_passed"] : nullptr;
        const bool ran = sub.contains("inputs_run") && sub["inputs_run"].is_number();
        for (const char part : task::parts) {
            const std::string k(1, part);
            // A part is right only if it passed on as many inputs as were run, and at least one
            // was: 12 of 12 counts, 11 of 12 and 0 of 0 do not. partsRight() applies the same rule
            // to the present rows, so the two strings can be compared.
            if (ran && parts.is_object() && parts.contains(k) && parts[k].is_number() &&
                sub["inputs_run"].get<double>() > 0 &&
                parts[k].get<double>() == sub["inputs_run"].get<double>())
                r.partsRight += part;
        }
        // The fallbacks serve files whose rows lack the newer keys: the identity, else the id,
        // else the name. compareWithPrevious() has a matching fallback to the name.
        const std::string id = sub.contains("identity") && sub["identity"].is_string()
                                   ? sub["identity"].get<std::string>()
                               : sub.contains("id") && sub["id"].is_string()
                                   ? sub["id"].get<std::string>()
                                   : r.name;
        p.rows[id] = r;
    }
    return p;
#endif
}

namespace {

std::string pointsSaid(const std::vector<double> &points)
{
    if (points.empty())
        return "pontok nélkül";
    std::string said;
    for (const double v : points)
        said += (said.empty() ? "" : ",") + numberSaid(v);
    return "--points " + said;
}

// The order matters, as each place is a part. The tolerance absorbs the rounding of numbers that
// went through text.
bool samePoints(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::fabs(a[k] - b[k]) > 1e-9)
            return false;
    return true;
}

} // namespace

void sameTask(const Previous &p, const GradeOptions &o)
{
    // Points are compared only when the earlier ones are known and this grading has some. An
    // earlier grading known to have had none is refused then, since its list has another length.
    if (p.pointsKnown && !o.points.empty() && !samePoints(p.points, o.points))
        throw Failure("--previous: " + p.file + " más pontokkal készült (" + pointsSaid(p.points) +
                      ", most " + pointsSaid(o.points) +
                      "): a pontszámai nem vethetők össze ezzel a pontozással");
    double most = 0;
    for (const double v : o.points)
        most += v;
    // A single score out of range refuses the whole file. The same slack of 0.005 applies as for
    // the teacher's own grades.
    for (const auto &[id, row] : p.rows)
        if (!o.points.empty() && row.scored &&
            !(std::isfinite(row.score) && row.score >= 0 && row.score <= most + 0.005))
            throw Failure("--previous: " + p.file + ": " + shown(row.name) +
                          " korábbi pontszáma nem lehet e pontozás pontszáma (0 és " +
                          numberSaid(most) + " között kellene lennie)");
    // Only the file names are compared, so a reference moved to another folder still counts as the
    // same task.
    const std::string was = fs::path(p.reference).filename().string(),
                      now = fs::path(o.reference).filename().string();
    if (was != now)
        throw Failure("--previous: " + p.file + " egy másik feladat pontozása (a mintamegoldása " +
                      shown(was) + ", most " + shown(now) + "): nincs mihez mérnem");
}

namespace {

// The text serves both for showing and for comparing, so scores that agree to two decimals are no
// change. The decimal sign is swapped before the verdict is put in front, which leaves the
// verdict's text alone.
std::string stateOf(const std::string &verdict, bool scored, double score, char decimal)
{
    if (!scored)
        return verdict;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", score);
    std::string s = text;
    std::replace(s.begin(), s.end(), '.', decimal);
    return verdict + " " + s;
}

std::string partsRight(const Graded &s)
{
    std::string right;
    for (std::size_t k = 0; k < task::partCount; ++k)
        if (s.ran > 0 && s.partsPassed.size() > k && s.partsPassed[k] == s.ran)
            right += task::parts[k];
    return right;
}

} // namespace

// For each row the earlier score may first raise the present one, and only then are the two states
// compared, so the changes show what is finally published. Students found only in the earlier
// grading are added at the end.
void compareWithPrevious(Grading &g, const Previous &p, bool neverLower, char decimal)
{
    sameTask(p, g.options);
    g.previous = p.file;
    const bool scored = !g.options.points.empty();
    std::set<std::string> seen;
    for (Graded &s : g.graded) {
        // A grading's JSON from before identities were written kept a file
        // named alone by its path as typed.
        const std::string id = p.rows.count(identityOf(s.student)) != 0 || !s.student.id.empty()
                                   ? identityOf(s.student)
                                   : s.name;
        // The key actually used for the lookup is noted, be it an identity or a name, so that the
        // last loop does not list a matched row as gone.
        seen.insert(id);
        const auto was = p.rows.find(id);
        if (was != p.rows.end() && was->second.scored)
            s.previousScore = was->second.score;
        // The teacher's own grade stands over every rule: --never-lower
        // raises what the rules gave beneath it.
        double &ruled = s.overridden ? s.computed : s.score;
        // An earlier 7 against a present 6 makes the score 7 and keeps 6 as what it would have
        // been. A drop within 0.005 is left alone, and a hand-in that is now missing is never
        // raised. For an overridden row only the value beneath the teacher's grade moves.
        if (was != p.rows.end() && neverLower && scored && was->second.scored &&
            s.verdict != Verdict::NS && ruled < was->second.score - 0.005) {
            s.wouldBe = ruled;
            ruled = was->second.score;
        }
        const std::string now = stateOf(word(s.verdict), scored, s.score, decimal);
        const std::string before =
            was == p.rows.end()
                ? ""
                : stateOf(was->second.verdict, was->second.scored, was->second.score, decimal);
        // A student new to the class has an empty earlier state, which differs from any present
        // one and so is listed. A score raised back to its earlier value is listed only if the
        // verdict changed.
        if (before == now)
            continue;
        Change c;
        c.identity = id;
        c.name = s.name;
        c.before = before;
        c.now = now;
        const std::string a = was == p.rows.end() ? "" : was->second.partsRight, b = partsRight(s);
        // Parts whose state flipped in either direction are named: "ab" before and "bd" now gives
        // "a d".
        for (const char part : task::parts)
            if ((a.find(part) == std::string::npos) != (b.find(part) == std::string::npos))
                c.parts += std::string(c.parts.empty() ? "" : " ") + part;
        g.changes.push_back(c);
    }
    for (const auto &[id, row] : p.rows)
        if (seen.count(id) == 0) {
            // The present state stays empty, which marks a student who is no longer among the
            // rows.
            Change c;
            c.identity = id;
            c.name = row.name;
            c.before = stateOf(row.verdict, row.scored, row.score, decimal);
            g.changes.push_back(c);
        }
}

} // namespace check
