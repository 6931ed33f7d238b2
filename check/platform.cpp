// What every platform shares of platform.h: the words for an outcome, and
// how forEach's work hands back what it threw.
#include "platform.h"

#include <exception>

namespace check {

std::string describe(const Outcome &o)
{
    switch (o.kind) {
    case Outcome::Exited:
        return "a program hibakóddal ért véget (kilépési kód: " + std::to_string(o.code) + ")";
    case Outcome::Killed:
        return killedText(o);
    case Outcome::TimedOut:
        return "túllépte az időkorlátot";
    case Outcome::OutputLimit:
        return "túl sok kimenetet írt";
    case Outcome::NotStarted:
        break;
    }
    return "nem indult el: " + o.detail;
}

bool timedOutOnItsOwn(const Outcome &o, const Limits &limits)
{
    return o.kind == Outcome::TimedOut && reachedOnItsOwn(limits, o.cpuSeconds);
}

void forEach(std::size_t count, unsigned jobs, const std::function<void(std::size_t)> &work)
{
    // An exception leaving a thread would end the whole process.
    std::vector<std::exception_ptr> thrown(count);
    spread(count, jobs, [&](std::size_t i) {
        try {
            work(i);
        } catch (...) {
            thrown[i] = std::current_exception();
        }
    });
    for (const std::exception_ptr &e : thrown)
        if (e)
            std::rethrow_exception(e);
}

#if !defined(__linux__)
// No sandbox here (Windows, another POSIX system): each run is a run of its
// own, and no process is the sandbox's helper.
struct Box::Inside {};

Box::Box(const std::string &, const std::vector<std::string> &, int, std::uint64_t)
    : inside(nullptr)
{
}

Box::~Box() = default;

bool Box::takes(const Run &) const
{
    return false;
}

Outcome Box::run(const Run &r)
{
    return check::run(r);
}

int runInsideSandbox(int, char **)
{
    return -1;
}
#endif

} // namespace check
