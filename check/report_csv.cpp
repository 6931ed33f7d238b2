#include "report.h"

#include <sstream>

namespace check {

namespace {

// A field as spreadsheets read it back, and never as a formula: a leading
// =, +, -, @ (or a tab or CR before one) is made text by a quote mark.
std::string field(const std::string &raw)
{
    std::string f = shown(raw);
    if (!f.empty() && std::string("=+-@\t\r").find(f[0]) != std::string::npos)
        f = "'" + f;
    if (f.find_first_of(",\"\r\n") == std::string::npos)
        return f;
    std::string q = "\"";
    for (char c : f)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string where(const Input &in)
{
    return in.sample ? "sample:" + in.name : "seed:" + in.name;
}

} // namespace

std::string gradingCsv(const Grading &g)
{
    std::ostringstream csv;
    csv << "submission,verdict,samples_passed,samples,random_passed,random,inputs_run";
    for (char p : task::parts)
        csv << "," << p << "_passed";
    for (std::size_t r = 0; r < ruleCount; ++r)
        csv << "," << rules[r].name;
    csv << ",score,warnings,first_failed,replay,dialogue\n";
    for (const Graded &s : g.graded) {
        const bool ce = s.verdict == Verdict::CE;
        const auto count = [&](int n) { return ce ? std::string() : std::to_string(n); };
        csv << field(s.name) << "," << word(s.verdict) << "," << count(s.samplesPassed) << ","
            << g.samples << "," << count(s.randomPassed) << "," << g.random << "," << s.ran;
        for (int passed : s.partsPassed)
            csv << "," << count(passed);
        for (bool pass : s.passes)
            csv << "," << (pass ? "yes" : "no");
        csv << "," << (g.options.points.empty() ? "" : std::to_string(s.score)) << "," << s.warnings
            << ","
            << (ce ? "compile"
                : s.firstFailed >= 0
                    ? field(where(g.inputs[static_cast<std::size_t>(s.firstFailed)]))
                    : "")
            << "," << field(s.replay) << ","
            << (ce           ? ""
                : s.dialogue ? "yes"
                             : "no")
            << "\n";
    }
    return csv.str();
}

} // namespace check
