/*
 * Renders a finished grading as one JSON object and returns it as a string. gradingJson fills a
 * stream from front to back: the settings of the run, then an object for each graded submission
 * with its inputs nested inside, then the class statistics and, if asked for, the similar pairs.
 * The small helpers return finished fragments of JSON, so gradingJson itself places the commas and
 * brackets between them. Free text goes through str for escaping, while fixed names such as rules
 * and part letters are put between quotes as they are. The Grading is only read, so it must be
 * complete before the call.
 */
#include "report.h"

#include "kept_row.h"
#include "statistics.h"
#include "term.h"

#include <cstdio>
#include <sstream>

namespace check {

namespace {

// A JSON string; bytes that are not UTF-8 become the code points of their values.
std::string str(const std::string &s)
{
    std::string q = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Plain char may be signed; without the cast a byte such as 0xE9 would be negative, pass
        // the c < 0x20 test and be escaped with the wrong digits.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            // Eight bytes are enough: a backslash, the u, four digits and the closing zero make
            // seven, and c is at most 0xff, so %04x gives exactly four digits.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            q += esc;
        } else if (c < 0x80) {
            q += static_cast<char>(c);
        } else {
            unsigned code = 0;
            const std::size_t len = utf8At(s, i, code);
            if (len == 0) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                q += esc;
            } else {
                q += s.substr(i, len);
                // The loop's own ++i makes the last step. A two-byte character at 4 sets i to 5
                // here, and the next round starts at 6.
                i += len - 1;
            }
        }
    }
    return q + "\"";
}

// None leaves the switch and becomes "line_ends_only". There is no default label, so a compiler
// that warns of unhandled enumerators will point here when a Kind is added.
const char *kindName(Difference::Kind k)
{
    switch (k) {
    case Difference::Tokens:
        return "tokens";
    case Difference::Blanks:
        return "blanks";
    case Difference::LineEnd:
        return "line_end";
    case Difference::None:
        break;
    }
    return "line_ends_only";
}

// Keeps a line that is not there apart from an empty one: the first gives null, the second a pair
// of quotes with nothing between.
std::string line(bool has, const std::string &text)
{
    return has ? str(text) : "null";
}

// Fixed four decimals, so 0.5 gives 0.5000. printf takes its decimal sign from the C locale, and
// JSON needs a point, so the numeric locale must be one that uses it.
std::string fourPlaces(double x)
{
    char t[32];
    std::snprintf(t, sizeof t, "%.4f", x);
    return t;
}

// Ranges become pairs in an array: 3 to 7 and 12 to 12 give [[3,7],[12,12]], and no ranges give
// [].
std::string linesJson(const std::vector<LineRange> &lines)
{
    std::string t = "[";
    for (std::size_t i = 0; i < lines.size(); ++i)
        t += (i ? ",[" : "[") + std::to_string(lines[i].from) + "," + std::to_string(lines[i].to) +
             "]";
    return t + "]";
}

// ,"similarity":{…},"similar":[…]: the pairs the teacher should look at.
std::string similarJson(const Similarity &sim)
{
    // The text begins with a comma because it is appended to an object that already has members;
    // it closes what it opens but not that outer object. A caller must not put it first.
    std::string t = ",\"similarity\":{\"compared\":" + std::to_string(sim.handIns.size()) +
                    ",\"pairs\":" + std::to_string(sim.pairs) +
                    ",\"threshold\":" + fourPlaces(sim.threshold) + ",\"left_out\":[";
    for (std::size_t i = 0; i < sim.leftOut.size(); ++i)
        t += std::string(i ? "," : "") + "{\"name\":" + str(sim.leftOut[i].first) +
             ",\"why\":" + str(sim.leftOut[i].second) + "}";
    t += "]},\"similar\":[";
    for (std::size_t i = 0; i < sim.listed.size(); ++i) {
        const SimilarPair &p = sim.listed[i];
        // The std::string around the separator is needed, since two string literals can't be
        // joined with +. p.a and p.b are positions in sim.handIns and are used unchecked, so
        // listed pairs must refer to that same list.
        t += std::string(i ? "," : "") + "\n{\"a\":" + str(sim.handIns[p.a].name) +
             ",\"b\":" + str(sim.handIns[p.b].name) + ",\"score\":" + fourPlaces(p.score) +
             ",\"alike\":" + fourPlaces(p.alike) + ",\"shared\":[";
        for (std::size_t k = 0; k < p.shared.size(); ++k)
            t += std::string(k ? "," : "") + "{\"a_lines\":" + linesJson(p.shared[k].linesA) +
                 ",\"b_lines\":" + linesJson(p.shared[k].linesB) +
                 ",\"others\":" + std::to_string(p.shared[k].others) + "}";
        t += "]}";
    }
    return t + "]";
}

} // namespace

std::string gradingJson(const Grading &g)
{
    // Optional members write their own leading comma, so leaving one out never leaves a stray
    // comma behind. That works because "task" is written unconditionally as the first member.
    std::ostringstream j;
    const auto list = [&](const std::vector<std::string> &items) {
        std::string l = "[";
        for (std::size_t i = 0; i < items.size(); ++i)
            l += (i ? "," : "") + str(items[i]);
        return l + "]";
    };
    // As given, so that a later grading compares its own with them exactly.
    std::string points = g.options.points.empty() ? "null" : "[";
    for (std::size_t k = 0; k < g.options.points.size(); ++k) {
        char value[32];
        // Fifteen significant digits bring a typed decimal back as it was: 0.1 prints as 0.1,
        // without the tail of its binary value. Rounding to hundredths here would lose points
        // given more finely.
        std::snprintf(value, sizeof value, "%.15g", g.options.points[k]);
        points += (k == 0 ? "" : ",");
        points += value;
    }
    if (!g.options.points.empty())
        points += "]";
    // g.sandbox holds the reason why there is no sandbox, so the empty string is what gives
    // "sandbox":true. An empty task name becomes null, not an empty string.
    j << "{\"task\":" << (g.taskName.empty() ? "null" : str(g.taskName))
      << ",\"reference\":" << str(g.options.reference) << ",\"seed\":" << g.options.seed
      << ",\"points\":" << points << ",\"extra_inputs\":" << g.extra
      << ",\"classes_unreached\":" << list(g.unreached) << ",\"variants\":" << list(g.variants)
      << ",\"outside_task\":" << (g.outsideTask ? "true" : "false")
      << ",\"sandbox\":" << (g.sandbox.empty() ? "true" : "false") << ",\"samples\":" << g.samples
      << ",\"random\":" << g.random << ",\"reference_checks_before\":" << g.checkedBefore
      << ",\"layouts\":" << list(g.roster.layouts) << ",\"left_out\":" << list(g.roster.leftOut)
      << ",\"submissions\":[";
    for (std::size_t s = 0; s < g.graded.size(); ++s) {
        const Graded &sub = g.graded[s];
        // True for any verdict with which nothing ran, not for a compile error alone. The counts
        // then become null, so a reader can tell "was not run" from "ran and passed 0".
        const bool ce = nothingRan(sub.verdict);
        j << (s ? "," : "") << "\n{\"name\":" << str(sub.name)
          << ",\"id\":" << (sub.student.id.empty() ? "null" : str(sub.student.id))
          << ",\"identity\":" << str(identityOf(sub.student))
          << ",\"submission\":" << str(sub.student.shownAs)
          << (sub.student.platformLate ? ",\"platform_late\":true" : "")
          << ",\"verdict\":" << str(word(sub.verdict));
        if (ce) {
            j << ",\"samples_passed\":null,\"random_passed\":null";
        } else {
            j << ",\"samples_passed\":" << sub.samplesPassed
              << ",\"random_passed\":" << sub.randomPassed;
        }
        // The '.' passed to counted and hundredths asks for a decimal point, as JSON needs; the
        // Hungarian reports pass ',' to the same functions.
        j << ",\"inputs_run\":" << sub.ran << ",\"parts_passed\":{";
        for (std::size_t k = 0; k < task::partCount; ++k)
            j << (k ? "," : "") << "\"" << task::parts[k]
              << "\":" << (ce ? "null" : counted(sub.partsPassed[k], '.'));
        j << "},\"rules\":{";
        for (std::size_t r = 0; r < ruleCount; ++r)
            j << (r ? "," : "") << "\"" << rules[r].name
              << "\":" << (sub.passes[r] ? "true" : "false");
        j << "}";
        // The score is left out altogether when no points were given, and likewise the variant
        // members below without a variants file. With a variants file they are present, but null
        // for a submission that has no value.
        if (!g.options.points.empty())
            j << ",\"score\":" << hundredths(sub.score, '.');
        if (!g.options.variantsFile.empty())
            j << ",\"variant\":" << (sub.variant.empty() ? "null" : str(sub.variant))
              << ",\"other_variant\":"
              << (sub.otherVariant.empty() ? "null" : str(sub.otherVariant));
        // A negative value means that there is no such score; zero is a real one and is written.
        if (sub.wouldBe >= 0)
            j << ",\"score_without_previous\":" << hundredths(sub.wouldBe, '.');
        if (sub.overridden)
            j << ",\"override\":{\"score_computed\":" << hundredths(sub.computed, '.')
              << ",\"reason\":" << str(sub.overrideReason) << "}";
        if (g.options.late.asked()) {
            const Lateness &l = sub.late;
            j << ",\"late\":";
            // A submission without a due time still gets the "late" member, as null, so the
            // member's presence depends on the options and not on the student.
            if (!l.due)
                j << "null";
            else
                j << "{\"due\":" << str(momentSaid(l.dueAt))
                  << ",\"extended\":" << (l.extended ? "true" : "false")
                  << ",\"submitted_known\":" << (l.known ? "true" : "false")
                  << ",\"seconds\":" << l.seconds << ",\"penalty\":" << counted(l.percent, '.')
                  << ",\"score_before\":" << hundredths(l.before, '.')
                  << ",\"said\":" << str(latenessSaid(l, SaidTo::Teacher)) << "}";
        }
        // The command comes back empty when no input failed or the submission can't be graded
        // again by path; it is written as null then.
        const std::string replay = replayCommand(g, sub);
        j << ",\"warnings\":" << sub.warnings << ",\"compiler\":" << str(sub.compileLog)
          << ",\"statically_linked\":" << (sub.linkedStatically ? "true" : "false")
          << ",\"compiled_before\":" << (sub.fromCache ? "true" : "false")
          << ",\"runs_before\":" << sub.fromEarlier
          << ",\"replay\":" << (replay.empty() ? "null" : str(replay)) << ",\"dialogue\":"
          << (nothingRan(sub.verdict) ? "null"
              : sub.dialogue          ? "true"
                                      : "false");
        if (!nothingRan(sub.verdict) && !sub.dialogue)
            j << ",\"dialogue_change\":{\"expected\":" << str(sub.dialogueChange.expected)
              << ",\"actual\":" << str(sub.dialogueChange.actual) << "}";
        j << ",\"undefined_behaviour\":[";
        for (std::size_t f = 0; f < sub.findings.size(); ++f) {
            const Finding &u = sub.findings[f];
            // A finding may lack its place: a line of 0 or less, a part of '\0' and an empty
            // variable each turn into null.
            j << (f ? "," : "") << "{\"kind\":\"" << kindName(u.kind)
              << "\",\"line\":" << (u.line > 0 ? std::to_string(u.line) : "null")
              << ",\"part\":" << (u.part != '\0' ? str(std::string(1, u.part)) : "null")
              << ",\"variable\":" << (u.variable.empty() ? "null" : str(u.variable))
              << ",\"input\":" << str(u.input) << ",\"said\":" << str(findingSaid(u)) << "}";
        }
        j << "]";
        // A part of '\0' marks that no smallest failing input was found, and the whole member is
        // left out.
        if (sub.smallest.part != '\0')
            j << ",\"smallest_failing\":{\"part\":\"" << sub.smallest.part
              << "\",\"input\":" << str(sub.smallest.input)
              << ",\"expected\":" << str(sub.smallest.expected)
              << ",\"actual\":" << str(sub.smallest.actual)
              << ",\"checker_message\":" << str(sub.smallest.said)
              << ",\"replay\":" << str(shrunkReplayCommand(g, sub)) << "}";
        j << ",\"inputs\":[";
        // i counts this submission's own results; inputOf finds the input in g that belongs to it.
        // Indexing g.inputs with i directly would go wrong for a submission whose inputs don't
        // start at 0.
        for (std::size_t i = 0; i < sub.results.size(); ++i) {
            const Input &in = inputOf(g, sub, i);
            const InputResult &res = sub.results[i];
            // A generated input's name is written without quotes as the value of "seed", so it
            // must be the text of a number. A sample's name is free text and is escaped.
            j << (i ? "," : "") << "\n {"
              << (in.sample ? "\"sample\":" + str(in.name) : "\"seed\":" + in.name);
            // An input that was not run closes its object here and has no "seconds". The closing
            // brace must be written before continue, which skips the one at the end of the loop.
            if (!res.ran) {
                j << ",\"verdict\":null}";
                continue;
            }
            const Judged &jd = res.judged;
            j << ",\"verdict\":" << str(word(jd.verdict)) << ",\"seconds\":" << jd.outcome.seconds;
            if (jd.verdict == Verdict::PE || jd.verdict == Verdict::WA) {
                const Difference &d = jd.difference;
                j << ",\"difference\":{\"line\":" << d.line << ",\"kind\":\"" << kindName(d.kind)
                  << "\",\"expected\":" << line(d.expectedHas, d.expected)
                  << ",\"actual\":" << line(d.actualHas, d.actual) << "}";
            }
            if (jd.verdict == Verdict::JE) {
                const CheckerFailure &f = jd.checkerFailed;
                j << ",\"checker_failure\":{\"checker\":" << str(f.checker)
                  << ",\"reason\":" << str(f.reason) << ",\"message\":" << str(f.message) << "}";
            }
            // The first message that isn't empty is the one written; going on would repeat the
            // same key in one object.
            for (std::size_t k = 0; k < jd.said.size(); ++k)
                if (!jd.said[k].empty()) {
                    j << ",\"checker_message\":" << str(jd.said[k]);
                    break;
                }
            j << "}";
        }
        j << "]";
        // "carried" appears only when true. The "kept" text after it is inserted without str,
        // because keptRowJson already returns JSON; an empty result leaves the member out.
        if (sub.carried)
            j << ",\"carried\":true";
        // What a later --only carries over of this row, whole.
        if (const std::string kept = keptRowJson(g, sub); !kept.empty())
            j << ",\"kept\":" << kept;
        j << "}";
    }
    j << "\n],\"statistics\":";
    const Statistics st = statisticsOf(g);
    // Serves the whole class and single variants alike. The two braces at its end close
    // "parts_passed" and the spread itself.
    const auto spread = [&](const Spread &s) {
        std::string t = "{\"count\":" + std::to_string(s.count) +
                        ",\"mean\":" + hundredths(s.mean, '.') +
                        ",\"median\":" + hundredths(s.median, '.') + ",\"parts_passed\":{";
        for (std::size_t k = 0; k < task::partCount; ++k)
            t += std::string(k ? "," : "") + "\"" + task::parts[k] +
                 "\":" + hundredths(s.partsPassed[k], '.');
        return t + "}}";
    };
    j << "{\"histogram\":[";
    // The position in the histogram is the lower edge of the bucket: the count at index 3 is
    // written with "from":3.
    for (std::size_t b = 0; b < st.histogram.size(); ++b)
        j << (b ? "," : "") << "{\"from\":" << b << ",\"count\":" << st.histogram[b] << "}";
    j << "],\"class\":" << spread(st.all) << ",\"variants\":{";
    for (std::size_t v = 0; v < st.variants.size(); ++v)
        j << (v ? "," : "") << str(st.variants[v].first) << ":" << spread(st.variants[v].second);
    j << "},\"wrong\":{";
    for (std::size_t k = 0; k < task::partCount; ++k) {
        j << (k ? "," : "") << "\"" << task::parts[k] << "\":[";
        for (std::size_t w = 0; w < st.wrong[k].size(); ++w)
            j << (w ? "," : "") << "{\"line\":" << str(st.wrong[k][w].first)
              << ",\"count\":" << st.wrong[k][w].second << "}";
        j << "]";
    }
    // The first brace closes "wrong", the second "statistics". The outermost object stays open for
    // the similarity members, which bring their own comma.
    j << "}}";
    if (g.similarity.asked)
        j << similarJson(g.similarity);
    j << "}\n";
    return j.str();
}

} // namespace check
