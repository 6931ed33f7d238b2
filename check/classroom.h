// A GitHub Classroom clone read for its commits, with libgit2, as hostile as
// a zip: nothing of it is run (no hooks, no filters, no command from its
// config), only its objects are read, a link out of it or an object store
// beyond a student's bound is refused, and a broken object is that
// student's row's problem alone.
#ifndef FELADAT_CHECK_CLASSROOM_H
#define FELADAT_CHECK_CLASSROOM_H

#include "files.h"
#include "roster.h"

#include <string>

namespace check {

// HEAD's commit time: when the student handed in, as far as the clone says
// (a commit's time is the student's own to set). Sets the submission's
// handedIn, or handedInProblem.
void readHandedIn(Submission &s);

// The submission as it stood at `due`: the last commit on HEAD's first-
// parent line at or before it, its file at the path the working tree's
// source has, written below `into` and graded instead. `newer` counts the
// commits after it that were left out. Sets s.problem where there is none.
void takeAtDue(Submission &s, long long due, const fs::path &into, int &newer);

} // namespace check

#endif
