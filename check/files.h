// The files feladat-check works with: samples, scratch folders, programs.
#ifndef FELADAT_CHECK_FILES_H
#define FELADAT_CHECK_FILES_H

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace check {

namespace fs = std::filesystem;

// The check cannot go on; what() says why, to the user.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string readFile(const fs::path &path); // throws Failure
void writeFile(const fs::path &path, const std::string &content);

struct Sample {
    std::string name;
    fs::path in, out; // empty where the file is missing
};

// The samples of a folder, in order of name; or the one sample that a
// NAME.in names. Throws Failure for a folder that is missing, unreadable or
// holds no sample.
std::vector<Sample> findSamples(const std::string &where);

// A folder of the caller's own, removed with everything in it at the end.
struct Scratch {
    fs::path path;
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
