// The term's gradebook: each task's grading (its --json) read back, a row
// per student by identity, a cell per task.
#ifndef FELADAT_CHECK_GRADEBOOK_H
#define FELADAT_CHECK_GRADEBOOK_H

#include <string>
#include <vector>

namespace check {

struct TermTask {
    std::string name; // the grading's task name, else its file's name without extension
    std::string file;
    double most = 0; // the points' sum
};

struct TermCell {
    bool given = false; // a hand-in was graded; false: the student has nothing there
    double score = 0;
    bool late = false, overridden = false;
};

struct TermRow {
    std::string identity, name;
    std::vector<TermCell> cells; // one per task, in the tasks' order
    double total = 0;
};

struct Term {
    std::vector<TermTask> tasks; // as given
    std::vector<TermRow> rows;   // in the order they first appear
    double most = 0;
};

// Throws Failure naming the file that is no grading's JSON, graded without
// points, or names a task another file names too.
Term readTerm(const std::vector<std::string> &files);

} // namespace check

#endif
