// The teacher's term: due times, a hand-in's lateness and what it costs,
// applied to a grading's scores after it ran, so that a new due date, grace,
// penalty or extension costs no run.
#ifndef FELADAT_CHECK_TERM_H
#define FELADAT_CHECK_TERM_H

#include "dates.h"
#include "grading.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace check {

// A CSV (comma or semicolon) with the header "azonosito,COLUMN", a date in
// each row: by identity. Where `relative` is given, a row may hold "+2d",
// "+36h" instead (a time after the task's due), which goes there. Throws
// Failure naming the row that is not read.
std::map<std::string, long long>
readTimesFile(const std::string &file, const std::string &column,
              std::map<std::string, long long> *relative = nullptr);

// The teacher's list of who handed in which file (--roster): a CSV (comma
// or semicolon) with the header "azonosito,nev,fajl" and, where a fourth
// column "beadva" is there, when, in its rows. Throws Failure naming the row
// that is not read: no identity, an identity or a file twice, a file outside
// the download (absolute, or through ".."), a date that is none.
std::vector<Listed> readRoster(const std::string &file);

// Each graded submission's lateness, its score lowered by what it costs:
// a time from --submitted first, else from `platformTimes` (Moodle's
// worksheet: by participant number, as written there). Identities of the
// extensions that are nobody's in the class come back as warnings.
std::vector<std::string> chargeLateness(Grading &g,
                                        const std::map<std::string, std::string> &platformTimes);

// How many hand-ins chargeLateness() charged for a time it could not know,
// and whose score the teacher did not give by hand (--override).
std::size_t unknownTimesCharged(const Grading &g);

// An earlier grading as its --json wrote it, a row per student by identity.
struct Previous {
    std::string file, reference;
    bool pointsKnown = false;   // the JSON says which points it was graded with
    std::vector<double> points; // those; empty: it gave no score
    struct Row {
        std::string name, verdict;
        bool scored = false;
        double score = 0;
        std::string partsRight; // the parts right on every input: "abd"
    };
    std::map<std::string, Row> rows;
};

// The teacher's own grades (--override): a CSV (comma or semicolon) with the
// header "azonosito,pont,indok", a score (a decimal point or comma) and a
// reason on each row, by identity. Throws Failure naming the row.
struct Override {
    double score = 0;
    std::string reason;
};
std::map<std::string, Override> readOverrides(const std::string &file);

// Each given grade in place of what the rules gave, after every rule.
// Throws Failure, before anything is written, for an identity nobody in the
// class has and a score outside 0 and the points' sum.
void applyOverrides(Grading &g, const std::map<std::string, Override> &given,
                    const std::string &file);

// Throws Failure where the file is no grading's JSON, or this build reads none.
Previous readPrevious(const std::string &file);

// Throws Failure where `p` graded another task (its reference is another),
// or by other points, or kept a score this grading's points cannot give.
void sameTask(const Previous &p, const GradeOptions &o);

// Who changed since `p` (g.changes), each as the CSV says it (`decimal`),
// by the scores published: after applyOverrides. With `neverLower`, no score
// the rules gave below the one `p` gave (beneath a teacher's own grade, its
// `computed`), each kept one said. Throws Failure where `p` graded another task.
void compareWithPrevious(Grading &g, const Previous &p, bool neverLower, char decimal);

} // namespace check

#endif
