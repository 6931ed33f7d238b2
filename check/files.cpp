/*
 * Reads and writes whole files, tells C from C++ sources by extension, pairs sample inputs with
 * outputs, and keeps the scratch folder a run works in. What cannot be read, written or created
 * ends in a thrown Failure with a Hungarian message, while whyNotWritable returns its reason as
 * text. A Scratch first clears leftovers of earlier runs, then creates its own folder and holds a
 * lock file in it until the destructor. That lock's path is what a later run hands to abandoned()
 * before it removes a folder.
 */
#include "files.h"

#include "platform.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace check {

// The test is on f, which fails if the file did not open. An empty file gives "": inserting no
// characters sets the fail bit of s, not of f.
std::string readFile(const fs::path &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    if (!f)
        throw Failure("nem olvasható: " + path.string());
    return s.str();
}

std::uint64_t hashOf(const std::string &bytes)
{
    std::uint64_t h = 14695981039346656037ULL;
    // Without the cast a char above 127 may be negative, and its sign extension would flip the
    // upper 56 bits too. The product wraps modulo 2^64.
    for (const char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return h;
}

void writeFile(const fs::path &path, const std::string &content)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
    // Closed before the test: buffered bytes may reach the disk only here, so a full disk may show
    // only now.
    f.close();
    if (!f)
        throw Failure("nem írható: " + path.string());
}

void writeWhole(const fs::path &path, const std::string &content)
{
    // A device, a pipe or a link (--json /dev/stdout) is written through, as
    // it was named: a file put in its place would replace it.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec)) ||
        (fs::exists(path, ec) && !fs::is_regular_file(path, ec))) {
        writeFile(path, content);
        return;
    }
    // The content goes to a neighbour first, "r.json" to "r.json.part", so a failed write leaves
    // the old file untouched. Being in the same folder, it can be renamed without a copy.
    fs::path part = path;
    part += ".part";
    {
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        f << content;
        f.close();
        if (!f) {
            // Saved before remove(), which may change errno.
            const int why = errno;
            fs::remove(part, ec);
            throw Failure("nem írható: " + path.string() +
                          (why != 0 ? std::string(": ") + std::strerror(why) : std::string()));
        }
    }
#ifdef _WIN32
    // Windows renames onto no file that is there.
    fs::remove(path, ec);
#endif
    fs::rename(part, path, ec);
    if (ec) {
        fs::remove(part, ec);
        throw Failure("nem írható: " + path.string() + ": " + ec.message());
    }
}

// Empty means writable. It finds out by opening the file, so one that was not there is created and
// removed again.
std::string whyNotWritable(const fs::path &path)
{
    std::error_code ec;
    const bool there = fs::exists(path, ec);
    if (there && fs::is_directory(path, ec))
        return "ez egy mappa";
    errno = 0;
    // Opened to add to, never to empty: what is there stays as it is.
    std::ofstream f(path, std::ios::binary | std::ios::app);
    const int why = errno;
    if (f.is_open()) {
        f.close();
        if (!there)
            fs::remove(path, ec);
        return "";
    }
    return why != 0 ? std::strerror(why) : "nem nyitható meg";
}

bool isSource(const std::string &path)
{
    // Case matters: "a.C" is C++, "a.c" is C.
    const std::string e = fs::path(path).extension().string();
    return e == ".cpp" || e == ".cc" || e == ".cxx" || e == ".c++" || e == ".C" || e == ".CPP" ||
           isCSource(path);
}

bool isCSource(const std::string &path)
{
    return fs::path(path).extension() == ".c";
}

namespace {

// A name an editor made of a sample's by hiding or adding an extension.
bool looksLikeSample(const std::string &name)
{
    // "1.in.txt" matches by ".in.", "1.IN" by ".IN".
    for (const char *part : {".in.", ".out.", ".IN", ".OUT", ".In", ".Out"})
        if (name.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

Samples findSamples(const std::string &where)
{
    std::error_code ec;
    const fs::path p(where);
    Samples found;
    // One sample named by its input: "t/1.in" gives the name "1" and the output "t/1.out". Either
    // file may be missing; its path is then left empty.
    if (p.extension() == ".in" && !fs::is_directory(p, ec)) {
        Sample s{p.stem().string(), p, p};
        s.out.replace_extension(".out");
        if (!fs::exists(s.in, ec))
            s.in.clear();
        if (!fs::exists(s.out, ec))
            s.out.clear();
        found.samples.push_back(s);
        return found;
    }
    if (!fs::is_directory(p, ec))
        throw Failure("nincs ilyen mintamappa: " + where);
    // Keyed by stem, so "1.in" and "1.out" meet in one entry whichever is listed first. The order
    // is that of strings: "10" comes before "2".
    std::map<std::string, Sample> byName;
    fs::directory_iterator it(p, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path f = it->path();
        if (!it->is_regular_file(ec))
            continue;
        if (f.extension() != ".in" && f.extension() != ".out") {
            if (looksLikeSample(f.filename().string()))
                found.stray.push_back(f.filename().string());
            continue;
        }
        Sample &s = byName[f.stem().string()];
        s.name = f.stem().string();
        (f.extension() == ".in" ? s.in : s.out) = f;
    }
    // An error also ends the loop, and a partial listing must not pass for the whole set.
    if (ec)
        throw Failure("a mintamappa nem olvasható: " + where + " (" + ec.message() + ")");
    for (auto &entry : byName)
        found.samples.push_back(entry.second);
    std::sort(found.stray.begin(), found.stray.end());
    if (found.samples.empty())
        throw Failure("nincs minta (NÉV.in és NÉV.out) a mappában: " + where);
    return found;
}

namespace {

const char *const scratchPrefix = "feladat-check-";
const char *const inUse = "in-use.lock";

void removeAbandoned(const fs::path &temp)
{
    std::error_code ec;
    for (auto it = fs::directory_iterator(temp, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const fs::path p = it->path();
        // rfind from position 0 can match only at the start, so it is a prefix test.
        if (p.filename().string().rfind(scratchPrefix, 0) == 0 &&
            abandoned(p.string(), (p / inUse).string()))
            removeScratch(p.string());
    }
}

} // namespace

Scratch::Scratch()
{
    std::random_device seed;
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) // not the working folder instead, where it would be left in sight
        throw Failure("az ideiglenes mappa (TMPDIR) nem használható: " + ec.message());
    removeAbandoned(temp);
    for (int tries = 0; tries < 100; ++tries) {
        path = temp / (scratchPrefix + std::to_string(seed()) + std::to_string(seed()));
        // False both for a name already taken and for an error; either way another random name is
        // tried, up to 100 times.
        if (fs::create_directory(path, ec)) {
            // Nobody else may read the reference or the submissions in it.
            makePrivate(path.string());
            keepTidy(path.string());
            held = holdFolder((path / inUse).string());
            return;
        }
    }
    throw Failure("nem hozható létre munkamappa: " + path.string());
}

Scratch::~Scratch()
{
    // Let go first, as the lock file lies in the folder about to be removed.
    releaseFolder(held);
    removeScratch(path.string());
}

void emptyFolder(const fs::path &path)
{
    // The folder itself stays: a sandbox may hold it open.
    std::error_code ec;
    // A link is removed itself, before the loop below could empty the folder it points to.
    if (fs::is_symlink(path, ec) || (fs::exists(path, ec) && !fs::is_directory(path, ec)))
        removeScratch(path.string());
    for (auto it = fs::directory_iterator(path, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        removeScratch(it->path().string());
    ec.clear();
    fs::create_directories(path, ec);
    if (ec)
        throw Failure("nem hozható létre munkamappa: " + path.string());
}

std::string programPath(const std::string &program)
{
    std::error_code ec;
    fs::path p(program);
    // A bare name such as "g++" stays as it is unless the working folder holds a file called so,
    // which then wins.
    if (p.has_parent_path() || fs::exists(p, ec))
        return fs::absolute(p, ec).string();
    return program; // looked up on the PATH
}

} // namespace check
