// A grading's rows kept whole in its JSON, each as the grading itself left
// it: before lateness, --never-lower and the teacher's own grades, which a
// later grading applies anew. --only carries them over for the students it
// does not grade.
#ifndef FELADAT_CHECK_KEPT_ROW_H
#define FELADAT_CHECK_KEPT_ROW_H

#include "grading.h"

#include <map>
#include <string>
#include <vector>

namespace check {

// The row's JSON object; empty where this build has no JSON reader to read
// it back with.
std::string keptRowJson(const Grading &g, const Graded &s);

// The kept rows of a grading's JSON, by identity. Throws Failure where the
// file is no grading's JSON or holds no kept rows.
std::map<std::string, Carried> keptRows(const std::string &file);

// What a kept row is held to: its inputs as a grading made them (each
// input's bytes and expected output: Input::digest), and a hand-in's bytes
// (empty where they cannot be read, or are past 64 MiB).
std::string inputsDigest(const std::vector<Input> &inputs, std::size_t from, std::size_t count);
std::string sourceDigest(const fs::path &source);

} // namespace check

#endif
