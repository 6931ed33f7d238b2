// A task's settings kept in a file beside it (feladat.toml), so that every
// grading of the task over a term takes the same options: its keys are the
// long options without "--" (`late-penalty = 10`, `points = "1,1,1,1"`), a
// switch `true`, an option given more than once an array; a path is
// relative to the file's folder. Read with toml++ (libtomlplusplus-dev).
#ifndef FELADAT_CHECK_CONFIG_H
#define FELADAT_CHECK_CONFIG_H

#include <filesystem>
#include <string>
#include <vector>

namespace check {

// The command line with --config FILE's keys in its place, as the command
// line would give them: an option the command line gives itself is not
// taken from the file, so the command line wins. Throws
// Misuse naming the file, the key and its line: an unknown key, a value of
// the wrong kind, an option of another mode, a file that is no TOML.
std::vector<std::string> withConfig(const std::vector<std::string> &args);

// The options of a command line (not its submissions, nor --config and
// --write-config) as such a file written at `file`: its paths relative to
// the file's folder, every value a string but a switch's `true`.
std::string configText(const std::vector<std::string> &args, const std::filesystem::path &file);

} // namespace check

#endif
