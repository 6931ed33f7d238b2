// A grading as data: what it was asked to do (GradeOptions), its inputs,
// and each submission's results on them, from which every writer works.
#ifndef FELADAT_CHECK_GRADING_H
#define FELADAT_CHECK_GRADING_H

#include "cache.h"
#include "checker.h"
#include "generate.h"
#include "judge.h"
#include "roster.h"
#include "shrink.h"
#include "similarity.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace check {

// When each student's work was due, and what lateness costs: seconds since
// the epoch throughout.
struct LatePolicy {
    bool dueGiven = false;
    long long due = 0;          // --due
    long long grace = 0;        // --grace: past the due time, still free
    double perDay = 0;          // --late-penalty: percent of the score per started day
    double most = 100;          // --late-max: the most it takes, in percent
    std::string extensionsFile; // --extensions, as named
    std::string submittedFile;  // --submitted, as named
    // The time zone dates without an offset are read in, as the report says
    // it: --timezone's name, the due time's offset ("+01:00"), or "a gépé
    // (Europe/Budapest)"; empty where no date is read.
    std::string zone;
    // The student's own due time (--extensions) and their hand-in's time
    // (--submitted), by identity (identityOf).
    std::map<std::string, long long> extensions, submitted;
    // Extensions written as "+2d": past the task's own due time, by identity.
    std::map<std::string, long long> extensionsAfterDue;
    // --at-due: each clone as it stood at its student's due time.
    bool atDue = false;
    bool asked() const { return dueGiven || !extensions.empty(); }
    // What a hand-in whose time is not known pays: the most a late one can,
    // so that no time left unread is cheaper than one that was read.
    double unknownPercent() const { return perDay > 0 ? most : 0; }
};

// What of a failing input the student's feedback shows: each failing
// part's (the smallest found where there is one), the smallest alone, or
// none: only which part failed and how often.
enum class ShowInputs { All, Smallest, None };
struct ShowInputsRow {
    ShowInputs show;
    const char *name, *gloss; // --show-inputs's value, and what it shows
};
extern const ShowInputsRow showInputsRows[3];

struct Carried;

struct GradeOptions {
    std::string reference;
    std::string secondReference; // empty: none; else it must agree with the first everywhere
    std::string samples;         // folder or NAME.in; empty: none
    // A variant's own samples' folder, beside `samples`: of two of one name,
    // its own is taken; empty: none.
    std::string ownSamples;
    long long random = 200;
    std::uint64_t seed = 0;
    InputKind kind;
    Limits limits;
    std::string cxx = "c++";
    bool sandboxed = true; // false: --no-sandbox, every run as it is
    bool cache = true;     // false: --no-cache, or runs outside the sandbox, which could write it
    unsigned jobs = 1;
    std::size_t acRule = 0;
    std::vector<double> points;    // per task part; empty: no score
    bool allOrNothing = false;     // a part's points only for every input right
    int timeOutBudget = 3;         // after this many TLEs or floods, the rest is not run
    bool requireDialogue = false;  // a dialogue other than the reference's is at least PE
    std::vector<Checker> checkers; // the teacher's; none: the compare rule alone
    bool secondLook = true;        // false: --no-ub-check
    bool similarity = false;       // --similarity: the pairs that share what the class does not
    ShowInputs showInputs = ShowInputs::All;
    // The submissions are the teacher's own (--must-fail): built with the
    // variant's parameters, as the reference is.
    bool teachersOwn = false;
    bool ubIsWrong = false; // --ub-is-wrong: a finding keeps a submission from AC
    // Told how many submissions are graded, of how many, as they are (from
    // any thread); none: nobody is told.
    std::function<void(std::size_t done, std::size_t total)> progress;
    Protocol protocol = Protocol::Testlib;
    std::vector<std::string> submissions; // as named: files, folders, zips
    // --roster: the teacher's list of whose each file is, read by it alone;
    // `rosterFile` empty: none.
    std::string rosterFile;
    std::vector<Listed> listed;
    // Only the shard-th of `shards` parts of them, split by their names.
    unsigned shard = 1, shards = 1;
    // Other machines' cache folders, each of a part: their results come first.
    std::vector<std::string> merged;
    // The secret that signs what this grading keeps and what --merge takes
    // in (--merge-key's bytes); empty: nothing signed.
    std::string mergeKey;
    // The options as given that the replay command repeats (range, count,
    // limits, rule), each followed by its value.
    std::vector<std::string> replayOptions;
    LatePolicy late; // applied to the scores after grading, at no run's cost
    // One variant of the task (variants.h): its name, and its parameters as
    // macros of the reference, the second reference and the checkers built
    // from source. `takes` keeps the students graded here (all where empty);
    // it may give a row a problem, which makes it NS.
    std::string variant, variantsFile;
    std::vector<std::string> defines;
    std::function<bool(Submission &)> takes;
    std::string mustFail; // --must-fail: a folder of solutions that must not pass
    // --only: the identities graded; every other student's row is carried
    // over from `carried` (an earlier grading's), or left out where it has none.
    std::set<std::string> only;
    std::shared_ptr<const std::map<std::string, Carried>> carried;
};

struct Input {
    std::string name;    // the sample's name, or the seed
    std::string variant; // the task's variant it is of, where there are variants
    bool sample = false;
    std::uint64_t seed = 0;
    fs::path file; // absolute
    std::string expected;
    bool expectedGiven = false; // a sample's .out; otherwise the reference's output
    std::string dialogue;       // the reference's standard error on it
    // The checkers accepted `expected` itself as an output on it: an output
    // the same to the byte is the very call they answered, and not asked again.
    bool expectedAccepted = false;
    std::uint64_t digest = 0; // of its bytes and its expected output
};

// Where a run's dialogue first leaves the reference's: that line of each,
// cut at 200 bytes.
struct DialogueLines {
    std::string expected, actual;
};

struct InputResult {
    bool ran = false;
    Judged judged;
    std::vector<std::string> wrongLines; // per part it failed, its line (cut at 200 bytes)
    // Its standard error held the reference's dialogue; where not, the
    // first line that differs.
    bool dialogueSame = true;
    DialogueLines dialogueChange;
    bool errorsCut = false;      // more on standard error than the dialogue check reads
    std::size_t outputBytes = 0; // what it wrote to standard output
};

// What of a failing run's output the shrinking takes on: past it, the first
// difference alone is shown.
constexpr std::size_t shrunkOutputMost = std::size_t{1} << 20;

// Most submissions agree with one another and not with the reference on a
// part, on these inputs: the reference may be the one that is wrong.
struct Doubt {
    char part = '\0';
    int agreeing = 0, ran = 0;       // submissions that wrote the same line, of those that ran
    std::vector<std::size_t> inputs; // where: indices into Grading::inputs
};

// A task part it failed: the first input that shows it, and that part's line.
struct PartFailure {
    char part = '\0';
    std::string input;
    std::string expected, actual; // cut at 200 bytes
    std::size_t expectedLength = 0, actualLength = 0;
    Stop stop;        // where the run ended in a fault or a time-out there: how
    std::string said; // the checker's message there, where a checker judged it
};

// What the second look (second_look.h) saw a submission do that C++ leaves
// undefined, or that only its second build did.
struct Finding {
    enum Kind {
        Uninitialised,  // read before it was given a value
        OutOfBounds,    // an element outside an array
        Overflow,       // a signed integer past its type's range
        DivisionByZero, // by an integer zero
        NoReturn,       // a function that ends without the value it promises
        Crash,          // only the second build crashed or ran out of time
        NotBuilt,       // only the first build compiled
        Other           // whatever else the tools name
    };
    Kind kind = Other;
    int line = 0;                    // in the submission's source; 0: the tool named none
    std::string variable;            // the array or variable, where the tool or the line names it
    long long index = -1, size = -1; // out of bounds: the element used, of how many
    bool written = false;            // out of bounds: written, not read (where the tool says)
    char part = '\0';                // the part whose result the second build changed
    std::string input;               // inputName() of the input it showed on
    std::string inputText;           // its first bytes, which a student can run
    std::string said;                // the tool's own words, cut
};

// The input the second look makes of the most elements at the extremes,
// as a sentence names it ("…en": the finding's input).
extern const char *const extremesInput;

// A row per kind: its name in the CSV and the JSON.
struct FindingKind {
    Finding::Kind kind;
    const char *name;
};
extern const FindingKind findingKinds[];
const char *kindName(Finding::Kind kind);

// A student whose score or verdict differs from an earlier grading's.
struct Change {
    std::string identity, name;
    std::string before, now; // verdict and score, "WA 3.00"; empty: not in that grading
    std::string parts;       // those right in one and not the other: "b d"
};

// How late a hand-in was, and what that cost (term.h).
struct Lateness {
    bool due = false;       // it has a due time; false: no lateness at all
    bool known = false;     // when it was handed in is known
    long long dueAt = 0;    // its due time
    bool extended = false;  // its own due time (--extensions)
    long long seconds = 0;  // past its due time; 0: on time
    long long days = 0;     // the started days past the grace it was charged for
    bool inGrace = false;   // past it, but within the grace
    double percent = 0;     // taken off the score
    double before = 0;      // the score before it
    std::string why;        // why its time is not known, where a date could not be read
    bool hourTwice = false; // its time fell in the hour the clocks go through twice: the earlier
    int newerLeftOut = 0;   // --at-due: the clone's commits after the due time
    // The rule it was charged by (LatePolicy), so that its sentence says it.
    long long grace = 0;
    double perDay = 0, most = 100;
};

struct Graded {
    std::string name;
    Submission student;
    Verdict verdict = Verdict::AC;
    std::string compileLog; // the start of the compiler's messages
    int warnings = 0;       // counted in the compiler's messages
    bool linkedStatically = false;
    bool fromCache = false; // compiled in an earlier grading, with the same compiler and flags
    std::vector<InputResult> results; // one per input, in order
    int fromEarlier = 0;              // runs whose results an earlier grading kept
    int samplesPassed = 0, randomPassed = 0, ran = 0;
    int timeOuts = 0, floods = 0; // runs past the time limit, and past the output cap
    std::vector<bool> passes;     // every run's output passes rules[r]
    // Per task part, inputs that answered it right; a checker's points
    // count their share of an input.
    std::vector<double> partsPassed;
    double score = 0;
    int firstFailed = -1;   // the index of the first input that failed
    std::string firstInput; // that input's text
    // Its standard error holds the reference's prompts and labels on every
    // input it got through, its own debug lines aside; where not, the first
    // line that differs.
    bool dialogue = true;
    DialogueLines dialogueChange;
    bool errorsCut = false; // some run wrote more to standard error than the dialogue check reads
    Shrunk smallest;
    std::vector<PartFailure> failures; // one per part failed, in order of part
    // Verdict::JE: how the teacher's checker first failed on its output, and on which input.
    CheckerFailure checkerFailed;
    int checkerFailedOn = -1;       // that input's index
    std::string checkerFailedInput; // and its text
    std::vector<Finding> findings;  // the second look's, each once
    Lateness late;
    std::string variant;      // its own, where the task has variants
    std::string otherVariant; // a classmate's variant it answers right, where its own it does not
    bool otherWhereItEnded = false; // that only on the inputs its runs ended normally (RE, TLE)
    // The teacher's own score (--override), which stands in `score`; what the
    // grading's rules gave is `computed`.
    bool overridden = false;
    double computed = 0;
    std::string overrideReason;
    double previousScore = -1; // what --previous gave; -1: none
    // The teacher's sentence for a known mistake (--must-fail's NAME.txt)
    // this row makes, by part.
    std::vector<std::pair<char, std::string>> hints;
    std::size_t inputsFrom = 0; // where its variant's inputs start in Grading::inputs
    // --never-lower: the score this grading gave, below the previous one,
    // which it kept; negative where it kept none.
    double wouldBe = -1;
    bool carried = false; // taken over from an earlier grading (--only), not graded here
};

// A row of an earlier grading (kept_row.h) that --only carries over for a
// student it does not grade, with what it is held to.
struct Carried {
    Graded row;
    std::vector<std::string> inputs; // each result's input: inputName()
    std::string inputsDigest;        // of those inputs and their expected outputs
    std::string sourceDigest;        // of the hand-in's bytes; empty: none
};

struct Grading {
    GradeOptions options;
    std::string sandbox; // empty: every run in a sandbox; otherwise why not
    std::string cache;   // why the cache folder is not used; empty: it is, or it is off
    Trimmed trimmed;     // what the cache dropped once this grading had done its work
    std::vector<Input> inputs;
    Roster roster; // the layouts recognised; graded[i].student are its rows
    std::vector<std::string> referencesLeftOut; // named among the submissions too, as given
    int otherShards = 0;                        // submissions that the other parts grade (--shard)
    TakenIn takenIn; // results and programs taken in from the parts (--merge)
    std::vector<Graded> graded;
    int samples = 0, random = 0;
    int extra = 0;                      // generated past --random to reach a class of results
    std::vector<std::string> unreached; // task::resultClasses() that no input reached
    // The task's variants, in the table's order, and the name drawn with;
    // none: one task for all.
    std::vector<std::string> variants;
    std::string taskName;
    bool outsideTask = false; // no output of the reference's has the skeleton's result lines
    std::vector<Doubt> doubts;
    // The references' outputs whose checking an earlier grading kept: no
    // checker was asked of them again.
    int checkedBefore = 0;
    std::string secondLookProblem; // why no second look was taken; empty: it was, or it is off
    // Against an earlier grading (--previous, term.h): whose score or
    // verdict changed; `previous` names that grading's file, empty: none.
    std::string previous;
    std::vector<Change> changes;
    Similarity similarity; // under --similarity
    // --only: the students whose rows an earlier grading gave, and of them
    // those it gave on other inputs or expected outputs than this grading's,
    // and those whose hand-in changed since; and the students left out,
    // neither named nor carried.
    std::string carriedFrom;
    std::vector<std::string> carriedOtherInputs, carriedChanged, notCarried;
};

// Its i-th input: among a class of variants, of its own variant.
const Input &inputOf(const Grading &g, const Graded &s, std::size_t i);

// "a pelda mintán", "a --seed 8 bemeneten": where an input came from.
std::string inputName(const Input &in);

// Part k (an index into task::parts) is one the teacher's checker could not
// decide on (JE), and no input shows it wrong: neither right nor wrong is
// known of it.
bool undecidedPart(const Graded &s, std::size_t k);
// Part k right on every input of the grading: each one run, none left out
// after time-outs, and each answered right.
bool partRight(const Graded &s, std::size_t k);
// Part k right on every input it ran, but not run on every one (cut short).
bool rightWhereRan(const Graded &s, std::size_t k);

} // namespace check

#endif
