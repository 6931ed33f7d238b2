// feladat-check's options, a row each: what it takes, what it does (in
// Hungarian), its default and its choices. The parse, --help, the manual page
// and the shell's completion are all made from the rows, so an option is
// added in one place and shows everywhere.
#ifndef FELADAT_CHECK_OPTIONS_H
#define FELADAT_CHECK_OPTIONS_H

#include "grading.h"
#include "report.h"
#include "task.h"
#include "variants.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace check {

// The user's mistake on the command line: said with the usage, status 2.
struct Misuse : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum Mode {
    CheckSamples = 1,
    Grade = 2,
    WriteExpected = 4,
    VariantOf = 8,
    WriteHandouts = 16,
    TermGradebook = 32
};

struct Parsed {
    GradeOptions grade;
    std::string samples;
    std::string source;             // --source: the program's own, for the samples' second look
    std::string previous, changes;  // --previous, --changes
    std::string overrides;          // --override: the teacher's own grades' file
    std::string writeConfig;        // --write-config: where this grading's options go
    Variants variants;              // --variants and how they are handed out; no rows: none
    std::string variantOf;          // --variant-of: the identity whose variant to say
    std::string handouts, taskText; // --handouts, --task-text
    bool neverLower = false;
    bool samplesGiven = false, seedGiven = false, verdictStatus = false, vpl = false;
    bool help = false, version = false;
    std::size_t part = task::partCount; // --part: only this one's line; partCount: all
    std::string csv, json, junit, html, feedback, worksheet, writeExpected;
    const CsvDialect *dialect = &csvDialects[0];
    double seconds = 2, megabytes = 256;
    unsigned long cacheMegabytes = 512; // --cache-size
    // --checker-args as given, each with its part ('\0': the whole output's checker).
    std::vector<std::pair<char, std::string>> checkerArguments;
    Parsed();
};

// One value an option takes, and what it means where that needs saying.
struct Choice {
    std::string name, gloss;
};

// What a shell offers for an option's value.
enum class Completes { Nothing, File, Folder, Command, Choice };

// What an option needs beside it: `lacking` says, after the parse, that it
// is missing (in the mode of the command); `said` is why, in Hungarian.
struct Need {
    std::function<bool(const Parsed &, Mode)> lacking;
    std::string said;
};

struct Option {
    const char *name;
    const char *alias; // a short spelling, or nullptr
    const char *shape; // its value as the help names it; nullptr: it takes none
    Completes completes;
    int modes;     // where it may be given
    bool replayed; // the replay command repeats it
    // In Hungarian; "{}" stands for the choices, listed from their table.
    std::string help;
    std::vector<Choice> choices; // empty: any value its apply takes
    // The default as the help says it, read off a Parsed made by no option
    // where it can be; null: none said.
    std::function<std::string(const Parsed &)> byDefault;
    // Given a value among the choices, where there are choices.
    std::function<void(Parsed &, const std::string &)> apply;
    // Checked for every option given, once all are applied: "--OPTION: said".
    std::vector<Need> needs;
};

const std::vector<Option> &options();

// "a, b, c vagy d"; glossed: each with its gloss, where it has one.
std::string listed(const std::vector<Choice> &choices, bool glossed);

// Mode from the options it names; then every option applied and checked
// against the others. Throws Misuse.
Mode modeOf(const std::vector<std::string> &args);
Parsed parse(Mode mode, const std::vector<std::string> &args);

// Made from the rows (and the exit statuses from the verdict table).
std::string usage();
std::string manualPage(const std::string &version);
std::string bashCompletion();

} // namespace check

#endif
