/*
 * Converts written dates and durations to seconds and back to text. The date readers collect their
 * fields in a Civil and check it; a date without an offset then goes through local and mktime,
 * while one with an offset is computed by daysFromCivil without consulting the zone. The zone
 * lives in the TZ environment variable, shared by the whole process: useTimeZone and
 * useFixedOffset set it, and mktime and localtime follow it, so it has to be settled before dates
 * are read or said. Text that cannot be read yields an empty optional.
 */
#include "dates.h"

#include "text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace check {

namespace {

// Reads exactly count digits, with no sign or space. On a wrong character value may already hold a
// part of the number, so callers must go by the result. They ask for at most four digits, which an
// int holds easily.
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

// month must be 1 to 12, as it indexes the table; Civil::valid tests the month before it calls
// this. 2000 is a leap year, 1900 is not.
int daysIn(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long daysFromCivil(int y, int m, int d)
{
    // Years are counted from March, which puts the leap day at the very end: January and February
    // belong to the year before.
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // The day within the March-based year, from 0: 1 March gives 0, 1 January gives 306.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, 146097 days; 719468 shifts the zero to the epoch. For 1970-01-01, era
    // is 4 and doe 135080, and 584388 + 135080 - 719468 is 0.
    return era * 146097 + doe - 719468;
}

struct Civil {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool valid() const
    {
        // The order matters: daysIn runs only once the month is known to be in range. A leap
        // second, 60, is refused.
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
    // Asks mktime for the clock time once as summer time and once as standard time, and keeps an
    // answer only if the fields come back unchanged. In Budapest, 2024-10-27 02:30 passes both
    // ways, as 00:30 and 01:30 UTC, so found is 2 and the first is returned; 2024-03-31 02:30
    // passes neither.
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
// Compared with whole words already lowered. A spelling that languages share, such as "november",
// stands once.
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
    // TZDIR, where set and not empty, replaces the usual folder of the zone database.
    const char *folder = std::getenv("TZDIR");
    const std::string file =
        std::string(folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo") + "/" +
        name;
    std::FILE *f = named ? std::fopen(file.c_str(), "rb") : nullptr;
    char magic[4] = {};
    // Compiled zone files begin with these four bytes, so a folder name such as "Europe", or a
    // text file lying beside the zones, is refused. The check is needed because the C library
    // reports no error for an unknown TZ.
    const bool zone =
        f != nullptr && std::fread(magic, 1, 4, f) == 4 && std::string(magic, 4) == "TZif";
    if (f != nullptr)
        std::fclose(f);
    if (!zone)
        return "nem ismert időzóna: " + shown(name) +
               " (így írd: Europe/Budapest; a gépen a tzdata csomag adja őket)";
    setenv("TZ", name.c_str(), 1);
    // Makes the C library take up the new TZ now, as not every time function is bound to look at
    // it again.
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
    // TZ comes before the system's setting, so after useTimeZone or useFixedOffset has set it,
    // this returns their value. Ask for the machine's zone before calling them.
    const char *tz = std::getenv("TZ");
    if (tz != nullptr && *tz != '\0')
        return tz[0] == ':' ? tz + 1 : tz;
#ifndef _WIN32
    std::error_code ec;
    // Often a link such as /usr/share/zoneinfo/Europe/Budapest; what follows the nine characters
    // of "zoneinfo/" is the name. Where it is no link, ec is set and the name stays empty.
    const std::string target = std::filesystem::read_symlink("/etc/localtime", ec).string();
    const std::size_t at = target.find("zoneinfo/");
    if (!ec && at != std::string::npos)
        return target.substr(at + 9);
#endif
    return "";
}

std::optional<long long> readDateTime(const std::string &given, std::optional<long long> *written)
{
    // Cleared first, so it is empty after a failure and for a date written without an offset.
    if (written != nullptr)
        written->reset();
    const std::string s = trimmed(given);
    Civil c;
    // The length test comes first, as it covers the fixed positions read after it: "2026-12-20
    // 23:59" has 16 characters.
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
    // Trimmed, so a space may stand before the offset.
    const std::string zone = trimmed(s.substr(at));
    if (zone.empty())
        return local(c);
    long long offset = 0;
    if (zone != "Z") {
        int h = 0, m = 0;
        // Accepts "+01:00" and "+0100"; the minutes start at 4 or 3 accordingly.
        const bool colon = zone.size() == 6 && zone[3] == ':';
        if ((zone[0] != '+' && zone[0] != '-') || !(colon || zone.size() == 5) ||
            !digitsAt(zone, 1, 2, h) || !digitsAt(zone, colon ? 4 : 3, 2, m) || h > 14 || m > 59)
            return std::nullopt;
        offset = (zone[0] == '-' ? -1 : 1) * (h * 3600LL + m * 60LL);
    }
    if (written != nullptr)
        *written = offset;
    // The offset is subtracted because east of UTC the clock is ahead: 23:59+01:00 is 22:59 UTC.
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
        // A number needs digits and a unit after them, so "30" and "1h 30m" are refused. Six
        // digits at most keep the product far inside long long.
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
        // Parts add up in whatever order they come: "1h30m" is 3600 + 1800 = 5400.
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
    // The added space ends the last word, which would otherwise never be looked at.
    const std::string s = lowered(given) + " ";
    for (const char ch : s) {
        if (ch != ' ' && ch != ',') {
            word += ch;
            continue;
        }
        // Drops the full stops of forms such as "2024. december 16.".
        while (!word.empty() && word.back() == '.')
            word.pop_back();
        if (word.empty())
            continue;
        int v = 0;
        // Words are told apart by shape, not by position, which lets one loop read the different
        // orders: four digits are the year, one or two the day, and a colon before the last two
        // marks the time.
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
            // One unknown word rejects the whole date.
            if (!known)
                return std::nullopt;
        }
        word.clear();
    }
    if (half != 0) {
        if (c.hour < 1 || c.hour > 12)
            return std::nullopt;
        // Applied after the loop, when the hour is known: 12 AM becomes 0, 12 PM stays 12, 1 PM
        // becomes 13.
        c.hour = c.hour % 12 + (half == 2 ? 12 : 0);
    }
    // The flags tell a part that was read from a field still at its default.
    if (!(year && month && day && time) || !c.valid())
        return std::nullopt;
    return local(c, twice);
}

std::string momentSaid(long long at)
{
    const std::time_t t = static_cast<std::time_t>(at);
    char text[32] = {};
    // Uses the zone in TZ; a moment that cannot be broken down or formatted is said as its plain
    // number of seconds.
    const std::tm *l = std::localtime(&t);
    if (l == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", l) == 0)
        return std::to_string(at);
    return text;
}

std::string durationSaid(long long seconds)
{
    // Rounded up to whole minutes, so 61 seconds are "2 perc" and a short remainder is not said as
    // zero.
    const long long minutes = (seconds + 59) / 60;
    const long long d = minutes / 1440, h = minutes % 1440 / 60, m = minutes % 60;
    // From a day up the minutes are left out: 1 day, 3 hours and 20 minutes are "1 nap 3 óra".
    if (d > 0)
        return std::to_string(d) + " nap" + (h > 0 ? " " + std::to_string(h) + " óra" : "");
    if (h > 0)
        return std::to_string(h) + " óra" + (m > 0 ? " " + std::to_string(m) + " perc" : "");
    return std::to_string(m) + " perc";
}

} // namespace check
