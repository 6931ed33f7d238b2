// The checker's kinds of fault. The user's (no reference, a sandbox that
// will not start, a file it cannot write) is a Failure: thrown, said on
// standard error, and the run ends with status 2, never a verdict. A
// program's (a crash, a time-out, a wrong answer) is data: an Outcome and its
// verdict, and grading goes on. Between the two, Outcome::graderFault marks
// a run the machine spoilt (the sandbox failed, Windows refused a start),
// which grading turns into a Failure. A fault in the checker's own code (an
// index out of range, a broken invariant) is a std::logic_error, such as
// InternalFault: said as the checker's bug, with its own exit status, and a
// plea to report it.
//
// A filesystem query given a std::error_code answers false or empty where it
// fails: a path that cannot be looked at is taken as one that is not there,
// and the step that needs it says so in its own words.
#ifndef FELADAT_CHECK_FAULT_H
#define FELADAT_CHECK_FAULT_H

#include <stdexcept>

namespace check {

// The check cannot go on; what() says why, to the user, in Hungarian.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A state the checker's own code must never reach; what() says which.
struct InternalFault : std::logic_error {
    using std::logic_error::logic_error;
};

} // namespace check

#endif
