// Runs another program as a child process: its standard streams on files, its
// own working folder, limits on wall time, memory and output, and everything it
// started ended when it is done. One interface; process.cpp holds the POSIX
// and the Windows way behind it.
#ifndef FELADAT_CHECK_PROCESS_H
#define FELADAT_CHECK_PROCESS_H

#include <cstdint>
#include <string>
#include <vector>

namespace check {

struct Limits {
    double seconds = 0;            // wall time; 0: none
    std::uint64_t memoryBytes = 0; // address space (POSIX) or committed memory (Windows); 0: none
    std::uint64_t outputBytes = 0; // standard output kept; 0: none
};

struct Run {
    std::vector<std::string> command; // the program, then its arguments
    std::string input;                // file for standard input
    std::string output;               // file for standard output
    std::string errors;               // file for standard error; empty: discarded;
                                      // the same as output: both in that one file
    std::string folder;               // working folder; empty: this process's own
    Limits limits;
};

struct Outcome {
    enum Kind {
        Exited,      // code holds the exit status
        Killed,      // by a signal or an exception: code holds its number, detail its name
        TimedOut,    // past limits.seconds, then killed
        OutputLimit, // wrote more than limits.outputBytes, then killed
        NotStarted   // detail says why
    };
    Kind kind = NotStarted;
    int code = 0;
    std::string detail;
    double seconds = 0;
};

// Runs the program and waits for it; never throws for the child's faults.
Outcome run(const Run &r);

// Outcome as words: "exit status 3", "killed by signal 11 (SIGSEGV)", ...
std::string describe(const Outcome &o);

} // namespace check

#endif
