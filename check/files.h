// The files feladat-check works with: samples, scratch folders, programs.
#ifndef FELADAT_CHECK_FILES_H
#define FELADAT_CHECK_FILES_H

#include "fault.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace check {

namespace fs = std::filesystem;

// A C++ or a C source, by its extension (`.c` is C, `.C` C++); anything
// else is a program to run, if it is one.
bool isSource(const std::string &path);
bool isCSource(const std::string &path);

std::string readFile(const fs::path &path); // throws Failure
void writeFile(const fs::path &path, const std::string &content);
// A file the user asked for (a report, a feedback file): written beside it
// first and then put in its place, so that a full disk leaves the old file
// or none, never half of one; a device, a pipe or a link is written through.
// Throws Failure with the system's reason.
void writeWhole(const fs::path &path, const std::string &content);
// Why a file cannot be written there, in the system's words; empty where it
// can. Makes nothing that was not there before.
std::string whyNotWritable(const fs::path &path);
// FNV-1a of the bytes: the same bytes, the same number, on every platform.
std::uint64_t hashOf(const std::string &bytes);

struct Sample {
    std::string name;
    fs::path in, out; // empty where the file is missing
};

struct Samples {
    std::vector<Sample> samples;    // in order of name
    std::vector<std::string> stray; // files that look like samples but are not: "uj.in.txt"
};

// The samples of a folder, or the one sample that a NAME.in names. Throws
// Failure for a folder that is missing, unreadable or holds no sample.
Samples findSamples(const std::string &where);

// A private folder of the caller's own, removed with everything in it at the
// end, or when the checker is stopped; one that a grader killed outright
// left is removed by the next one this user starts.
struct Scratch {
    fs::path path;
    int held = -1; // the lock that says it is in use
    Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    ~Scratch();
};

// An empty folder at path, whatever was there before.
void emptyFolder(const fs::path &path);

// The program as a child started in another working folder finds it.
std::string programPath(const std::string &program);

} // namespace check

#endif
