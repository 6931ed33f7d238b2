// JUnit XML, as GitLab's and GitHub's test views read it: a test suite per
// submission, a test case for compiling and one per task part, a failure
// with what the report says of it.
#include "report.h"

#include "words.h"

#include <cstdio>
#include <sstream>

namespace check {

namespace {

// Each line after a line break.
std::string lines(const std::vector<std::string> &each)
{
    // The break goes before each line, so the result can be appended to text that doesn't end in
    // one; an empty list adds nothing.
    std::string text;
    for (const std::string &line : each)
        text += "\n" + line;
    return text;
}

// A name as an identifier: letters, digits and _ only, accents dropped.
std::string identifier(const std::string &name)
{
    // Each of these letters takes two bytes in UTF-8, which is why two bytes are compared and
    // skipped at a time. A letter with another length would not fit this table.
    static const char *const accented[][2] = {
        {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ö", "o"}, {"ő", "o"},
        {"ú", "u"}, {"ü", "u"}, {"ű", "u"}, {"Á", "A"}, {"É", "E"}, {"Í", "I"},
        {"Ó", "O"}, {"Ö", "O"}, {"Ő", "O"}, {"Ú", "U"}, {"Ü", "U"}, {"Ű", "U"}};
    std::string id;
    for (std::size_t i = 0; i < name.size();) {
        bool folded = false;
        for (const auto &pair : accented)
            if (name.compare(i, 2, pair[0]) == 0) {
                id += pair[1];
                i += 2;
                folded = true;
                break;
            }
        if (folded)
            continue;
        // Whatever the table didn't fold is handled byte by byte, so "Kő-1" becomes "Ko_1", and a
        // three-byte character becomes three underscores.
        const unsigned char c = static_cast<unsigned char>(name[i++]);
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        id += plain ? static_cast<char>(c) : '_';
    }
    // An empty name still gives a usable identifier, so the suite's name and the classname are not
    // empty.
    return id.empty() ? std::string("_") : id;
}

// An empty failure means that the case passed, and detail is then dropped. suite and name go into
// the attributes without escaping, so callers must pass the result of identifier or a fixed name;
// failure and detail may be any text, as markup is applied to them.
void testCase(std::ostream &out, const std::string &suite, const std::string &name,
              const std::string &failure, const std::string &detail)
{
    out << "    <testcase classname=\"" << suite << "\" name=\"" << name << "\"";
    if (failure.empty()) {
        out << "/>\n";
        return;
    }
    // Some readers keep only the body: it begins with the message.
    out << ">\n      <failure message=\"" << markup(failure) << "\">"
        << markup(detail.empty() ? failure : failure + "\n" + detail)
        << "</failure>\n    </testcase>\n";
}

} // namespace

std::string gradingJunit(const Grading &g)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"feladat-check\">\n";
    for (const Graded &s : g.graded) {
        // stem drops the folders and the last extension before the name is folded into an
        // identifier.
        const std::string suite = identifier(fs::path(s.name).stem().string());
        const bool none = nothingRan(s.verdict);
        // Starts with the compile case, which fails when nothing ran. Each part then adds one if
        // nothing ran or if it passed fewer inputs than were run: with four parts, a submission
        // that doesn't compile counts 5 failures, and one that is wrong in a single part counts 1.
        int failures = none ? 1 : 0;
        for (std::size_t k = 0; k < task::partCount; ++k)
            failures += none || s.partsPassed[k] < s.ran ? 1 : 0;
        // The runs' wall time: a suite's time, which some schemas require.
        double seconds = 0;
        for (const InputResult &r : s.results)
            seconds += r.ran ? r.judged.outcome.seconds : 0;
        char time[32];
        std::snprintf(time, sizeof time, "%.3f", seconds);
        // The number of tests has to match the cases written below: one per part, one for
        // compiling, and one more when there are findings. Adding a case means changing this sum,
        // and the failures above if it can fail.
        out << "  <testsuite name=\"" << suite << "\" tests=\""
            << task::partCount + (s.findings.empty() ? 1 : 2) << "\" failures=\"" << failures
            << "\" errors=\"0\" time=\"" << time << "\">\n";
        if (!s.variant.empty())
            out << "    <properties>\n      <property name=\"variant\" value=\""
                << markup(s.variant) << "\"/>\n"
                << (s.otherVariant.empty() ? std::string()
                                           : "      <property name=\"other_variant\" value=\"" +
                                                 markup(s.otherVariant) + "\"/>\n")
                << "    </properties>\n";
        // Any verdict with which nothing ran fails this case, with its own message for a compile
        // error. Otherwise the message is empty, the case passes, and the compiler's log is not
        // shown even if it holds warnings.
        testCase(out, suite, "compile",
                 s.verdict == Verdict::CE ? "a forrás nem fordul le"
                 : none                   ? "nincs mit pontozni"
                                          : "",
                 s.compileLog);
        for (std::size_t k = 0; k < task::partCount; ++k) {
            const char part = task::parts[k];
            // Both stay empty for a part that was right on all inputs run, which testCase writes
            // as a pass.
            std::string failure, detail;
            if (none) {
                failure = s.verdict == Verdict::CE ? "nem fordult le" : "nincs mit pontozni";
            } else if (s.partsPassed[k] < s.ran) {
                // With 20 inputs run and 18 of them right, the message gives both numbers and then
                // the submission's verdict, which belongs to the whole submission and not to this
                // part.
                failure = withArticle(partName(part)) + " részfeladat " + std::to_string(s.ran) +
                          " bemenetből " + counted(s.partsPassed[k], ',') + " esetben helyes (" +
                          word(s.verdict) + ")";
                // The smallest failing input belongs to one part, so only that part's case shows
                // it. Other failing parts get a detail only when the checker could not decide.
                if (s.smallest.part == part)
                    detail =
                        "a legkisebb bemenet, amelyen hibás:\n" + s.smallest.input +
                        (s.smallest.stop.stopped
                             ? howItEnded(s.smallest.stop, g.options.limits) + "\n"
                             : "") +
                        "várt:   " + lineShown(s.smallest.expected, s.smallest.expectedLength) +
                        "\nkapott: " + lineShown(s.smallest.actual, s.smallest.actualLength) +
                        (s.smallest.said.empty() ? "" : lines(checkerSaid(s.smallest.said)));
                else if (s.verdict == Verdict::JE)
                    detail = "az ellenőrző nem tudott dönteni ennél a beadásnál: " +
                             shown(s.checkerFailed.reason);
            }
            testCase(out, suite, std::string("part_") + part, failure, detail);
        }
        // A case of its own that passes, the findings its output: they are
        // no verdict.
        if (!s.findings.empty()) {
            std::string said = "nem definiált viselkedés (ahol helyes, ott is csak szerencséből):";
            for (const Finding &f : s.findings)
                said += "\n" + findingSaid(f);
            out << "    <testcase classname=\"" << suite
                << "\" name=\"undefined_behaviour\">\n      <system-out>" << markup(said)
                << "</system-out>\n    </testcase>\n";
        }
        out << "  </testsuite>\n";
    }
    out << "</testsuites>\n";
    return out.str();
}

} // namespace check
