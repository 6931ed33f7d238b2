/*
 * Writes limits as one line of text and reads it back, and judges a run's measured output and
 * times against them, keeping no state between calls.
 */
#include "run_limits.h"

#include <cstdio>

namespace check {

std::string spelled(const Limits &l)
{
    char text[128];
    std::snprintf(text, sizeof text, "%.17g %llu %llu %d", l.seconds,
                  static_cast<unsigned long long>(l.memoryBytes),
                  static_cast<unsigned long long>(l.outputBytes), l.processes);
    if (l.treeBytes == 0)
        return text;
    return text + (" " + std::to_string(l.treeBytes));
}

// On false, seconds and processes may already be overwritten; the byte limits are not.
bool readSpelled(const std::string &text, Limits &l)
{
    unsigned long long memory = 0, output = 0, tree = 0;
    int used = 0, usedAll = 0;
    // Each %n stores the length matched so far, so anything after the last number fails the size
    // comparison below.
    const int read = std::sscanf(text.c_str(), "%lf %llu %llu %d%n %llu%n", &l.seconds, &memory,
                                 &output, &l.processes, &used, &tree, &usedAll);
    if (read == 5 && tree > 0)
        used = usedAll;
    // A fifth number of 0 is refused, since spelled() leaves it out.
    if (read < 4 || (read == 5 && tree == 0) || static_cast<std::size_t>(used) != text.size())
        return false;
    l.memoryBytes = memory;
    l.outputBytes = output;
    l.treeBytes = read == 5 ? tree : 0;
    return true;
}

Past pastLimits(const Limits &l, bool stoppedForOutput, std::uint64_t written, bool stoppedForTime,
                double wall, double cpu)
{
    if (stoppedForOutput || (l.outputBytes > 0 && written > l.outputBytes))
        return Past::Output;
    if (stoppedForTime || (l.seconds > 0 && (wall > l.seconds || cpu > l.seconds)))
        return Past::Time;
    return Past::None;
}

bool reachedOnItsOwn(const Limits &l, double cpu)
{
    // Under a limit of 2 seconds, about 1.96 of processor time is enough.
    return l.seconds > 0 && cpu >= l.seconds * ownTimeShare;
}

} // namespace check
