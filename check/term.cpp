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

std::string numberSaid(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

std::string lowered(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool digitsAt(const std::string &s, std::size_t at, std::size_t count, int &value)
{
    if (at + count > s.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

int daysIn(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long daysFromCivil(int y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool valid() const
    {
        return year >= 1970 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
               day <= daysIn(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
               minute <= 59 && second >= 0 && second <= 59;
    }
};

// In the time zone in use; nothing where that zone has no such moment (the
// hour a clock skips in spring). An hour it has twice (the one it goes back
// through in autumn) is the earlier, and `twice` says so.
std::optional<long long> local(const Civil &c, bool *twice = nullptr)
{
    std::optional<long long> earliest;
    int found = 0;
    for (const int summer : {1, 0}) {
        std::tm t{};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        t.tm_isdst = summer;
        const std::time_t at = std::mktime(&t);
        // mktime moves a moment the zone does not have then, and says so.
        if (at == static_cast<std::time_t>(-1) || t.tm_hour != c.hour || t.tm_mday != c.day ||
            t.tm_min != c.minute || t.tm_isdst != summer)
            continue;
        if (!earliest || static_cast<long long>(at) != *earliest)
            ++found;
        earliest =
            earliest ? std::min(*earliest, static_cast<long long>(at)) : static_cast<long long>(at);
    }
    if (twice != nullptr)
        *twice = found > 1;
    return earliest;
}

// Month and weekday names as Moodle's interface languages write them, in
// lower case: a month's index, or -1 for a weekday, which says nothing.
struct Named {
    const char *name;
    int month;
};
const Named names[] = {
    {"january", 1},    {"february", 2},  {"march", 3},       {"april", 4},     {"may", 5},
    {"june", 6},       {"july", 7},      {"august", 8},      {"september", 9}, {"october", 10},
    {"november", 11},  {"december", 12}, {"január", 1},      {"február", 2},   {"március", 3},
    {"április", 4},    {"május", 5},     {"június", 6},      {"július", 7},    {"augusztus", 8},
    {"szeptember", 9}, {"október", 10},  {"januar", 1},      {"februar", 2},   {"märz", 3},
    {"mai", 5},        {"juni", 6},      {"juli", 7},        {"oktober", 10},  {"dezember", 12},
    {"monday", -1},    {"tuesday", -1},  {"wednesday", -1},  {"thursday", -1}, {"friday", -1},
    {"saturday", -1},  {"sunday", -1},   {"hétfő", -1},      {"kedd", -1},     {"szerda", -1},
    {"csütörtök", -1}, {"péntek", -1},   {"szombat", -1},    {"vasárnap", -1}, {"montag", -1},
    {"dienstag", -1},  {"mittwoch", -1}, {"donnerstag", -1}, {"freitag", -1},  {"samstag", -1},
    {"sonntag", -1},
};

} // namespace

std::string useTimeZone(const std::string &name)
{
#ifdef _WIN32
    (void)name;
    return "ezen a gépen a feladat-check nem ismeri az IANA időzónákat: adj meg eltolást a "
           "határidőben (2026-12-20 23:59+01:00)";
#else
    // A name of the zone database, never a path out of it.
    const bool named = !name.empty() && name[0] != '/' && name.find("..") == std::string::npos &&
                       name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789/_+-") == std::string::npos;
    const char *folder = std::getenv("TZDIR");
    const std::string file =
        std::string(folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo") + "/" +
        name;
    std::FILE *f = named ? std::fopen(file.c_str(), "rb") : nullptr;
    char magic[4] = {};
    const bool zone =
        f != nullptr && std::fread(magic, 1, 4, f) == 4 && std::string(magic, 4) == "TZif";
    if (f != nullptr)
        std::fclose(f);
    if (!zone)
        return "nem ismert időzóna: " + shown(name) +
               " (így írd: Europe/Budapest; a gépen a tzdata csomag adja őket)";
    setenv("TZ", name.c_str(), 1);
    tzset();
    return "";
#endif
}

void useFixedOffset(long long seconds)
{
    // POSIX counts the other way: "<+0100>-01:00" is an hour east of UTC.
    const long long a = seconds < 0 ? -seconds : seconds;
    char zone[48];
    std::snprintf(zone, sizeof zone, "<%c%02lld%02lld>%c%02lld:%02lld", seconds < 0 ? '-' : '+',
                  a / 3600, a % 3600 / 60, seconds < 0 ? '+' : '-', a / 3600, a % 3600 / 60);
#ifdef _WIN32
    _putenv_s("TZ", zone);
    _tzset();
#else
    setenv("TZ", zone, 1);
    tzset();
#endif
}

std::string machineZone()
{
    const char *tz = std::getenv("TZ");
    if (tz != nullptr && *tz != '\0')
        return tz[0] == ':' ? tz + 1 : tz;
#ifndef _WIN32
    std::error_code ec;
    const std::string target = fs::read_symlink("/etc/localtime", ec).string();
    const std::size_t at = target.find("zoneinfo/");
    if (!ec && at != std::string::npos)
        return target.substr(at + 9);
#endif
    return "";
}

std::optional<long long> readDateTime(const std::string &given, std::optional<long long> *written)
{
    if (written != nullptr)
        written->reset();
    const std::string s = trimmed(given);
    Civil c;
    if (s.size() < 16 || !digitsAt(s, 0, 4, c.year) || s[4] != '-' || !digitsAt(s, 5, 2, c.month) ||
        s[7] != '-' || !digitsAt(s, 8, 2, c.day) || (s[10] != ' ' && s[10] != 'T') ||
        !digitsAt(s, 11, 2, c.hour) || s[13] != ':' || !digitsAt(s, 14, 2, c.minute))
        return std::nullopt;
    std::size_t at = 16;
    if (at < s.size() && s[at] == ':') {
        if (!digitsAt(s, at + 1, 2, c.second))
            return std::nullopt;
        at += 3;
    }
    if (!c.valid())
        return std::nullopt;
    const std::string zone = trimmed(s.substr(at));
    if (zone.empty())
        return local(c);
    long long offset = 0;
    if (zone != "Z") {
        int h = 0, m = 0;
        const bool colon = zone.size() == 6 && zone[3] == ':';
        if ((zone[0] != '+' && zone[0] != '-') || !(colon || zone.size() == 5) ||
            !digitsAt(zone, 1, 2, h) || !digitsAt(zone, colon ? 4 : 3, 2, m) || h > 14 || m > 59)
            return std::nullopt;
        offset = (zone[0] == '-' ? -1 : 1) * (h * 3600LL + m * 60LL);
    }
    if (written != nullptr)
        *written = offset;
    return daysFromCivil(c.year, c.month, c.day) * 86400 + c.hour * 3600LL + c.minute * 60LL +
           c.second - offset;
}

std::optional<long long> readDuration(const std::string &given)
{
    const std::string s = lowered(trimmed(given));
    long long total = 0;
    std::size_t at = 0;
    while (at < s.size()) {
        std::size_t end = at;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9')
            ++end;
        if (end == at || end - at > 6 || end == s.size())
            return std::nullopt;
        const long long n = std::atoll(s.substr(at, end - at).c_str());
        const char unit = s[end];
        const long long each = unit == 's'   ? 1
                               : unit == 'm' ? 60
                               : unit == 'h' ? 3600
                               : unit == 'd' ? 86400
                                             : 0;
        if (each == 0)
            return std::nullopt;
        total += n * each;
        at = end + 1;
    }
    if (s.empty())
        return std::nullopt;
    return total;
}

std::optional<long long> readMoodleDate(const std::string &given, bool *twice)
{
    Civil c;
    bool year = false, month = false, day = false, time = false;
    int half = 0; // 1: AM, 2: PM
    std::string word;
    const std::string s = lowered(given) + " ";
    for (const char ch : s) {
        if (ch != ' ' && ch != ',') {
            word += ch;
            continue;
        }
        while (!word.empty() && word.back() == '.')
            word.pop_back();
        if (word.empty())
            continue;
        int v = 0;
        if (word.size() == 4 && digitsAt(word, 0, 4, v)) {
            c.year = v;
            year = true;
        } else if (word.size() <= 2 && digitsAt(word, 0, word.size(), v)) {
            c.day = v;
            day = true;
        } else if (word.size() >= 4 && word.size() <= 5 && word[word.size() - 3] == ':' &&
                   digitsAt(word, 0, word.size() - 3, c.hour) &&
                   digitsAt(word, word.size() - 2, 2, c.minute)) {
            time = true;
        } else if (word == "am" || word == "pm") {
            half = word == "am" ? 1 : 2;
        } else {
            bool known = false;
            for (const Named &n : names)
                if (word == n.name) {
                    known = true;
                    if (n.month > 0) {
                        c.month = n.month;
                        month = true;
                    }
                }
            if (!known)
                return std::nullopt;
        }
        word.clear();
    }
    if (half != 0) {
        if (c.hour < 1 || c.hour > 12)
            return std::nullopt;
        c.hour = c.hour % 12 + (half == 2 ? 12 : 0);
    }
    if (!(year && month && day && time) || !c.valid())
        return std::nullopt;
    return local(c, twice);
}

std::string momentSaid(long long at)
{
    const std::time_t t = static_cast<std::time_t>(at);
    char text[32] = {};
    const std::tm *l = std::localtime(&t);
    if (l == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", l) == 0)
        return std::to_string(at);
    return text;
}

std::string durationSaid(long long seconds)
{
    const long long minutes = (seconds + 59) / 60;
    const long long d = minutes / 1440, h = minutes % 1440 / 60, m = minutes % 60;
    if (d > 0)
        return std::to_string(d) + " nap" + (h > 0 ? " " + std::to_string(h) + " óra" : "");
    if (h > 0)
        return std::to_string(h) + " óra" + (m > 0 ? " " + std::to_string(m) + " perc" : "");
    return std::to_string(m) + " perc";
}

std::string identityOf(const Submission &s)
{
    return !s.id.empty() ? s.id : !s.ownName.empty() ? s.ownName : s.name;
}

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
        throw Failure(prefix + "nem olvasható: " + file);
    }
    std::vector<std::vector<std::string>> rows = tableRows(text);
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

std::map<std::string, long long> readTimesFile(const std::string &file, const std::string &column,
                                               std::map<std::string, long long> *relative)
{
    const std::vector<std::vector<std::string>> rows = headedTable(file, {"azonosito", column}, "");
    std::map<std::string, long long> times;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> &row = rows[r];
        if (blankRow(row))
            continue;
        const std::string where = file + " " + std::to_string(r + 1) + ". sora";
        const std::string id = row.empty() ? "" : row[0];
        const std::string date = row.size() < 2 ? "" : row[1];
        if (id.empty())
            throw Failure(where + ": nincs benne azonosító");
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
    const bool times =
        rows[0].size() >= 4 && replaced(lowered(trimmed(rows[0][3])), "ó", "o") == "beadva";
    std::vector<Listed> listed;
    std::set<std::string> ids, files;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> &row = rows[r];
        if (blankRow(row))
            continue;
        const std::string where = "--roster: " + file + " " + std::to_string(r + 1) + ". sora";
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
        const bool climbs = std::any_of(path.begin(), path.end(),
                                        [](const fs::path &part) { return part == ".."; });
        if (!l.file.empty() &&
            (path.is_absolute() || path.has_root_name() || climbs || path == "." || path.empty()))
            throw Failure(where + ": a fájl a letöltés mappáján belüli út legyen, nem " +
                          shown(l.file));
        if (!l.file.empty() && !files.insert(path.generic_string()).second)
            throw Failure(where + ": " + shown(l.file) +
                          " fájlt egy korábbi sor is megnevezi: kié?");
        if (!l.file.empty())
            l.file = path.generic_string();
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

std::vector<std::string> chargeLateness(Grading &g,
                                        const std::map<std::string, std::string> &platformTimes)
{
    const LatePolicy &p = g.options.late;
    std::vector<std::string> warnings;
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
        if (own != p.extensions.end()) {
            l.dueAt = own->second;
            l.extended = true;
        } else if (p.dueGiven) {
            l.dueAt = p.due;
        } else {
            continue;
        }
        l.due = true;
        l.before = s.score;
        l.grace = p.grace;
        l.perDay = p.perDay;
        l.most = p.most;
        long long at = 0;
        const auto trusted = p.submitted.find(id);
        const auto fromPlatform =
            s.student.id.empty() ? platformTimes.end() : platformTimes.find(s.student.id);
        l.newerLeftOut = s.student.newerLeftOut;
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
        if (!l.known)
            l.percent = p.unknownPercent();
        if (l.known && at > l.dueAt) {
            l.seconds = at - l.dueAt;
            l.inGrace = l.seconds <= p.grace;
            if (!l.inGrace) {
                l.days = (l.seconds - p.grace + 86399) / 86400;
                l.percent = std::min(p.most, static_cast<double>(l.days) * p.perDay);
            }
        }
        s.score = l.before * (100 - l.percent) / 100;
        s.late = l;
    }
    return warnings;
}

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
        std::replace(number.begin(), number.end(), ',', '.');
        char *end = nullptr;
        const double score = std::strtod(number.c_str(), &end);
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
    std::map<std::string, Graded *> byIdentity;
    for (Graded &s : g.graded)
        byIdentity[identityOf(s.student)] = &s;
    for (const auto &[id, o] : given) {
        const auto found = byIdentity.find(id);
        if (found == byIdentity.end())
            throw Failure("--override: " + file + ": " + shown(id) +
                          " nincs a beadások között; semmit sem írtam ki");
        if (o.score < 0 || o.score > most + 0.005)
            throw Failure("--override: " + file + ": " + shown(id) + " pontszáma (" +
                          numberSaid(o.score) + ") nem lehet 0-nál kevesebb és " +
                          numberSaid(most) + "-nél több; semmit sem írtam ki");
    }
    for (const auto &[id, o] : given) {
        Graded &s = *byIdentity[id];
        s.overridden = true;
        s.computed = s.score;
        s.score = o.score;
        s.overrideReason = o.reason;
    }
}

std::size_t unknownTimesCharged(const Grading &g)
{
    std::size_t count = 0;
    for (const Graded &s : g.graded)
        count += s.late.due && !s.late.known && s.late.percent > 0 && !s.overridden ? 1 : 0;
    return count;
}

Previous readPrevious(const std::string &file)
{
    Previous p;
    p.file = file;
#ifdef FELADAT_NO_JSON
    throw Failure("--previous: ez a feladat-check JSON olvasó nélkül fordult "
                  "(nlohmann-json3-dev), korábbi pontozást nem olvas");
#else
    const std::string text = readFile(file);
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
            if (ran && parts.is_object() && parts.contains(k) && parts[k].is_number() &&
                sub["inputs_run"].get<double>() > 0 &&
                parts[k].get<double>() == sub["inputs_run"].get<double>())
                r.partsRight += part;
        }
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
    if (p.pointsKnown && !o.points.empty() && !samePoints(p.points, o.points))
        throw Failure("--previous: " + p.file + " más pontokkal készült (" + pointsSaid(p.points) +
                      ", most " + pointsSaid(o.points) +
                      "): a pontszámai nem vethetők össze ezzel a pontozással");
    double most = 0;
    for (const double v : o.points)
        most += v;
    for (const auto &[id, row] : p.rows)
        if (!o.points.empty() && row.scored &&
            !(std::isfinite(row.score) && row.score >= 0 && row.score <= most + 0.005))
            throw Failure("--previous: " + p.file + ": " + shown(row.name) +
                          " korábbi pontszáma nem lehet e pontozás pontszáma (0 és " +
                          numberSaid(most) + " között kellene lennie)");
    const std::string was = fs::path(p.reference).filename().string(),
                      now = fs::path(o.reference).filename().string();
    if (was != now)
        throw Failure("--previous: " + p.file + " egy másik feladat pontozása (a mintamegoldása " +
                      shown(was) + ", most " + shown(now) + "): nincs mihez mérnem");
}

namespace {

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
        seen.insert(id);
        const auto was = p.rows.find(id);
        if (was != p.rows.end() && was->second.scored)
            s.previousScore = was->second.score;
        if (was != p.rows.end() && neverLower && scored && was->second.scored &&
            s.verdict != Verdict::NS && s.score < was->second.score - 0.005) {
            s.wouldBe = s.score;
            s.score = was->second.score;
        }
        const std::string now = stateOf(word(s.verdict), scored, s.score, decimal);
        const std::string before =
            was == p.rows.end()
                ? ""
                : stateOf(was->second.verdict, was->second.scored, was->second.score, decimal);
        if (before == now)
            continue;
        Change c;
        c.identity = id;
        c.name = s.name;
        c.before = before;
        c.now = now;
        const std::string a = was == p.rows.end() ? "" : was->second.partsRight, b = partsRight(s);
        for (const char part : task::parts)
            if ((a.find(part) == std::string::npos) != (b.find(part) == std::string::npos))
                c.parts += std::string(c.parts.empty() ? "" : " ") + part;
        g.changes.push_back(c);
    }
    for (const auto &[id, row] : p.rows)
        if (seen.count(id) == 0) {
            Change c;
            c.identity = id;
            c.name = row.name;
            c.before = stateOf(row.verdict, row.scored, row.score, decimal);
            g.changes.push_back(c);
        }
}

} // namespace check
