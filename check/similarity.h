// Copying within a class: which pairs of hand-ins share passages that the
// rest of the class does not. Each source becomes a stream of tokens (names
// and literals made alike, comments and preprocessor lines gone, the
// statements of every block in one fixed order), its short runs of tokens
// are hashed and winnowed into fingerprints, and a fingerprint counts for a
// pair by how few other hand-ins hold it: one only the two share counts
// whole, one most of the class writes next to nothing. What the skeleton
// and the reference hold counts for none.
#ifndef FELADAT_CHECK_SIMILARITY_H
#define FELADAT_CHECK_SIMILARITY_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace check {

// A hand-in as compared: the name its row has, and its source's bytes.
struct HandIn {
    std::string name;
    std::string text;
    std::string variant; // where the task has variants
};

struct LineRange {
    int from = 0, to = 0;
};

// What two hand-ins share: the lines of it in each, and how many of the
// class's other hand-ins hold it too.
struct Passage {
    std::vector<LineRange> linesA, linesB;
    int others = 0;
};

struct SimilarPair {
    std::size_t a = 0, b = 0; // into Similarity::handIns, a < b
    double score = 0;         // 0..1: the share of the smaller one's own code, weighed by rarity
    double alike = 0;         // 0..1: that share as it is, however many others hold it too
    std::vector<Passage> shared;
};

struct Similarity {
    bool asked = false;
    std::vector<HandIn> handIns; // those compared, in the class's order
    // Those that could not be: the row's name and why, in Hungarian.
    std::vector<std::pair<std::string, std::string>> leftOut;
    std::size_t pairs = 0;           // every pair compared
    double threshold = 0;            // drawn from their scores; 0: no pair shares anything
    std::vector<SimilarPair> listed; // those above it, best first
};

struct Token {
    std::string text;    // names as "N", numbers "0", strings "\"\"", characters "''"
    int line = 0;        // 1-based, in the source
    bool starts = false; // in the fixed order: the first of a statement or declaration
};

// A C or C++ source as a stream of tokens; comments, preprocessor lines and
// line splices are gone. Never fails: a byte that starts no token is one.
std::vector<Token> tokensOf(const std::string &source);

// The statements of every block, and the declarations of the file, put in
// the order of their tokens' texts, so that moving a statement or a
// function changes nothing; a brace that is never closed is a plain token.
std::vector<Token> inFixedOrder(const std::vector<Token> &tokens);

// Why a source cannot be compared (empty, or bytes that are no text); empty: it can.
std::string notComparable(const std::string &text);

// Every pair of `handIns` compared; `templates` are the skeleton and the
// reference, whose passages count for nobody. Those notComparable() are left out.
Similarity compareHandIns(const std::vector<HandIn> &handIns,
                          const std::vector<std::string> &templates);

// The skeleton's text as handed out (main.cpp when the checker was configured).
const std::string &skeletonText();

} // namespace check

#endif
