#include "roster.h"
#include "unzip.h"

#include "platform.h"
#include "text.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

namespace check {

namespace {

bool isZip(const fs::path &p)
{
    return lowered(p.extension().string()) == ".zip";
}

// Version control's, editors' and the systems' own entries hold no one's
// solution; any other name is someone's, one with a leading dot too (a
// Moodle folder of a name that starts with one).
bool skipped(const fs::path &p)
{
    static const std::set<std::string> junk = {".git",      ".svn",        ".hg",       ".vscode",
                                               ".idea",     ".vs",         "__MACOSX",  ".DS_Store",
                                               "Thumbs.db", "desktop.ini", ".directory"};
    const std::string n = p.filename().string();
    return n.empty() || n == "." || n == ".." || junk.count(n) != 0 || n.rfind("._", 0) == 0;
}

// A link in what a student handed in (git keeps them) could name any file of
// the teacher's, the reference too: none is followed.
bool isLink(const fs::path &p)
{
    // Looks at the entry itself and not at what it leads to, unlike is_directory and
    // is_regular_file, which follow links. That is why callers ask this first.
    std::error_code ec;
    return fs::is_symlink(p, ec);
}

std::string linkProblem(const fs::path &p)
{
    return "hivatkozás (link), nem valódi fájl vagy mappa: " + p.filename().string();
}

std::vector<fs::path> children(const fs::path &folder)
{
    // Sorted, because a directory is listed in no fixed order and the roster should not change
    // from run to run. An error ends the listing without a throw, so a folder that cannot be
    // opened looks empty.
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!skipped(it->path()))
            found.push_back(it->path());
    std::sort(found.begin(), found.end());
    return found;
}

// Gives a path as the teacher knows it: /tmp/1/a/x.cpp under the root /tmp/1, shown as class.zip,
// becomes class.zip/a/x.cpp. Where no relative path can be made, the path itself is shown.
std::string relative(const fs::path &p, const fs::path &root, const std::string &rootShown)
{
    std::error_code ec;
    const fs::path r = fs::relative(p, root, ec);
    return ec || r.empty() ? p.string() : (fs::path(rootShown) / r).generic_string();
}

int unpacked = 0; // names the folders zips are unpacked into

// What a student's zips may unpack to, all together, and the teacher's
// download: a class's sources are a few MiB. One student's bytes count
// against their own bound only.
constexpr std::uint64_t studentUnpackCap = std::uint64_t{256} << 20;
constexpr std::uint64_t downloadUnpackCap = std::uint64_t{1024} << 20;

// The counter runs on across all calls, so two zips unpacked in one run do not mix their files.
fs::path freshFolder(const fs::path &under)
{
    fs::path f = under / std::to_string(++unpacked);
    emptyFolder(f);
    return f;
}

// The one C++ source a student's folder holds: at its top, or else in a zip
// or a folder one level down. Sets `problem` where there is none or more.
// All of one student's zips together unpack within one student's bound.
void findSource(Submission &s, const fs::path &folder, const std::string &shownAs,
                const fs::path &unpackTo)
{
    // Made once here and passed to each unpackZip below, so what one zip uses up is missing for
    // the next.
    Allowance allowance(studentUnpackCap);
    std::error_code ec;
    std::vector<fs::path> top, below;
    std::vector<std::string> unreadable;
    std::map<fs::path, std::string> shown; // unpacked files as the student named them
    std::map<fs::path, fs::path> cameIn;   // and the zip each came in
    std::vector<fs::path> links;
    // Looks only at the direct children of `dir`. A link named like a source is set aside for the
    // message and is not taken as a source.
    const auto sourcesIn = [&](const fs::path &dir, std::vector<fs::path> &into) {
        for (const fs::path &c : children(dir))
            if (isSource(c.string()) && isLink(c))
                links.push_back(c);
            else if (isSource(c.string()) && fs::is_regular_file(c, ec))
                into.push_back(c);
    };
    sourcesIn(folder, top);
    // A source at the top settles it: with main.cpp there and an older copy in a subfolder, the
    // subfolder is not even looked at.
    if (top.empty()) {
        const auto look = [&](const fs::path &dir, const std::string &dirShown) {
            for (const fs::path &c : children(dir)) {
                // Must come before is_directory, which would follow a link to a folder out of the
                // submission.
                if (isLink(c)) {
                    links.push_back(c);
                } else if (fs::is_directory(c, ec)) {
                    std::vector<fs::path> in;
                    sourcesIn(c, in);
                    for (const fs::path &f : in)
                        shown[f] = relative(f, dir, dirShown);
                    below.insert(below.end(), in.begin(), in.end());
                } else if (isZip(c) && fs::is_regular_file(c, ec)) {
                    const fs::path into = freshFolder(unpackTo);
                    const std::string why = unpackZip(c, into, allowance);
                    const std::string zipShown = relative(c, dir, dirShown);
                    // An unreadable zip does not end the search, as the source may be elsewhere.
                    // Its reason is told only if no source turns up; files already unpacked from
                    // it are not looked at.
                    if (!why.empty()) {
                        unreadable.push_back(zipShown);
                        unreadable.back() += ": " + why;
                        continue;
                    }
                    std::vector<fs::path> in;
                    sourcesIn(into, in);
                    // In a zip the top and the folders one level down are taken together, since
                    // zips often hold the project's folder rather than its files. A zip inside the
                    // zip is not opened.
                    for (const fs::path &sub : children(into))
                        if (fs::is_directory(sub, ec))
                            sourcesIn(sub, in);
                    for (const fs::path &f : in) {
                        shown[f] = zipShown + ": " + fs::relative(f, into, ec).generic_string();
                        cameIn[f] = c;
                    }
                    below.insert(below.end(), in.begin(), in.end());
                }
            }
        };
        look(folder, shownAs);
    }
    const std::vector<fs::path> &found = top.empty() ? below : top;
    // Names recorded while looking come first: a file from a zip is shown as the zip's name, a
    // colon and its place inside, not by its scratch folder.
    const auto nameOf = [&](const fs::path &f) {
        return shown.count(f) != 0 ? shown[f] : relative(f, folder, shownAs);
    };
    if (found.size() == 1) {
        s.source = found[0].string();
        s.shownAs = nameOf(found[0]);
        // To grade it again the teacher needs a file that was there before: the zip the source
        // came in, not its unpacked copy.
        s.regrade = cameIn.count(found[0]) != 0 ? cameIn[found[0]].string() : s.source;
        return;
    }
    s.shownAs = shownAs;
    // With no source at all one reason is given, the first that applies: a link, an unreadable
    // zip, or nothing there.
    if (found.empty() && !links.empty()) {
        s.problem = linkProblem(links[0]);
        return;
    }
    if (found.empty() && !unreadable.empty()) {
        s.problem = "nem olvasható ZIP: " + unreadable[0];
        return;
    }
    if (found.empty()) {
        s.problem = "nincs benne C++ forrás (.cpp)";
        return;
    }
    s.problem = "több C++ forrás van benne, nem tudom, melyiket pontozzam:";
    for (std::size_t i = 0; i < found.size(); ++i)
        s.problem += (i == 0 ? " " : ", ") + fs::path(nameOf(found[i])).filename().string();
}

// Moodle names a student's folder NAME_ID_assignsubmission_PLUGIN_ and,
// without folders, each file NAME_ID_assignsubmission_PLUGIN_ORIGINAL.
// ORIGINAL is whatever the student called the file, and may carry another
// participant's number: in a file's name Moodle's part is the first, in a
// folder's (which ends with it) the last.
// ([\s\S]: a name may hold a line break, which `.` does not match.)
const std::regex moodleFolder("^([\\s\\S]*)_([0-9]+)_assignsubmission_([a-z]+)_?()$");
// The first group is lazy, so the first number counts: in
// A_12_assignsubmission_file_B_34_assignsubmission_file_c.cpp the participant is 12 and the rest
// from B on is the original name. The greedy group of the folder pattern would find 34.
const std::regex moodleFile("^([\\s\\S]*?)_([0-9]+)_assignsubmission_([a-z]+)_?([\\s\\S]*)$");

// m[1] the name, m[2] the participant, m[3] the plugin, m[4] the original
// name of a file.
bool moodleEntry(const fs::path &e, const std::string &name, std::smatch &m)
{
    // The match refers into `name` without copying it, so the caller's string must live as long as
    // `m`; a temporary would leave it dangling. symlink_status does not follow links, so a link to
    // a folder is read by the file pattern.
    std::error_code ec;
    const bool folder = fs::is_directory(fs::symlink_status(e, ec));
    return std::regex_match(name, m, folder ? moodleFolder : moodleFile);
}

// A platform's download holds nothing but entries in its form: a folder is
// the platform's when most of its entries are, so that one student's file
// named in that form does not make a plain folder of sources the platform's.
bool mostInForm(const std::vector<fs::path> &entries,
                const std::function<bool(const fs::path &)> &inForm)
{
    return 2 * static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), inForm)) >
           entries.size();
}

bool moodleLayout(const std::vector<fs::path> &entries)
{
    return mostInForm(entries, [](const fs::path &e) {
        std::smatch m;
        return moodleEntry(e, e.filename().string(), m);
    });
}

// An entry of a platform's download out of the platform's `form`: a row
// that says so.
Submission stray(const fs::path &e, const fs::path &root, const std::string &rootShown,
                 const std::string &platform, const std::string &form)
{
    Submission s;
    s.name = e.filename().string();
    s.shownAs = relative(e, root, rootShown);
    s.problem = "nem a " + platform + " letöltésének formájában (" + form + "): " + s.name;
    return s;
}

// The platform's last `students` rows in order of name, then its strays.
void withStrays(Roster &r, std::size_t students, const std::vector<Submission> &strays)
{
    std::sort(r.submissions.end() - static_cast<std::ptrdiff_t>(students), r.submissions.end(),
              [](const Submission &a, const Submission &b) {
                  return a.name != b.name ? a.name < b.name : a.id < b.id;
              });
    r.submissions.insert(r.submissions.end(), strays.begin(), strays.end());
}

void addMoodle(Roster &r, const std::vector<fs::path> &entries, const std::string &rootShown,
               const fs::path &root, const fs::path &unpackTo)
{
    struct Student {
        Submission s;
        std::vector<fs::path> files; // handed in as files (no folders)
        fs::path folder;
        bool onlineText = false;
    };
    std::map<std::string, Student> students; // by participant number
    std::vector<std::string> order;
    std::vector<Submission> strays; // entries not in Moodle's form
    std::error_code ec;
    for (const fs::path &e : entries) {
        std::smatch m;
        const std::string n = e.filename().string();
        if (!moodleEntry(e, n, m)) {
            strays.push_back(stray(e, root, rootShown, "Moodle", "NÉV_SZÁM_assignsubmission_..."));
            continue;
        }
        Student &st = students[m[2]];
        if (st.s.id.empty()) {
            st.s.name = m[1];
            st.s.id = m[2];
            order.push_back(m[2]);
        }
        if (m[3] != "file") {
            st.onlineText = true;
            if (st.s.folder.empty())
                st.s.folder = n; // where its feedback goes, if nothing else comes
            continue;
        }
        if (isLink(e)) {
            st.s.problem = linkProblem(e);
            st.s.folder = n;
        } else if (fs::is_directory(e, ec)) {
            st.folder = e;
            st.s.folder = n;
        } else {
            st.files.push_back(e);
            st.s.folder = n.substr(0, n.size() - static_cast<std::size_t>(m[4].length()));
        }
    }
    for (const std::string &id : order) {
        Student &st = students[id];
        if (!st.s.problem.empty()) {
            st.s.shownAs = relative(root / st.s.folder, root, rootShown);
        } else if (!st.folder.empty()) {
            findSource(st.s, st.folder, relative(st.folder, root, rootShown), unpackTo);
        } else if (!st.files.empty()) {
            // Files without folders: the student's own gather in one folder.
            const fs::path own = freshFolder(unpackTo);
            std::string lost;
            for (const fs::path &f : st.files) {
                std::smatch m;
                const std::string n = f.filename().string();
                moodleEntry(f, n, m);
                const fs::path to = own / (m[4].length() > 0 ? m[4].str() : n);
                if (fs::exists(to, ec) || !fs::copy_file(f, to, ec))
                    lost = relative(f, root, rootShown);
            }
            findSource(st.s, own, relative(st.files[0].parent_path(), root, rootShown), unpackTo);
            if (!lost.empty()) {
                st.s.source.clear();
                st.s.problem = "egy beadott fájlját nem tudtam a többi mellé tenni: " + lost;
            }
            if (st.files.size() == 1 && st.s.problem.empty())
                st.s.regrade = st.files[0].string();
        } else {
            st.s.shownAs = relative(root / st.s.folder, root, rootShown);
            st.s.problem = st.onlineText ? "csak online szöveget adott be, C++ forrást nem"
                                         : "nincs benne C++ forrás (.cpp)";
        }
        r.submissions.push_back(st.s);
    }
    withStrays(r, order.size(), strays);
    r.layouts.push_back("Moodle: " + rootShown);
    r.moodle = true;
}

// Canvas names each file of a download NAME[_LATE]_USER_ATTACHMENT_FILE:
// NAME the student's sortable name in lower case with every character but
// letters, digits and "_" taken out ("kovácséva"), LATE where Canvas
// counted it late, USER the user's id ("anon_…" for an anonymous
// assignment), ATTACHMENT the file's id, FILE the student's own name for it,
// which Canvas makes main-1.cpp on a resubmission.
const std::regex
    canvasFile("^([\\s\\S]*?)_?(LATE_)?(anon_[A-Za-z0-9]+|[0-9]+)_([0-9]+)_([\\s\\S]+)$");

bool canvasEntry(const fs::path &e, std::smatch &m, std::string &name)
{
    name = e.filename().string();
    std::error_code ec;
    return !fs::is_directory(e, ec) && std::regex_match(name, m, canvasFile);
}

bool canvasLayout(const std::vector<fs::path> &entries)
{
    return mostInForm(entries, [](const fs::path &e) {
        std::smatch m;
        std::string n;
        return canvasEntry(e, m, n);
    });
}

void addCanvas(Roster &r, const std::vector<fs::path> &entries, const std::string &rootShown,
               const fs::path &root, const fs::path &unpackTo)
{
    struct Student {
        Submission s;
        std::vector<std::pair<fs::path, std::string>> files; // and each one's own name
    };
    std::map<std::string, Student> students; // by user id
    std::vector<std::string> order;
    std::vector<Submission> strays; // entries not in Canvas's form
    for (const fs::path &e : entries) {
        std::smatch m;
        std::string n;
        if (!canvasEntry(e, m, n)) {
            strays.push_back(stray(e, root, rootShown, "Canvas", "NÉV_AZONOSÍTÓ_SZÁM_FÁJL"));
            continue;
        }
        Student &st = students[m[3]];
        if (st.s.id.empty()) {
            st.s.name = m[1];
            st.s.id = m[3];
            order.push_back(m[3]);
        }
        st.s.platformLate = st.s.platformLate || m[2].matched;
        st.files.emplace_back(e, m[5]);
    }
    for (const std::string &id : order) {
        Student &st = students[id];
        const fs::path own = freshFolder(unpackTo);
        std::string problem;
        std::error_code ec;
        for (const auto &[file, name] : st.files) {
            const fs::path to = own / name;
            if (isLink(file))
                problem = linkProblem(file);
            else if (fs::exists(to, ec) || !fs::copy_file(file, to, ec))
                problem = "egy beadott fájlját nem tudtam a többi mellé tenni: " +
                          relative(file, root, rootShown);
        }
        findSource(st.s, own, rootShown, unpackTo);
        if (!problem.empty()) {
            st.s.source.clear();
            st.s.problem = problem;
        }
        // Shown and graded again by the download's own file, not its copy.
        for (const auto &[file, name] : st.files) {
            const std::string copy = (own / name).string();
            if (st.s.problem.empty() && st.s.source == copy)
                st.s.shownAs = relative(file, root, rootShown);
            if (st.s.problem.empty() && st.s.regrade == copy)
                st.s.regrade = file.string();
        }
        if (st.s.shownAs.empty() || st.s.shownAs == rootShown)
            st.s.shownAs = relative(st.files[0].first, root, rootShown);
        r.submissions.push_back(st.s);
    }
    withStrays(r, order.size(), strays);
    r.layouts.push_back("Canvas: " + rootShown);
}

// The teacher's list names the files: nothing is guessed from their names.
void addListed(Roster &r, const fs::path &root, const std::string &rootShown,
               const std::vector<Listed> &listed, const fs::path &unpackTo)
{
    std::set<std::string> named; // the download's top entries some row names
    std::error_code ec;
    for (const Listed &l : listed) {
        Submission s;
        s.id = l.identity;
        s.name = l.name.empty() ? l.identity : l.name;
        s.handedInKnown = l.handedInKnown;
        s.handedIn = l.handedIn;
        const fs::path path = root / fs::path(l.file);
        s.shownAs = l.file.empty() ? rootShown : relative(path, root, rootShown);
        if (!l.file.empty())
            named.insert(fs::path(l.file).begin()->string());
        // A link anywhere on the way could lead out of the download.
        fs::path link;
        fs::path walked = root;
        for (const fs::path &part : fs::path(l.file))
            if (link.empty() && isLink(walked /= part))
                link = walked;
        if (l.file.empty()) {
            s.problem = "a névsor szerint nem adott be semmit";
        } else if (!link.empty()) {
            s.problem = linkProblem(link);
        } else if (!fs::exists(path, ec)) {
            s.problem = "nincs ilyen fájl a letöltésben: " + shown(l.file);
        } else if (fs::is_directory(path, ec)) {
            findSource(s, path, s.shownAs, unpackTo);
        } else if (isZip(path)) {
            const fs::path into = freshFolder(unpackTo);
            Allowance allowance(studentUnpackCap);
            const std::string why = unpackZip(path, into, allowance);
            if (why.empty())
                findSource(s, into, s.shownAs, unpackTo);
            else
                s.problem = "nem olvasható ZIP: " + why;
        } else if (isSource(path.string()) || isProgram(path.string())) {
            s.source = s.regrade = path.string();
        } else {
            s.problem = notProgram;
        }
        r.submissions.push_back(s);
    }
    for (const fs::path &e : children(root))
        if (named.count(e.filename().string()) == 0)
            r.leftOut.push_back(relative(e, root, rootShown) +
                                (fs::is_directory(e, ec) ? "/" : ""));
    r.layouts.push_back("névsor szerint: " + rootShown);
    r.listed = true;
}

// GitHub Classroom clones each student's repository as ASSIGNMENT-LOGIN.
std::string classroomPrefix(const std::vector<fs::path> &folders)
{
    // children leaves out names that begin with a dot, so .git has to be asked for directly. One
    // folder that has it is enough.
    std::error_code ec;
    const bool cloned = std::any_of(folders.begin(), folders.end(),
                                    [&](const fs::path &f) { return fs::exists(f / ".git", ec); });
    // A single folder without .git has nothing to compare its name with, so it is not taken for a
    // clone.
    if (folders.empty() || (folders.size() < 2 && !cloned))
        return "";
    std::string prefix = folders[0].filename().string();
    for (const fs::path &f : folders) {
        const std::string n = f.filename().string();
        std::size_t i = 0;
        while (i < prefix.size() && i < n.size() && prefix[i] == n[i])
            ++i;
        prefix.resize(i);
    }
    // The common beginning may reach into the logins: hw1-ab12 and hw1-ac34 share "hw1-a", which
    // is cut back after the last dash to "hw1-".
    const std::size_t dash = prefix.rfind('-');
    prefix = dash == std::string::npos ? "" : prefix.substr(0, dash + 1);
    // Three answers: empty for folders that are not clones, "-" for clones whose names share no
    // prefix, and otherwise the prefix with its dash. With "-" addFolder uses the whole folder
    // name as the student's.
    return prefix.empty() && !cloned ? "" : prefix.empty() ? "-" : prefix;
}

void addFolder(Roster &r, const fs::path &root, const std::string &rootShown,
               const fs::path &unpackTo)
{
    std::error_code ec;
    const std::vector<fs::path> entries = children(root);
    if (moodleLayout(entries)) {
        addMoodle(r, entries, rootShown, root, unpackTo);
        return;
    }
    if (canvasLayout(entries)) {
        addCanvas(r, entries, rootShown, root, unpackTo);
        return;
    }
    std::vector<fs::path> folders, files;
    for (const fs::path &e : entries)
        (fs::is_directory(e, ec) ? folders : files).push_back(e);
    const std::string prefix = classroomPrefix(folders);
    if (!prefix.empty()) {
        for (const fs::path &f : folders) {
            Submission s;
            const std::string n = f.filename().string();
            s.name = prefix == "-" ? n : n.substr(prefix.size());
            s.folder = n;
            if (!isLink(f) && fs::exists(f / ".git", ec))
                s.clone = f.string();
            if (isLink(f))
                s.shownAs = relative(f, root, rootShown), s.problem = linkProblem(f);
            else
                findSource(s, f, relative(f, root, rootShown), unpackTo);
            r.submissions.push_back(s);
        }
        for (const fs::path &f : files)
            r.leftOut.push_back(relative(f, root, rootShown));
        r.layouts.push_back("GitHub Classroom: " + rootShown);
        return;
    }
    const std::size_t before = r.submissions.size();
    for (const fs::path &f : files) {
        Submission s;
        s.name = f.filename().string();
        if (isLink(f) && (isSource(f.string()) || isZip(f))) {
            s.shownAs = relative(f, root, rootShown);
            s.problem = linkProblem(f);
        } else if (isSource(f.string())) {
            s.source = s.regrade = f.string();
            s.shownAs = relative(f, root, rootShown);
        } else if (isZip(f)) {
            s.name = f.stem().string();
            const fs::path into = freshFolder(unpackTo);
            Allowance allowance(studentUnpackCap);
            const std::string why = unpackZip(f, into, allowance);
            if (why.empty())
                findSource(s, into, relative(f, root, rootShown), unpackTo);
            else
                s.shownAs = relative(f, root, rootShown), s.problem = "nem olvasható ZIP: " + why;
        } else {
            r.leftOut.push_back(relative(f, root, rootShown));
            continue;
        }
        r.submissions.push_back(s);
    }
    for (const fs::path &f : folders)
        r.leftOut.push_back(relative(f, root, rootShown) + "/");
    if (r.submissions.size() == before)
        throw Failure("ebben a mappában nincs mit pontozni: " + rootShown +
                      " (nincs benne sem C++ forrás vagy ZIP, sem a Moodle-ból letöltött "
                      "beadások mappái, sem GitHub Classroom-tárolók)");
    r.layouts.push_back("források mappája: " + rootShown);
}

// A file named on its own is its student by its own name, as it is in a
// folder named, however the path to it was typed: so its variant and its
// rows in a later grading stay its own. Where two share one, the folder
// holding each tells them apart; where that does not, the path as typed.
void ownNames(std::vector<Submission> &all, const std::vector<std::size_t> &named)
{
    const auto shared = [&](std::size_t i) {
        for (const std::size_t j : named)
            if (j != i && all[j].ownName == all[i].ownName)
                return true;
        return false;
    };
    std::map<std::size_t, std::string> inFolder; // of those that share theirs
    for (const std::size_t i : named)
        if (shared(i)) {
            const fs::path p = fs::path(all[i].shownAs).lexically_normal();
            const std::string folder = p.parent_path().filename().string();
            inFolder[i] = folder.empty() ? p.string() : folder + "/" + p.filename().string();
        }
    const auto nameOf = [&](std::size_t j) {
        return inFolder.count(j) != 0 ? inFolder[j] : all[j].ownName;
    };
    for (const auto &[i, name] : inFolder) {
        bool clash = false;
        for (const std::size_t j : named)
            clash = clash || (j != i && nameOf(j) == name);
        all[i].ownName = clash ? all[i].shownAs : name;
    }
}

} // namespace

std::string leftOutSaid(const Roster &r)
{
    return r.listed ? "kihagyva, mert a névsor egyik sora sem nevezi meg"
                    : "kihagyva, mert sem C++ forrás, sem ZIP, sem egy tanuló mappája";
}

const char *const notProgram = "nem C++ vagy C forrás (.cpp, .c), és nem is futtatható program";

Roster findSubmissions(const std::vector<std::string> &given, const fs::path &unpackTo,
                       const std::vector<Listed> *listed)
{
    Roster r;
    if (listed != nullptr) {
        std::error_code ec;
        if (given.size() != 1 || !fs::exists(given[0], ec))
            throw Failure(given.size() != 1
                              ? "--roster: egy mappát vagy ZIP-et adj meg, a névsor fájljai abban "
                                "vannak"
                              : "nincs ilyen fájl: " + given[0]);
        fs::path root = given[0];
        if (!fs::is_directory(root, ec)) {
            root = freshFolder(unpackTo);
            Allowance allowance(downloadUnpackCap);
            const std::string why = unpackZip(given[0], root, allowance);
            if (!why.empty())
                throw Failure("nem olvasható ZIP: " + given[0] + ": " + why);
        }
        addListed(r, root, given[0], *listed, unpackTo);
        // What came out of the teacher's zip goes with the scratch folder.
        for (Submission &s : r.submissions)
            if (root != given[0] && s.regrade.rfind(root.string(), 0) == 0)
                s.regrade.clear();
        return r;
    }
    std::vector<std::size_t> named; // the files named one by one
    std::error_code ec;
    for (const std::string &g : given) {
        if (!fs::exists(g, ec))
            throw Failure("nincs ilyen fájl: " + g);
        const fs::path alone = fs::path(g).lexically_normal();
        const fs::path own = alone.filename().empty() ? alone.parent_path() : alone;
        std::smatch m;
        const std::string ownName = own.filename().string();
        if (fs::is_directory(g, ec) && !isLink(own) && moodleEntry(own, ownName, m)) {
            // One student's folder of a Moodle download, named alone: still
            // that student, by the folder's name.
            const fs::path parent = own.parent_path();
            addMoodle(r, {own}, parent.string(), parent.empty() ? fs::path(".") : parent, unpackTo);
            r.layouts.back() = "Moodle, egy tanuló mappája: " + g;
        } else if (fs::is_directory(g, ec)) {
            addFolder(r, g, g, unpackTo);
        } else if (isZip(g)) {
            const fs::path into = freshFolder(unpackTo);
            Allowance allowance(downloadUnpackCap);
            const std::string why = unpackZip(g, into, allowance);
            if (!why.empty()) {
                std::string text = "nem olvasható ZIP: " + g;
                text += ": ";
                throw Failure(text + why);
            }
            const std::size_t before = r.submissions.size();
            addFolder(r, into, g, unpackTo);
            // What came out of the teacher's zip goes with the scratch folder.
            for (std::size_t i = before; i < r.submissions.size(); ++i)
                if (r.submissions[i].regrade.rfind(into.string(), 0) == 0)
                    r.submissions[i].regrade.clear();
        } else {
            Submission s;
            s.name = s.source = s.shownAs = s.regrade = g;
            s.ownName = fs::path(g).filename().string();
            if (!isSource(g) && !isProgram(g)) {
                s.source.clear();
                s.problem = notProgram;
            }
            r.submissions.push_back(s);
            named.push_back(r.submissions.size() - 1);
        }
    }
    ownNames(r.submissions, named);
    return r;
}

std::string identityOf(const Submission &s)
{
    return !s.id.empty() ? s.id : !s.ownName.empty() ? s.ownName : s.name;
}

} // namespace check
