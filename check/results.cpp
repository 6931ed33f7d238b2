/*
 * Turns run results and shrunk inputs into lists of strings for the cache and back, and builds the
 * text keys they are filed under. The keys share one block for the checker, limits, rule and
 * teacher's checkers, then add what is particular to their kind. An empty key means the result has
 * no identity: storing then does nothing and looking up finds nothing. Writer and reader agree
 * only by the order of the values, so a change to one needs the same change in the other.
 */
#include "results.h"

#include "cache.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace check {

namespace {

// The length in front keeps joined strings apart: "a" and "bc" give "1:a2:bc", while "ab" and "c"
// give "2:ab1:c", so two different sets of parts cannot make the same key.
std::string lengthed(const std::string &s)
{
    return std::to_string(s.size()) + ":" + s;
}

// What besides the program and the input decides a run's result; empty
// where some part of it has no known identity.
std::string decidedBy(const GradeOptions &o, const std::vector<Checker> &checkers)
{
    const std::string self = checkerIdentity();
    if (self.empty())
        return "";
    std::ostringstream s;
    s << self << "\nlimits " << spelled(o.limits) << "\nrule " << o.acRule << " dialogue "
      << o.requireDialogue << "\nprotocol " << static_cast<int>(o.protocol) << "\n";
    // One checker without an identity empties the whole text, and the keys built on it with it.
    // The order of the checkers and of their arguments counts: the same ones in another order make
    // another key.
    for (const Checker &c : checkers) {
        if (c.program.identity.empty())
            return "";
        s << "checker " << (c.part == '\0' ? '-' : c.part) << " " << lengthed(c.program.identity);
        for (const std::string &word : c.arguments)
            s << " " << lengthed(word);
        s << "\n";
    }
    return s.str();
}

std::string exactly(double d)
{
    // Seventeen significant digits bring a double back to the same value when read. The longest
    // such text, as in -1.7976931348623157e+308, has 24 characters, well within the buffer.
    char s[40];
    std::snprintf(s, sizeof s, "%.17g", d);
    return s;
}

// A checker's points per part, each to the last bit; empty for none.
std::string credits(const std::vector<double> &v)
{
    std::string s;
    for (const double c : v)
        s += (s.empty() ? "" : " ") + exactly(c);
    return s;
}

// Reading must stop because the text ran out: "0.5 x" stops at the x, before the end, and is
// refused. An empty text is accepted as no credits; otherwise there must be one number for each
// part. Values are appended, so v has to come in empty.
bool uncredits(const std::string &s, std::vector<double> &v)
{
    std::istringstream in(s);
    for (double c; in >> c;)
        v.push_back(c);
    return in.eof() && (v.empty() || v.size() == task::partCount);
}

// The numbers of a result, in the order they are written.
struct Numbers {
    std::vector<long long> n;
    std::size_t at = 0;
    // Past the end this gives 0 and leaves `at` in place, so a reader can take its fixed run of
    // numbers without checking each, then compare `at` with the size to find any left unread.
    long long next() { return at < n.size() ? n[at++] : 0; }
};

Numbers numbersOf(const std::string &s)
{
    Numbers r;
    std::istringstream in(s);
    for (long long x = 0; in >> x;)
        r.n.push_back(x);
    return r;
}

} // namespace

std::string bitsOf(const std::vector<bool> &v)
{
    std::string s;
    for (const bool b : v)
        s += b ? '1' : '0';
    return s;
}

// Any character but '1' reads as false, and the length of the text is the number of flags.
std::vector<bool> bitsFrom(const std::string &s)
{
    std::vector<bool> v;
    for (const char c : s)
        v.push_back(c == '1');
    return v;
}

std::string runKey(const Program &program, const Input &in, const GradeOptions &o,
                   const std::vector<Checker> &checkers)
{
    const std::string by = decidedBy(o, checkers);
    if (by.empty() || program.identity.empty())
        return "";
    // The input goes in by its content, not its path, so a renamed file still finds its results
    // and an edited one does not. The number in the first line is part of the key: changing it
    // leaves entries written in an earlier form unmatched.
    return "submission run 3\n" + by + lengthed(program.identity) + lengthed(readFile(in.file)) +
           lengthed(in.expected) + lengthed(in.dialogue);
}

// The output itself stands in the key instead of the program that printed it, so references
// printing the same on an input share one acceptance.
std::string acceptedKey(const Input &in, const std::string &output, const GradeOptions &o,
                        const std::vector<Checker> &checkers)
{
    const std::string by = decidedBy(o, checkers);
    if (by.empty())
        return "";
    return "reference accepted\n" + by + lengthed(readFile(in.file)) + lengthed(output) +
           lengthed(in.expected);
}

void keepRun(const std::string &key, const InputResult &res, const Limits &limits)
{
    const Outcome &o = res.judged.outcome;
    // A checker that failed is mended before the next grading: it decides then.
    if (key.empty() || !res.ran || o.kind == Outcome::NotStarted ||
        (o.kind == Outcome::TimedOut && !timedOutOnItsOwn(o, limits)) ||
        res.judged.verdict == Verdict::JE)
        return;
#ifdef SIGKILL
    // The system's last resort when memory runs short, as much as anyone's.
    if (o.kind == Outcome::Killed && o.code == SIGKILL)
        return;
#endif
    const Judged &j = res.judged;
    const Difference &d = j.difference;
    std::ostringstream n;
    // Sixteen numbers, read back by keptRun in this order. The last two count the wrong lines and
    // the checkers' words, which follow the ten fixed values and could not be told apart without
    // them.
    n << static_cast<int>(j.verdict) << " " << static_cast<int>(o.kind) << " " << o.code << " "
      << j.bom << " " << j.outOfMemory << " " << res.dialogueSame << " " << res.errorsCut << " "
      << static_cast<int>(d.kind) << " " << d.line << " " << d.expectedHas << " " << d.actualHas
      << " " << d.expectedLength << " " << d.actualLength << " " << res.outputBytes << " "
      << res.wrongLines.size() << " " << j.said.size();
    std::vector<std::string> values = {n.str(),
                                       exactly(o.seconds),
                                       o.detail,
                                       bitsOf(j.passes),
                                       bitsOf(j.parts),
                                       d.expected,
                                       d.actual,
                                       res.dialogueChange.expected,
                                       res.dialogueChange.actual,
                                       credits(j.credit)};
    values.insert(values.end(), res.wrongLines.begin(), res.wrongLines.end());
    values.insert(values.end(), j.said.begin(), j.said.end());
    keep(key, values);
}

// Anything that does not fit the expected form counts as not kept, and the caller gets nullopt.
std::optional<InputResult> keptRun(const std::string &key)
{
    const auto v = key.empty() ? std::nullopt : cached(key);
    if (!v || v->size() < 10)
        return std::nullopt;
    Numbers n = numbersOf((*v)[0]);
    InputResult res;
    // Not stored, because keepRun refuses a result that did not run.
    res.ran = true;
    Judged &j = res.judged;
    Outcome &o = j.outcome;
    Difference &d = j.difference;
    j.verdict = static_cast<Verdict>(n.next());
    o.kind = static_cast<Outcome::Kind>(n.next());
    o.code = static_cast<int>(n.next());
    j.bom = n.next() != 0;
    j.outOfMemory = n.next() != 0;
    res.dialogueSame = n.next() != 0;
    res.errorsCut = n.next() != 0;
    d.kind = static_cast<Difference::Kind>(n.next());
    d.line = static_cast<std::size_t>(n.next());
    d.expectedHas = n.next() != 0;
    d.actualHas = n.next() != 0;
    d.expectedLength = static_cast<std::size_t>(n.next());
    d.actualLength = static_cast<std::size_t>(n.next());
    res.outputBytes = static_cast<std::size_t>(n.next());
    const auto wrong = static_cast<std::size_t>(n.next());
    const auto said = static_cast<std::size_t>(n.next());
    // With 2 wrong lines and 3 said, there must be 15 values: 10 and 11 are the wrong lines, 12 to
    // 14 what was said. This check has to come before the tail is split by these counts.
    if (n.at != n.n.size() || v->size() != 10 + wrong + said)
        return std::nullopt;
    o.seconds = std::strtod((*v)[1].c_str(), nullptr);
    o.detail = (*v)[2];
    j.passes = bitsFrom((*v)[3]);
    j.parts = bitsFrom((*v)[4]);
    d.expected = (*v)[5];
    d.actual = (*v)[6];
    res.dialogueChange = {(*v)[7], (*v)[8]};
    if (!uncredits((*v)[9], j.credit))
        return std::nullopt;
    res.wrongLines.assign(v->begin() + 10, v->begin() + 10 + static_cast<std::ptrdiff_t>(wrong));
    j.said.assign(v->begin() + 10 + static_cast<std::ptrdiff_t>(wrong), v->end());
    return res;
}

// Part and verdict are in the key, so one input failing in two ways has an entry for each. The
// elements go in their given order, with a space after each so that 1 and 23 differ from 12 and 3.
std::string shrinkKey(const Program &reference, const Program &submission,
                      const std::vector<long long> &elements, std::size_t k, Verdict verdict,
                      const GradeOptions &o, const std::vector<Checker> &checkers)
{
    const std::string by = decidedBy(o, checkers);
    if (by.empty() || reference.identity.empty() || submission.identity.empty())
        return "";
    std::ostringstream s;
    s << "shrink 1\n"
      << by << lengthed(reference.identity) << lengthed(submission.identity) << "\npart " << k
      << " verdict " << static_cast<int>(verdict) << "\ndomain " << o.kind.domain.countLo << " "
      << o.kind.domain.countHi << " " << o.kind.domain.lo << " " << o.kind.domain.hi << "\n";
    for (const long long e : elements)
        s << e << " ";
    return s.str();
}

void keepShrink(const std::string &key, const Shrunk &s)
{
    if (key.empty())
        return;
    const Stop &t = s.stop;
    // Nine values, the count keptShrink insists on. The part is one character even when it is
    // '\0', so its string still has length 1 on reading.
    keep(key, {std::string(1, s.part), s.input, s.expected, s.actual,
               std::to_string(s.expectedLength) + " " + std::to_string(s.actualLength),
               std::to_string(t.stopped) + " " + std::to_string(static_cast<int>(t.outcome.kind)) +
                   " " + std::to_string(t.outcome.code) + " " + std::to_string(t.outOfMemory),
               exactly(t.outcome.seconds), t.outcome.detail, s.said});
}

std::optional<Shrunk> keptShrink(const std::string &key)
{
    const auto v = key.empty() ? std::nullopt : cached(key);
    if (!v || v->size() != 9 || (*v)[0].size() != 1)
        return std::nullopt;
    Shrunk s;
    s.part = (*v)[0][0];
    s.input = (*v)[1];
    s.expected = (*v)[2];
    s.actual = (*v)[3];
    Numbers n = numbersOf((*v)[4]);
    s.expectedLength = static_cast<std::size_t>(n.next());
    s.actualLength = static_cast<std::size_t>(n.next());
    Numbers t = numbersOf((*v)[5]);
    s.stop.stopped = t.next() != 0;
    s.stop.outcome.kind = static_cast<Outcome::Kind>(t.next());
    s.stop.outcome.code = static_cast<int>(t.next());
    s.stop.outOfMemory = t.next() != 0;
    if (n.at != n.n.size() || t.at != t.n.size())
        return std::nullopt;
    s.stop.outcome.seconds = std::strtod((*v)[6].c_str(), nullptr);
    s.stop.outcome.detail = (*v)[7];
    s.said = (*v)[8];
    return s;
}

} // namespace check
