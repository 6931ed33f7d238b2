/*
 * Turns a task text, its variants and a class into handouts, and puts finished files on disk.
 * makeHandouts() goes variant by variant: it fills in the text, takes the samples from that
 * variant's checked grading and warns of result classes no sample reaches. The students are
 * gathered after that, from a worksheet or the submissions, each with a variant; balanced dealing
 * comes last because it replaces those variants. writeHandouts() knows nothing of variants or
 * students, just paths and bytes.
 */
#include "handouts.h"

#include "files.h"
#include "grade.h"
#include "report.h"
#include "roster.h"
#include "text.h"
#include "words.h"

#include <algorithm>
#include <random>
#include <set>

namespace check {

std::string filledIn(const std::string &text, const Variant &v)
{
    std::string t = replaced(text, "{valtozat}", v.name);
    // Each pass works on the text the earlier ones left, so the order of v.values matters where a
    // value itself holds another parameter's mark.
    for (const auto &[parameter, value] : v.values) {
        std::string mark = "{";
        mark.append(parameter).append("}");
        t = replaced(t, mark, value);
    }
    return t;
}

namespace {

// The bytes of one file's or folder's name on Linux and macOS (NTFS counts
// as many UTF-16 units, never fewer).
constexpr std::size_t folderNameMost = 255;

// A student's folder as Moodle's download names it: Moodle reads a feedback
// zip's folder names at their underscores (the participant number after the
// first), so the name keeps none of its own, and loses what Moodle's
// clean_filename() takes out. A name longer than a folder's may be is cut
// where a character begins: the number alone tells whose it is.
std::string moodleFolder(const std::string &name, const std::string &id)
{
    const std::string tail = "_" + id + "_assignsubmission_file_";
    std::string own = moodleCleaned(replaced(name, "_", " "));
    // The tail is kept whole and the name gets the rest: a six-digit id makes a tail of 30 bytes
    // and leaves 225. For a tail of 255 or more the unsigned subtraction would wrap around, hence
    // the 0.
    const std::size_t most = tail.size() < folderNameMost ? folderNameMost - tail.size() : 0;
    if (own.size() > most) {
        own.resize(most);
        std::size_t start = own.size();
        // Steps back over UTF-8 continuation bytes (10xxxxxx), so that own[start - 1] is the first
        // byte of the last character.
        while (start > 0 && (static_cast<unsigned char>(own[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start > 0) {
            const unsigned char lead = static_cast<unsigned char>(own[start - 1]);
            // The first byte tells how long the character should be. A cut inside "é" (C3 A9)
            // leaves C3 alone, one byte where two are needed, so it is dropped; with both bytes
            // there, the name stays.
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (own.size() - (start - 1) < length)
                own.resize(start - 1);
        }
    }
    std::string folder = own + tail;
    if (moodleParticipant(folder) != id)
        throw Failure("a Moodle mappája nem olvasható vissza a résztvevőre (" + shown(name) +
                      ", azonosító: " + shown(id) +
                      "): a Moodle résztvevőszáma csak számjegy lehet");
    return folder;
}

// --assign balanced: the variants dealt in turn over the class shuffled by
// the task's name, so that their counts are within one of each other and
// the same class and task name deal the same again.
void dealInTurn(std::vector<HandedOut> &students, const Variants &v)
{
    // Pointers are sorted, not the students, so the list keeps its order and just the variants
    // change.
    std::vector<HandedOut *> order;
    order.reserve(students.size());
    for (HandedOut &s : students)
        order.push_back(&s);
    // The identity settles equal hashes, so the deal does not hang on the order the students came
    // in.
    const auto mixed = [&](const HandedOut *s) {
        return std::make_pair(hashOf(v.taskName + "\n" + s->identity), s->identity);
    };
    std::sort(order.begin(), order.end(),
              [&](const HandedOut *a, const HandedOut *b) { return mixed(a) < mixed(b); });
    // Seven students and three variants give counts of 3, 2 and 2. v.rows must not be empty once
    // there is a student: its size is the divisor.
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i]->variant = v.rows[i % v.rows.size()].name;
}

std::vector<HandedOut> classOf(const GradeOptions &o, const Variants &v,
                               const std::string &worksheet)
{
    std::vector<HandedOut> students;
    // A worksheet wins: o.submissions is then not looked at.
    if (!worksheet.empty()) {
        for (const auto &[id, name] : worksheetParticipants(worksheet)) {
            Submission s;
            s.id = id;
            s.name = name;
            students.push_back({id, name, variantOf(v, s), moodleFolder(name, id)});
        }
        if (students.empty())
            throw Failure("--worksheet: egy résztvevő sincs benne (az első oszlopban "
                          "„Résztvevő 123456” alakú azonosítók kellenek)");
        return students;
    }
    if (o.submissions.empty())
        return students;
    // Has to outlive the loop, since findSubmissions() is given a folder under it; what is
    // returned holds strings, no paths into it.
    Scratch scratch;
    for (const Submission &s : findSubmissions(o.submissions, scratch.path / "unpacked",
                                               o.rosterFile.empty() ? nullptr : &o.listed)
                                   .submissions)
        students.push_back({identityOf(s), s.name, variantOf(v, s),
                            s.id.empty() ? std::string() : moodleFolder(s.name, s.id)});
    return students;
}

} // namespace

Handouts makeHandouts(const GradeOptions &o, const Variants &v, const std::string &taskText,
                      const std::string &worksheet)
{
    Handouts h;
    for (const Variant &which : v.rows) {
        VariantHandout vh;
        vh.name = which.name;
        vh.text = filledIn(taskText, which);
        const Grading g = checkedVariant(o, v, which);
        for (const Input &in : g.inputs)
            if (in.sample)
                vh.samples.push_back({in.name, readFile(in.file.string()), in.expected});
        h.variants.push_back(vh);
        // Starts with every result class and loses those a sample falls in. A sample whose input
        // readsAs() turns down removes none.
        std::set<std::string> left(task::resultClasses().begin(), task::resultClasses().end());
        for (const Input &in : g.inputs) {
            std::vector<long long> elements;
            if (in.sample && readsAs(readFile(in.file), elements))
                for (const std::string &c : task::classesOf(elements, in.expected))
                    left.erase(c);
        }
        if (!left.empty()) {
            std::string missed;
            // Walks resultClasses() instead of the set, so the warning names the classes in the
            // task's order, not alphabetically.
            for (const std::string &c : task::resultClasses())
                if (left.count(c) != 0)
                    missed += (missed.empty() ? "" : ", ") + c;
            h.warnings.push_back(
                withArticle(which.name) + " változat mintái nem adnak ilyen eredményt: " + missed +
                "; a diákok saját ellenőrzése ezeket nem próbálja ki (tegyél ilyen mintát a "
                "mintamappa " +
                which.name + "/ almappájába)");
        }
    }
    h.students = classOf(o, v, worksheet);
    if (v.balanced)
        dealInTurn(h.students, v);
    return h;
}

void writeHandouts(const std::vector<HandoutFile> &files, const std::string &folder)
{
    std::error_code ec;
    const fs::path target = fs::absolute(folder, ec);
    if (fs::exists(target, ec) && (!fs::is_directory(target, ec) || !fs::is_empty(target, ec)))
        throw Failure("--handouts: " + folder +
                      " már létezik, és nem üres: adj meg egy új mappát, hogy semmit ne írjak "
                      "felül");
    // The random number keeps the temporary name apart from that of another run for the same
    // folder.
    std::random_device seed;
    const fs::path beside = target.parent_path() / ("." + target.filename().string() + "-" +
                                                    std::to_string(seed()) + ".feladat-check");
    try {
        for (const HandoutFile &f : files) {
            const fs::path p = beside / fs::path(f.path);
            fs::create_directories(p.parent_path());
            writeFile(p, f.content);
            // A file whose size on disk differs from its content throws into the catch below,
            // which drops the whole temporary folder.
            if (!fs::is_regular_file(p, ec) || fs::file_size(p, ec) != f.content.size())
                throw Failure("nem írható: " + p.string());
        }
        // remove() throws on a folder that is not empty, so files that arrived since the check
        // above are kept and the new folder is dropped instead.
        if (fs::exists(target, ec))
            fs::remove(target); // empty, as checked
        fs::rename(beside, target);
    } catch (const std::exception &e) {
        // With an error_code this does not throw, so a failed clean-up cannot hide the reason held
        // in e.
        fs::remove_all(beside, ec);
        throw Failure("--handouts: " + folder + " nem írható (" + e.what() + ")");
    }
}

} // namespace check
