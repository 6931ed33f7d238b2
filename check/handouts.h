// Each variant's handout (its task text and its samples, the .out files
// written by that variant's reference) and who has which, for the teacher
// to hand out before the class starts: the stage that makes the facts
// (makeHandouts), the files they are said in (handoutFiles), and their
// writing, whole or not at all (writeHandouts).
#ifndef FELADAT_CHECK_HANDOUTS_H
#define FELADAT_CHECK_HANDOUTS_H

#include "grading.h"
#include "variants.h"

#include <string>
#include <vector>

namespace check {

struct SampleHandout {
    std::string name, input, output; // NAME.in's bytes, and the reference's on it
};

struct VariantHandout {
    std::string name;
    std::string text; // the task's text with its values in
    std::vector<SampleHandout> samples;
};

struct HandedOut {
    std::string identity, name, variant;
    std::string moodleFolder; // Moodle's "NAME_ID_assignsubmission_file_"; empty: not Moodle's
};

struct Handouts {
    std::vector<VariantHandout> variants;
    std::vector<HandedOut> students; // none: no class was named
    // Variants whose samples miss a class of results, said in a sentence:
    // their students' own check never tries it.
    std::vector<std::string> warnings;
};

// "{NAME}" the parameter's value, "{valtozat}" the variant's name; any other
// brace is left as it is.
std::string filledIn(const std::string &text, const Variant &v);

// Every variant's text and samples (o.samples and each DIR/NAME/), run in
// the sandbox as grading runs them; who has which, from the roster of
// o.submissions, or where a worksheet is given (its text), from its rows,
// handed in or not. Throws Failure naming the variant.
Handouts makeHandouts(const GradeOptions &o, const Variants &v, const std::string &taskText,
                      const std::string &worksheet);

struct HandoutFile {
    std::string path; // relative to the handouts' folder, '/' between names
    std::string content;
};

// NAME/feladat.txt, NAME/samples/*.in and .out; kiosztas.csv and
// kiosztas.html where a class was named; and for a Moodle class,
// moodle/NAME_ID_assignsubmission_file_/feladat.txt each, the layout of
// Moodle's "Upload multiple feedback files in a zip".
std::vector<HandoutFile> handoutFiles(const Handouts &h);

// Into `folder`, which must be missing or empty: written beside it first,
// then put in its place, so a failure leaves nothing. Throws Failure.
void writeHandouts(const std::vector<HandoutFile> &files, const std::string &folder);

} // namespace check

#endif
