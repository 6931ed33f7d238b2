// What a run may use, and the one rule for how a run ended against it. The
// limits cross the sandbox's socket and make part of every cache key in one
// spelling, made and read here.
#ifndef FELADAT_CHECK_RUN_LIMITS_H
#define FELADAT_CHECK_RUN_LIMITS_H

#include <cstdint>
#include <string>

namespace check {

struct Limits {
    double seconds = 0; // wall time, and CPU time of the whole run; 0: none
    std::uint64_t memoryBytes =
        0; // per process: address space (POSIX) or committed memory (Windows); 0: none
    std::uint64_t outputBytes = 0; // standard output kept before the run is stopped; 0: none
    int processes = 0;             // processes and threads at once, the first included; 0: none
    // Resident memory of the whole run, every process it started included,
    // watched while it runs (a sandboxed run only); 0: none
    std::uint64_t treeBytes = 0;
};

// "2 268435456 16777216 64": every field, the seconds to the last bit, so
// that reading it back gives the same limits; the tree's bound after them
// where there is one, so that the keys of runs without one stay as they were.
std::string spelled(const Limits &l);
// spelled()'s text back; false where it is not one.
bool readSpelled(const std::string &text, Limits &l);

// Which limit a run that ended went past. Output comes first: a flood that
// also ran out of time is a flood.
enum class Past { None, Output, Time };
// stoppedFor...: the run was stopped for that limit; written: the bytes of
// standard output it wrote where they are counted (0 where not); wall and
// cpu: its times in seconds.
Past pastLimits(const Limits &l, bool stoppedForOutput, std::uint64_t written, bool stoppedForTime,
                double wall, double cpu);

// The share of the time limit its processor time must reach for a time-out
// to be the program's own (an endless loop), as on any machine however
// quiet: starting the program and stopping it take a little that the
// processor time does not show.
constexpr double ownTimeShare = 0.98;
bool reachedOnItsOwn(const Limits &l, double cpu);

} // namespace check

#endif
