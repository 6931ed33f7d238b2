// Dates and durations as the teacher and the platforms write them, read and
// said in one time zone for the whole process: the calendar, the zone rule,
// Moodle's forms in three languages. Nothing of grading.
#ifndef FELADAT_CHECK_DATES_H
#define FELADAT_CHECK_DATES_H

#include <optional>
#include <string>

namespace check {

// The time zone every date without an offset is read and said in: an IANA
// name ("Europe/Budapest", summer time included), or a fixed offset in
// seconds east of UTC. For the whole process, before any date is read.
// Empty where it is taken; otherwise why not, in Hungarian.
std::string useTimeZone(const std::string &name);
void useFixedOffset(long long seconds);
// The machine's own zone by name ("Europe/Budapest"), where it says one.
std::string machineZone();

// "2026-12-20 23:59" (seconds, a "T" between, and an offset such as "+01:00"
// or "Z" may be given), in the time zone in use unless an offset is: the
// seconds since the epoch. Nothing where it is no such date. Where
// `offset` is given, the offset written, if one was.
std::optional<long long> readDateTime(const std::string &text,
                                      std::optional<long long> *offset = nullptr);

// "15m", "2h", "1d", "1h30m", "90s": in seconds. Nothing where it is none.
std::optional<long long> readDuration(const std::string &text);

// A date as Moodle's interface writes it, in the time zone in use:
// "Monday, 16 December 2024, 10:12 AM", "2024. december 16., hétfő, 10:12",
// or in German. Nothing where a part of it is not read: never guessed. An
// hour the clocks go through twice (summer time's end) is the earlier, and
// `twice`, where given, says so.
std::optional<long long> readMoodleDate(const std::string &text, bool *twice = nullptr);

// A moment in the time zone in use, "2026-12-20 23:59".
std::string momentSaid(long long at);
// "1 nap 3 óra", "2 óra 5 perc", "15 perc".
std::string durationSaid(long long seconds);

} // namespace check

#endif
