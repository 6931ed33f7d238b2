// What every platform shares of platform.h: the words for an outcome.
#include "platform.h"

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
    return o.kind == Outcome::TimedOut && limits.seconds > 0 &&
           o.cpuSeconds >= limits.seconds * ownTimeShare;
}

} // namespace check
