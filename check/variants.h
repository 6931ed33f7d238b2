// Each student their own variant of the task: a table of variants, each a
// name and the values of the task's parameters, which reach the reference
// and the teacher's checkers as macros (-DNAME=VALUE); who has which, drawn
// from the student's identity and the task's name or assigned by hand; and
// a class graded variant by variant, each student against their own.
#ifndef FELADAT_CHECK_VARIANTS_H
#define FELADAT_CHECK_VARIANTS_H

#include "grading.h"
#include "must_fail.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace check {

struct Variant {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values; // parameter, its C expression
    std::vector<std::string> defines() const;                // "-DNAME=VALUE" each
};

struct Variants {
    std::string file;
    std::vector<Variant> rows;
    std::string taskName;                        // --task-name: what the drawing mixes in
    std::map<std::string, std::string> assigned; // --assign: identity → variant
    bool assignedWholeClass = false;             // --assign is the handouts' list: everyone
    bool balanced = false;                       // --assign balanced: in turn, for the handouts
    std::string everyone;                        // --variant: every submission this one
    std::string vplVariation;                    // VPL_VARIATION, under --vpl; empty: none set
    std::string vplIdentity;                     // MOODLE_USER_ID, under --vpl
    const Variant *named(const std::string &name) const;
};

// The table (comma or semicolon, header "valtozat,NAME1,NAME2,…"). Throws
// Failure naming the row: a name other than letters, digits, '-' and '_', a
// parameter that is no identifier, a variant twice, a value missing.
std::vector<Variant> readVariants(const std::string &file);

// "azonosito,valtozat" (or the handouts' "azonosito,nev,valtozat", which
// lists the whole class: `wholeClass`): identity → variant name. Throws Failure.
std::map<std::string, std::string> readAssignment(const std::string &file,
                                                  bool *wholeClass = nullptr);

// The variant drawn for an identity: the 64-bit FNV-1a hash of
// "TASK\nIDENTITY", through MurmurHash3's 64-bit finalizer, modulo the
// number of variants, picks the row.
const Variant &drawn(const Variants &v, const std::string &identity);

// The variant a submission has: --variant, else VPL's (a row of that name
// in any case), else --assign's row for its identity (VPL's user where it
// runs), else the drawing. Its name, which may be no row's.
std::string variantOf(const Variants &v, const Submission &s);

// The options that grade one variant: its macros, its own samples, and its
// students alone (`first`: and those whose variant is in no row, as NS).
GradeOptions forVariant(const GradeOptions &o, const Variants &v, const Variant &which, bool first);

// A variant's reference on its samples and generated inputs, with no
// student: its answers must reach every class of results, and none of the
// known-wrong solutions (--must-fail) may pass. Throws Failure naming it.
// The known mistakes of its --must-fail sentences come back in `mistakes`.
Grading checkedVariant(const GradeOptions &o, const Variants &v, const Variant &which,
                       std::vector<KnownMistake> *mistakes = nullptr);

// The class graded variant by variant. Before any student: every variant's
// reference builds and its answers reach every class of results, else
// Failure naming the variant and what it misses. Then each student against
// their own variant; one with a variant not in the table is NS with the
// reason; and each that fails its own but passes another's is warned of.
Grading gradeByVariant(const GradeOptions &o, const Variants &v);

} // namespace check

#endif
