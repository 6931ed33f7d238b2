/*
 * Turns a grading's rows into figures for the class. The rows that count are picked once, as
 * pointers into the grading, and the same spread is worked out over all of them and over each
 * variant's own; the histogram and the frequent wrong lines walk that list too. The result holds
 * copies, so it does not depend on the grading afterwards.
 */
#include "statistics.h"

#include "task.h"
#include "verdict.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace check {

namespace {

Spread spreadOf(const std::vector<const Graded *> &rows)
{
    Spread s;
    s.count = static_cast<int>(rows.size());
    s.partsPassed.assign(task::partCount, 0);
    // The divisions below need at least one row; an empty variant keeps zeros, with one share per
    // part still in place.
    if (rows.empty())
        return s;
    std::vector<double> scores;
    for (const Graded *r : rows) {
        scores.push_back(r->score);
        for (std::size_t k = 0; k < task::partCount; ++k)
            s.partsPassed[k] += partRight(*r, k) ? 1 : 0;
    }
    for (double &p : s.partsPassed)
        p /= static_cast<double>(rows.size());
    for (const double v : scores)
        s.mean += v;
    s.mean /= static_cast<double>(scores.size());
    std::sort(scores.begin(), scores.end());
    const std::size_t mid = scores.size() / 2;
    // Scores 2, 4, 9 give 4; 2, 4, 5, 9 give 4.5.
    s.median = scores.size() % 2 == 1 ? scores[mid] : (scores[mid - 1] + scores[mid]) / 2;
    return s;
}

} // namespace

Statistics statisticsOf(const Grading &g)
{
    Statistics st;
    std::vector<const Graded *> counted;
    for (const Graded &s : g.graded)
        if (s.verdict != Verdict::NS)
            counted.push_back(&s);
    st.all = spreadOf(counted);
    double most = 0;
    for (const double p : g.options.points)
        most += p;
    if (most > 0) {
        st.histogram.assign(static_cast<std::size_t>(std::ceil(most)), 0);
        for (const Graded *s : counted) {
            const double bin = std::floor(std::max(0.0, s->score));
            // With 3 points there are bins 0 to 2: 2.4 goes to bin 2, and a full 3 is drawn back
            // into it.
            ++st.histogram[std::min(static_cast<std::size_t>(bin), st.histogram.size() - 1)];
        }
    }
    for (const std::string &v : g.variants) {
        std::vector<const Graded *> own;
        for (const Graded *s : counted)
            if (s->variant == v)
                own.push_back(s);
        st.variants.emplace_back(v, spreadOf(own));
    }
    for (const char part : task::parts) {
        std::map<std::string, int> given;
        for (const Graded *s : counted)
            for (const PartFailure &f : s->failures)
                if (f.part == part) {
                    ++given[f.actual];
                    // A student adds at most one to a part's counts.
                    break;
                }
        std::vector<std::pair<std::string, int>> most3(given.begin(), given.end());
        // The map yields the lines in text order and the stable sort keeps it among equal counts,
        // so ties always come out alike.
        std::stable_sort(most3.begin(), most3.end(),
                         [](const auto &a, const auto &b) { return a.second > b.second; });
        if (most3.size() > 3)
            most3.resize(3);
        st.wrong.push_back(most3);
    }
    return st;
}

} // namespace check
