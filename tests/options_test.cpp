// The option table against what is made from it: the help, the manual page
// as man shows it, and the completion as bash runs it.
#include "checker.h"
#include "compare.h"
#include "options.h"
#include "program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// What `man -l` shows of the built page, on one wide line per paragraph;
// empty where there is no man.
std::string manualShown()
{
    // The caller takes the empty string as "no manual here" and skips its manual checks, so a
    // machine without man still passes.
    if (!std::filesystem::exists("/usr/bin/man"))
        return "";
    TempFile out, err;
    // MANUAL_PATH arrives as `$0` of the `-c` script, so the shell never parses the path as code.
    // The wide MANWIDTH keeps a phrase of several words on one line, where a plain find can match
    // it.
    const int status = runCommand(
        {"/bin/sh", "-c", "MANWIDTH=400 MAN_KEEP_FORMATTING=0 man -l \"$0\"", MANUAL_PATH},
        "/dev/null", out.path, err.path);
    EXPECT_EQ(status, 0) << err.read();
    // Bold and underline are made by striking a character over: the last stands.
    std::string shown;
    // For example, "N\bNA\bA" comes out as "NA": each backspace removes the character before it,
    // and the one struck over it is then appended.
    for (char c : out.read()) {
        if (c != '\b') {
            shown += c;
            continue;
        }
        // A UTF-8 character may take several bytes, and one backspace must remove them all.
        // Continuation bytes have the form 10xxxxxx, so for C3 A9 this loop drops A9 (A9 & C0 =
        // 80) and stops at C3, which the step below drops.
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80)
            shown.pop_back();
        // A backspace with nothing before it is ignored; pop_back on an empty string would be
        // undefined.
        if (!shown.empty())
            shown.pop_back();
    }
    return shown;
}

// The words bash's completion offers for a command line whose last word is
// being typed; `folder` is the working folder.
std::vector<std::string> completed(const std::vector<std::string> &line,
                                   const std::string &folder = "")
{
    // The command takes index 0 of COMP_WORDS, so the last word of `line` has index line.size(),
    // the value given to COMP_CWORD below.
    std::string words = "feladat-check";
    for (const std::string &w : line) {
        std::string q = "'";
        // Nothing is special inside single quotes but the quote itself, so that one closes the
        // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        for (char c : w)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        words += " " + q + "'";
    }
    // The steps are joined with &&, so a failure to source the file or a nonzero return of the
    // completion function shows up in the exit status checked below.
    const std::string script = "source \"$0\" && COMP_WORDS=(" + words +
                               ") && COMP_CWORD=" + std::to_string(line.size()) +
                               " && _feladat_check && printf '%s\\n' \"${COMPREPLY[@]}\"";
    TempFile out, err;
    const int status = runCommand({"/bin/bash", "-c", script, COMPLETION_PATH}, "/dev/null",
                                  out.path, err.path, 30, folder);
    EXPECT_EQ(status, 0) << err.read();
    std::vector<std::string> offered;
    std::istringstream in(out.read());
    // One offer per line, so a file name with spaces stays one entry. With an empty COMPREPLY
    // printf still writes one bare newline, which the empty test drops.
    for (std::string w; std::getline(in, w);)
        if (!w.empty())
            offered.push_back(w);
    // The order of the offers is not under test; callers must compare with a sorted list.
    std::sort(offered.begin(), offered.end());
    return offered;
}

bool has(const std::vector<std::string> &list, const std::string &word)
{
    return std::find(list.begin(), list.end(), word) != list.end();
}

TEST(Options, EveryOneIsInTheHelpTheManualAndTheCompletion)
{
    const std::string help = check::usage();
    const std::string manual = manualShown();
    const bool manualHere = !manual.empty();
    const std::vector<std::string> dashed = completed({"-"});
    for (const check::Option &o : check::options())
        for (const char *name : {o.name, o.alias}) {
            if (name == nullptr)
                continue;
            // The spaces keep a name from being found inside a longer one: " --csv " does not
            // match " --csv-dialect". The trailing space is asked for only where the option has a
            // shape.
            const std::string shown = std::string(" ") + name + (o.shape ? " " : "");
            EXPECT_NE(help.find(shown), std::string::npos) << name << " in\n" << help;
            EXPECT_TRUE(!manualHere || manual.find(name) != std::string::npos) << name << " in\n"
                                                                               << manual;
            EXPECT_TRUE(has(dashed, name)) << name;
        }
    // Every word the completion offers is an option's.
    for (const std::string &w : dashed)
        EXPECT_TRUE(std::any_of(check::options().begin(), check::options().end(),
                                [&](const check::Option &o) {
                                    // The null test must come before the comparison, since a
                                    // std::string cannot be compared with a null pointer.
                                    return w == o.name || (o.alias != nullptr && w == o.alias);
                                }))
            << w;
    for (const check::ExitStatus *s = check::exitStatuses;
         s != check::exitStatuses + check::exitStatusCount; ++s)
        EXPECT_TRUE(!manualHere || manual.find(s->meaning) != std::string::npos) << s->meaning;
}

// An option's choices, from the table that owns them.
struct Choices {
    const char *name;
    std::vector<std::string> choices;
};

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The rows keep the order of their tables, because the test compares them with the option's
// choices in order.
std::vector<Choices> choiceRows()
{
    Choices compare{"--compare", {}}, protocol{"--checker-protocol", {}},
        dialect{"--csv-dialect", {}}, part{"--part", {}}, show{"--show-inputs", {}};
    for (std::size_t r = 0; r < check::ruleCount; ++r)
        compare.choices.push_back(check::rules[r].name);
    for (std::size_t i = 0; i < check::protocolCount; ++i)
        protocol.choices.push_back(check::protocols[i].name);
    for (std::size_t i = 0; i < check::csvDialectCount; ++i)
        dialect.choices.push_back(check::csvDialects[i].name);
    // Each part is a single char, made into a string of length one.
    for (char p : check::task::parts)
        part.choices.emplace_back(1, p);
    for (const check::ShowInputsRow &r : check::showInputsRows)
        show.choices.emplace_back(r.name);
    return {compare, protocol, dialect, part, show};
}

// Looks up by full name, not by alias. An unknown name throws, which fails the test that asked.
const check::Option &row(const std::string &name)
{
    for (const check::Option &o : check::options())
        if (name == o.name)
            return o;
    throw std::runtime_error("no option " + name);
}

TEST(Options, ChoicesAreTheirTablesEverywhere)
{
    std::size_t withChoices = 0;
    for (const check::Option &o : check::options())
        withChoices += !o.choices.empty();
    // The loop below visits only the rows of choiceRows, so this count is what catches an option
    // with choices that was left out there.
    EXPECT_EQ(withChoices, choiceRows().size()) << "an option with choices has no row here";
    for (const Choices &c : choiceRows()) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> inRow;
        for (const check::Choice &one : row(c.name).choices)
            inRow.push_back(one.name);
        EXPECT_EQ(inRow, c.choices);
        // An empty last word means nothing is typed yet, so the whole set must be offered.
        EXPECT_EQ(completed({c.name, ""}), sorted(c.choices));
        // An option may belong to several modes; CheckSamples is taken when its bit is set,
        // otherwise Grade.
        const check::Mode mode =
            row(c.name).modes & check::CheckSamples ? check::CheckSamples : check::Grade;
        const std::vector<std::string> around =
            mode == check::Grade
                ? std::vector<std::string>{"--reference", "r.cpp", "--checker", "c.cpp", "s.cpp"}
                : std::vector<std::string>{"s.cpp"};
        for (const std::string &choice : c.choices) {
            std::vector<std::string> args = around;
            args.insert(args.begin(), {c.name, choice});
            EXPECT_NO_THROW(check::parse(mode, args)) << choice;
        }
        std::vector<std::string> args = around;
        // "fuzzy" must not be a choice in any of the tables, or this half of the test fails.
        args.insert(args.begin(), {c.name, "fuzzy"});
        try {
            check::parse(mode, args);
            // Reached only when parse returns. An exception of another type than Misuse is not
            // caught here and fails the test too.
            ADD_FAILURE() << "fuzzy taken";
        } catch (const check::Misuse &e) {
            const std::string said = e.what();
            EXPECT_NE(said.find(", nem fuzzy"), std::string::npos) << said;
            for (const std::string &choice : c.choices)
                EXPECT_NE(said.find(choice), std::string::npos) << said;
        }
    }
}

TEST(Options, ValuesCompleteAsFilesFoldersOrNothing)
{
    TempFolder dir;
    // Both files begin with "e", so "er" has to tell them apart, and the space in this name shows
    // that an offer is not split into words.
    dir.add("eredmeny tabla.csv", "");
    dir.add("ell.cpp", "");
    std::filesystem::create_directory(dir.path / "visszajelzes");
    const std::string d = dir.path.string();
    EXPECT_EQ(completed({"--csv", "er"}, d), (std::vector<std::string>{"eredmeny tabla.csv"}));
    // The two files in the folder must not be offered here, only the directory.
    EXPECT_EQ(completed({"--feedback", ""}, d), (std::vector<std::string>{"visszajelzes"}));
    EXPECT_EQ(completed({"--time-limit", ""}, d), (std::vector<std::string>{}));
    // bash splits "b=ell" at '=': the file is completed after it.
    EXPECT_EQ(completed({"--checker", "b", "=", "el"}, d), (std::vector<std::string>{"ell.cpp"}));
    // Here the word being completed is the "=" itself, so each offer carries it in front. Files
    // and folders both appear, in sorted order.
    EXPECT_EQ(completed({"--checker", "b", "="}, d),
              (std::vector<std::string>{"=ell.cpp", "=eredmeny tabla.csv", "=visszajelzes"}));
    // A submission after the options.
    EXPECT_EQ(completed({"--reference", "r.cpp", "el"}, d), (std::vector<std::string>{"ell.cpp"}));
}

} // namespace
