/*
 * Merges several gradings' JSON files into one table, a column per file and a row per student.
 * Files are taken in the order given: each is parsed and checked, its points are summed into a new
 * task, and its submissions are then placed into rows found through a map from identity to row
 * index. Any failed check throws, so the caller gets a whole Term or none. A build with
 * FELADAT_NO_JSON has only a readTerm that throws.
 */
#include "gradebook.h"

#include "fault.h"
#include "files.h"
#include "json_reader.h"
#include "text.h"

#include <filesystem>
#include <map>

namespace check {

#ifdef FELADAT_NO_JSON
Term readTerm(const std::vector<std::string> &)
{
    throw Failure("--term: ez a feladat-check JSON olvasó nélkül fordult (nlohmann-json3-dev), "
                  "pontozást nem olvas");
}
#else
namespace {

// A missing key and a value that is not a string both read as "", so callers test for emptiness
// alone.
std::string text(const nlohmann::json &j, const char *key)
{
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
}

} // namespace

Term readTerm(const std::vector<std::string> &files)
{
    Term t;
    std::map<std::string, std::size_t> rowOf;
    for (const std::string &file : files) {
        // With exceptions turned off, malformed text gives a discarded value, which the next check
        // turns into a Failure naming the file.
        const nlohmann::json j = nlohmann::json::parse(readFile(file), nullptr, false);
        const std::string notOurs =
            "--term: " + shown(file) + " nem egy pontozás JSON-ja (a --json kapcsoló írja)";
        if (j.is_discarded() || !j.is_object() || !j.contains("submissions") ||
            !j["submissions"].is_array() || !j.contains("points"))
            throw Failure(notOurs);
        TermTask task;
        task.file = file;
        task.name = text(j, "task");
        if (task.name.empty())
            task.name = std::filesystem::path(file).stem().string();
        if (!j["points"].is_array())
            throw Failure("--term: " + shown(file) +
                          " pontok nélkül készült: pontozd újra a --points kapcsolóval");
        for (const nlohmann::json &v : j["points"]) {
            if (!v.is_number())
                throw Failure(notOurs);
            // Points of 1, 2 and 1.5 make the task worth 4.5.
            task.most += v.get<double>();
        }
        for (const TermTask &other : t.tasks)
            if (other.name == task.name)
                throw Failure("--term: " + shown(other.file) + " és " + shown(file) +
                              " ugyanannak a feladatnak (" + shown(task.name) +
                              ") a pontozása; ha két feladat, pontozd őket a nevükkel "
                              "(--task-name)");
        const std::size_t k = t.tasks.size();
        t.tasks.push_back(task);
        t.most += task.most;
        // Keeps every row as long as the task list: students already known get an empty cell here,
        // and one first met in the third file starts with three, two of them left empty.
        for (TermRow &r : t.rows)
            r.cells.emplace_back();
        for (const nlohmann::json &sub : j["submissions"]) {
            if (!sub.is_object() || text(sub, "verdict").empty())
                throw Failure(notOurs);
            std::string identity = text(sub, "identity");
            if (identity.empty())
                identity = text(sub, "id");
            if (identity.empty())
                identity = text(sub, "name");
            // The map holds indices, not pointers, because rows may move as the vector grows.
            auto [at, fresh] = rowOf.emplace(identity, t.rows.size());
            if (fresh) {
                TermRow r;
                r.identity = identity;
                r.cells.resize(t.tasks.size());
                t.rows.push_back(r);
            }
            TermRow &row = t.rows[at->second];
            if (!text(sub, "name").empty())
                row.name = text(sub, "name");
            // Nothing handed in is no score earned: the cell stays empty.
            if (text(sub, "verdict") == "NS")
                continue;
            TermCell &c = row.cells[k];
            // NS rows were skipped above, so only a second graded row for the same identity in one
            // file is refused.
            if (c.given)
                throw Failure("--term: " + shown(file) + ": két sor ugyanannak a tanulónak (" +
                              shown(identity) + ")");
            if (!sub.contains("score") || !sub["score"].is_number())
                throw Failure(notOurs);
            c.given = true;
            c.score = sub["score"].get<double>();
            c.late = sub.contains("late") && sub["late"].is_object() &&
                     sub["late"].contains("seconds") && sub["late"]["seconds"].is_number() &&
                     sub["late"]["seconds"].get<double>() > 0;
            c.overridden = sub.contains("override") && sub["override"].is_object();
            // Only graded cells add up here, while the term's maximum counts every task, handed in
            // or not.
            row.total += c.score;
        }
    }
    return t;
}
#endif

} // namespace check
