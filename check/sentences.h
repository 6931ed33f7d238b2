// The sentences the writers share: how a run ended, what lateness cost,
// a finding of the second look, a checker's message, a variant, a similar
// pair; each said once, here, for the terminal, the page, the feedback and
// the platforms' files alike. Part of the writers (report.h).
#ifndef FELADAT_CHECK_SENTENCES_H
#define FELADAT_CHECK_SENTENCES_H

#include "grading.h"
#include "judge.h"

#include <string>
#include <vector>

namespace check {

// What lateness cost a submission, with its rule and its arithmetic: "Késés:
// 1 nap 3 óra. A levonás minden megkezdett késési napra 10%: 2 nap, −20%:
// 3,20 pont a 4,00 helyett." Said to the student, or of them to the teacher.
// Empty where there is nothing to say: no due time, or handed in on time.
enum class SaidTo { Student, Teacher };
std::string latenessSaid(const Lateness &l, SaidTo to = SaidTo::Student);
// "A pontszámodat a tanár adta: 3,50 pont (a pontozás szerint 2,75 lett
// volna). Az indoka: …": for the student; empty where none was given.
std::string overrideSaid(const Graded &s);
// "a B változat feladatát oldotta meg, az övé az A": for the teacher.
std::string classmatesVariant(const Graded &s);
// "A te változatod: A." and, where it answers a classmate's variant, so: for
// the student. Empty without variants.
std::string variantSaid(const Graded &s);
// Who the platform counted late (Canvas's LATE), in one sentence; empty
// where nobody.
std::string platformLateSaid(const Grading &g);
// A pair of hand-ins that share what the class does not, in one line: who,
// how much, in how many passages, and their variants where they differ.
std::string similarSaid(const Similarity &sim, const SimilarPair &p);
// How many hand-ins and pairs were compared, and how many are listed.
std::string similarityHead(const Similarity &sim);
// The due time and what lateness costs, in words.
std::string policySaid(const LatePolicy &p);

// How a run stopped, in words: describe(), and where it ran out of memory,
// the limit it reached; empty where it did not stop.
std::string howItEnded(const Stop &s, const Limits &limits);
// Where a submission's runs were stopped after its time-outs or floods, so
// that its counts are over fewer inputs than the others', in words:
// "3 időtúllépés után a maradék 197 bemeneten már nem futtatta";
// empty where it ran on every input, or never ran.
std::string cutShort(const Grading &g, const Graded &s);
// A finding of the second look as a beginner reads it: "a 82. sorban a bek
// tömb 101. elemét használod, pedig csak 100 eleme van (a --seed 5
// bemeneten)".
std::string findingSaid(const Finding &f);
// The findings as the CSV's column holds them: "out_of_bounds:82 signed_overflow:17".
std::string findingsListed(const std::vector<Finding> &findings);

// A checker's message as the reports show it, its own line breaks kept:
// "az ellenőrző szerint: „first line", each further line indented under it,
// the last closed by "”"; every line escaped. `who` for another head.
std::vector<std::string> checkerSaid(const std::string &said,
                                     const std::string &who = "az ellenőrző szerint");
// Where a dialogue left the reference's, in words: "várt: „…”, kapott: „…”".
std::string dialogueLines(const DialogueLines &d);

// A score as gradebooks show it: two decimals, with this decimal mark.
std::string hundredths(double value, char decimal);
// A count of inputs, where a checker's points may make it a fraction: "7",
// "7.5", "7.33" (at most two decimals, cut rather than rounded, so that
// only a whole count shows as one; with this decimal mark).
std::string counted(double value, char decimal);
// Why a judged run is not AC, in lines; the difference in three of them.
// ownChecked: the parts whose checker got their line alone.
std::vector<std::string> whyNotAc(const Judged &j, const Limits &limits,
                                  const std::string &ownChecked = "");
// The run's output differs from the expected in a line that can be shown.
bool showsDifference(const Judged &j);

} // namespace check

#endif
