// Work done before, kept for the next grading: programs compiled from the
// same source by the same compiler with the same flags, and the reference's
// outputs on the same inputs. Kept in the user's cache folder, bounded in
// size, safe to delete at any time.
#ifndef FELADAT_CHECK_CACHE_H
#define FELADAT_CHECK_CACHE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace check {

// The values stored under exactly this key (its whole text is compared, not
// a hash of it), if they are there.
std::optional<std::vector<std::string>> cached(const std::string &key);
void keep(const std::string &key, const std::vector<std::string> &values);
// Whether this grading kept it itself: then it was not done before.
bool keptNow(const std::string &key);
// With a secret the teacher's machines share (--merge-key), every entry
// kept is signed (HMAC-SHA256), and takeIn() takes only those whose
// signature holds. Empty: nothing signed, every entry taken in. Throws
// Failure where this build cannot sign.
void signWith(const std::string &secret);

// What takeIn() took from a folder, and what it left out.
struct TakenIn {
    int taken = 0;
    int unsignedOnes = 0; // without a signature that holds (signWith)
    int otherBuild = 0;   // judged by another build of feladat-check: never used here
};

// Takes in the entries of another cache folder (another machine's, that
// graded a part of the class): each read whole and kept here under its own
// key, as done before. Throws Failure where there is no cache here, or the
// folder is missing, unreadable, or others may write it.
void takeIn(const std::string &folder, TakenIn &counts);

// What trimCache() dropped, the least recently used first: entries of a
// program (64 KiB or more: a compiled program, a large output) before any
// result, as one of them weighs as much as thousands.
struct Trimmed {
    int programs = 0, results = 0;
    std::uintmax_t bytes = 0; // dropped
    std::uintmax_t used = 0;  // what the run read or kept, which stays
    std::uintmax_t cap = 0;   // its bound
};
// Once a grading has done all it will: the folder back under its bound,
// never dropping what this grading read or kept (its own working set,
// however large: a class graded again finds all of it). Once: a second call
// finds nothing read or kept since, and does nothing.
Trimmed trimCache();
// The bound, in bytes (--cache-size); 512 MiB unless said.
void boundCache(std::uintmax_t bytes);

// Where the cache is: FELADAT_CACHE, else the platform's cache folder; empty
// when there is none, or no sandbox here (a submission that could write there
// would reach later gradings). A grading leaves it alone where its options
// say so (GradeOptions::cache): every key it makes is empty then.
std::string cacheFolder();
// Why the cache folder named is not used, "FOLDER: why" in Hungarian: it
// exists and is not this user's alone. Empty when it is used, or off.
std::string cacheProblem();

// What identifies the compiler named: its file's path, size and time.
std::string compilerIdentity(const std::string &cxx);
// The same of this checker's own program: another build judges otherwise.
// Empty where the system does not say which file it is.
std::string checkerIdentity();

} // namespace check

#endif
