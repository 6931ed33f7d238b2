// Compiling a source: in a sandbox of its own, with limits of its own, and
// kept in the cache for the next grading where the compiler itself decided.
#ifndef FELADAT_CHECK_COMPILE_H
#define FELADAT_CHECK_COMPILE_H

#include "files.h"
#include "judge.h"
#include "platform.h"

#include <string>
#include <vector>

namespace check {

struct Compiled {
    Program program;
    std::string log;
    bool built = false;
    bool decided = false; // the compiler itself accepted or refused the source (compilerDecided)
    Outcome outcome;
    std::string key; // what decides the program made: compiler, flags, source
    bool fromCache = false;
};

// A submission or reference is compiled alone, as C++11 (or C); the
// teacher's checker as C++17, with the headers beside it (testlib.h).
enum class SourceKind { Solution, Checker };

// How a source is built.
struct Build {
    bool statically = false; // linked with -static
    bool memoryLimit = true; // the compiler under a memory limit of its own
    bool sandboxed = true;   // the compiler, and the program it makes, in the sandbox
    bool cached = true;      // taken from and kept in the cache, with a key of its own
    SourceKind kind = SourceKind::Solution;
    // Built with the sanitizers and this source beside it (their options),
    // for the second look (second_look.h); empty: a plain build.
    std::string sanitizerOptions;
    std::vector<std::string> defines; // "-DNAME=VALUE": a variant's parameters
};

// What a build with Build::sanitizerOptions adds: AddressSanitizer and
// UndefinedBehaviorSanitizer, each stopping at its first finding, and locals
// that start with a pattern instead of what the stack held.
extern const char *const sanitizerFlags[11];

// The compiler in a sandbox of its own: it sees the source and writes into
// folder, with its own limits. A program or a refusal kept from an earlier
// grading with the same compiler, flags and source comes from the cache.
Compiled compile(const std::string &cxx, const fs::path &source, const fs::path &folder,
                 const Build &b);

// Whether this compiler links a program statically here: a static program
// starts without loading the C++ runtime, the largest part of a short run.
// The probe is built as `b` says, but statically and without a memory limit.
bool linksStatically(const std::string &cxx, const fs::path &folder, Build b);

// Whether the compiler ran to its end and accepted or refused the source by
// itself, or met a limit of its own by itself (its processor time, its
// memory), as it would on any machine: not a signal, a time-out of the wall
// clock, or a resource of the machine's that ran out (processes, memory,
// disk), which say nothing of the source.
bool compilerDecided(const Outcome &o, const std::string &log, const Limits &limits);

// The limit of its own the compiler met by itself, in Hungarian; empty where
// it met none.
std::string ownLimitReached(const Outcome &o, const std::string &log, const Limits &limits);

// Why a compiler that did not decide stopped, in Hungarian.
std::string whyUndecided(const Outcome &o, const std::string &log, const Limits &limits);

// What a report shows of the compiler's messages: the first `lines`, and
// where it ended on a fatal line further on, that line too.
std::string compilerMessages(const std::string &log, int lines);

} // namespace check

#endif
