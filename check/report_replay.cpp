#include "report.h"

namespace check {

namespace {

// The command that grades `submission` again on the input that `inputs`
// (the options that name it) names.
std::string replayWith(const GradeOptions &o, const Graded &sub, const std::string &inputs)
{
    const std::string &submission = sub.student.regrade;
    std::error_code ec;
    std::string s =
        "feladat-check --reference " + shellQuoted(fs::absolute(o.reference, ec).string()) + inputs;
    for (const std::string &w : o.replayOptions)
        s += " " + shellQuoted(w);
    if (!sub.variant.empty())
        s += " --variants " + shellQuoted(fs::absolute(o.variantsFile, ec).string()) +
             " --variant " + shellQuoted(sub.variant);
    return s + " -- " + shellQuoted(fs::absolute(submission, ec).string());
}

} // namespace

std::string replayCommand(const Grading &g, const Graded &s)
{
    if (s.student.regrade.empty() || s.firstFailed < 0 ||
        s.inputsFrom + static_cast<std::size_t>(s.firstFailed) >= g.inputs.size())
        return "";
    const Input &in = inputOf(g, s, static_cast<std::size_t>(s.firstFailed));
    return replayWith(g.options, s,
                      in.sample ? " --samples " + shellQuoted(in.file.string()) + " --random 0"
                                : " --random 1 --seed " + std::to_string(in.seed));
}

// The shrunk input has no seed: the command writes it to a file first.
std::string shrunkReplayCommand(const Grading &g, const Graded &s)
{
    if (s.student.regrade.empty() || s.smallest.part == '\0')
        return "";
    std::error_code ec;
    const std::string file =
        shellQuoted((fs::temp_directory_path(ec) / "feladat-kicsi.in").string());
    return "printf '%s' " + shellQuoted(s.smallest.input) + " > " + file + " && " +
           replayWith(g.options, s, " --samples " + file + " --random 0");
}

} // namespace check
