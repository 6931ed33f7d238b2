// The class to grade, from what the teacher names: sources and programs, or
// the folder or zip a learning platform hands over (Moodle's "download all
// submissions", Canvas's "Download Submissions", GitHub Classroom's clones,
// a plain folder of sources), or a download read by the teacher's list.
#ifndef FELADAT_CHECK_ROSTER_H
#define FELADAT_CHECK_ROSTER_H

#include "files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace check {

struct Submission {
    std::string name; // the student's (Moodle, Classroom), or the file's as given
    // A file named alone: who it is, its own name however the path to it was
    // typed (with its folder's where two share one); empty elsewhere.
    std::string ownName;
    std::string id; // Moodle's participant number, Canvas's user id, the list's; empty elsewhere
    std::string source;  // the source or program to grade; empty: nothing to grade
    std::string shownAs; // where it is, relative to what the teacher named
    std::string regrade; // what to name to grade it again: the source, or the zip it came in
    std::string folder;  // the student's folder as the download names it (Moodle)
    std::string problem; // why nothing is graded, in Hungarian
    std::string clone;   // the student's git clone (GitHub Classroom); empty: none
    // When it was handed in, as the platform says (a clone's newest commit):
    // seconds since the epoch, where `handedInKnown`; else why not, if said.
    bool handedInKnown = false;
    long long handedIn = 0;
    std::string handedInProblem;
    int newerLeftOut = 0;      // --at-due: commits after the due time, not graded
    bool platformLate = false; // the platform counted it late (Canvas's LATE)
    // Under --similarity: the source's bytes, read while the file is there
    // (a zip's are unpacked for the grading alone); else why not.
    std::string text, textProblem;
    std::string digest; // of its bytes (kept_row.h), read while they are there; empty: none
};

// A row of the teacher's own list (--roster): who handed in which file of
// the download, and, where said, when.
struct Listed {
    std::string identity, name;
    std::string file; // inside the download, as a relative path; empty: nothing handed in
    bool handedInKnown = false;
    long long handedIn = 0;
};

// Who a student is to the teacher's own tables: the platform's id (Moodle's
// participant number, Canvas's user, the list's), else the name the roster
// gives the row (a file's own name, a Classroom login).
std::string identityOf(const Submission &s);

struct Roster {
    std::vector<Submission> submissions;
    // Per folder or zip named: its layout as recognised, "Moodle: PATH".
    std::vector<std::string> layouts;
    bool moodle = false; // some of it came in Moodle's layout
    bool listed = false; // read by the teacher's list (--roster)
    // Entries of a folder or zip named that are no one's row (neither a
    // source, a zip nor a student's folder), as shown.
    std::vector<std::string> leftOut;
};

// Why an entry of a folder named is no one's row, as the reports say it.
std::string leftOutSaid(const Roster &r);

// Why a file named is not graded: neither a source nor a program.
extern const char *const notProgram;

// Zips are unpacked below `unpackTo`, which the caller keeps for the grading.
// Throws Failure for a name that is missing, and for a folder of no known
// layout that holds nothing to grade.
// With `listed`, the one folder or zip given is read by that list alone: a
// row each, in its order, and whatever no row names is left out.
Roster findSubmissions(const std::vector<std::string> &given, const fs::path &unpackTo,
                       const std::vector<Listed> *listed = nullptr);

} // namespace check

#endif
