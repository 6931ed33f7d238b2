#include "cache.h"

#include "files.h"
#include "platform.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

// Built without CMake where nettle's headers are missing (MinGW, MSVC): no signing.
#if !defined(FELADAT_NO_NETTLE) && !__has_include(<nettle/hmac.h>)
#define FELADAT_NO_NETTLE
#endif
#ifndef FELADAT_NO_NETTLE
#include <nettle/hmac.h>
#include <nettle/memops.h>
#endif

namespace check {

namespace {

// Least recently used entries go once the whole passes this (--cache-size).
std::uintmax_t &cacheCap()
{
    static std::uintmax_t cap = std::uintmax_t{512} << 20;
    return cap;
}

// No entry is this large (a program past 16 MiB is not kept): a file in a
// part's folder that is, is none of the checker's.
constexpr std::uintmax_t entryMost = std::uintmax_t{512} << 20;

// An entry this large holds a program (or an output as large): it goes
// before any result does, as one of them weighs as much as thousands.
constexpr std::uintmax_t programBytes = std::uintmax_t{64} << 10;

// Only picks the entry's file; the key inside it decides.
std::string slot(const std::string &key)
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(hashOf(key)));
    return hex;
}

// key length, key, count, then each value's length and bytes.
std::string entry(const std::string &key, const std::vector<std::string> &values)
{
    std::string e = "feladat-check cache 1\n" + std::to_string(key.size()) + "\n" + key +
                    std::to_string(values.size()) + "\n";
    for (const std::string &v : values)
        e += std::to_string(v.size()) + "\n" + v;
    return e;
}

bool field(const std::string &e, std::size_t &at, std::string &out)
{
    const std::size_t nl = e.find('\n', at);
    if (nl == std::string::npos)
        return false;
    const std::size_t n = std::strtoull(e.substr(at, nl - at).c_str(), nullptr, 10);
    if (nl + 1 + n > e.size())
        return false;
    out = e.substr(nl + 1, n);
    at = nl + 1 + n;
    return true;
}

// The entries this grading read, kept or took in (--merge): its own working
// set, which trimming leaves alone, so that no submission's entries push out
// a classmate's, nor a grading the parts it merges.
std::set<std::string> &inUse()
{
    static std::set<std::string> slots;
    return slots;
}

Trimmed trim(const fs::path &folder, const std::set<std::string> &spared)
{
    Trimmed t;
    t.cap = cacheCap();
    std::error_code ec;
    struct Entry {
        bool small;
        fs::file_time_type used;
        fs::path path;
        std::uintmax_t size;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code one;
        const std::uintmax_t size = it->file_size(one);
        if (one)
            continue;
        total += size;
        if (spared.count(it->path().filename().string()) != 0)
            t.used += size;
        else
            entries.push_back({size < programBytes, it->last_write_time(one), it->path(), size});
    }
    // Programs first, the least recently used of each kind first.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.small != b.small ? b.small : a.used < b.used;
    });
    // Results go only where that brings the folder under its bound: past
    // what the grading itself holds, they would free next to nothing.
    std::uintmax_t results = 0;
    for (const Entry &e : entries)
        results += e.small ? e.size : 0;
    for (const Entry &e : entries) {
        if (total <= t.cap || (e.small && total - results > t.cap))
            break;
        if (!fs::remove(e.path, ec))
            continue;
        total -= e.size;
        results -= e.small ? e.size : 0;
        t.bytes += e.size;
        ++(e.small ? t.results : t.programs);
    }
    return t;
}

std::string fileIdentity(const fs::path &file)
{
    std::error_code ec;
    const fs::path real = fs::canonical(file, ec);
    if (ec)
        return "";
    const auto time = fs::last_write_time(real, ec).time_since_epoch().count();
    return real.string() + " " + std::to_string(fs::file_size(real, ec)) + " " +
           std::to_string(time);
}

} // namespace

namespace {

std::string configuredFolder()
{
    if (!sandboxProblem().empty())
        return "";
    const auto env = [](const char *name) {
        const char *v = std::getenv(name);
        return v != nullptr ? std::string(v) : std::string();
    };
    fs::path base;
    if (!env("FELADAT_CACHE").empty())
        return env("FELADAT_CACHE");
    if (!env("XDG_CACHE_HOME").empty())
        base = env("XDG_CACHE_HOME");
    else if (!env("LOCALAPPDATA").empty())
        base = env("LOCALAPPDATA");
    else if (!env("HOME").empty())
        base = fs::path(env("HOME")) / ".cache";
    else
        return "";
    return (base / "feladat-check").string();
}

} // namespace

std::string cacheProblem()
{
    const std::string folder = configuredFolder();
    std::error_code ec;
    if (folder.empty() || !fs::exists(fs::symlink_status(folder, ec)))
        return "";
    const std::string why = notPrivate(folder);
    return why.empty() ? "" : folder + ": " + why;
}

// Entries come from and go only to a folder of this user's alone: another
// could plant programs there or read the reference's source.
std::string cacheFolder()
{
    return cacheProblem().empty() ? configuredFolder() : "";
}

namespace {

const std::string head = "feladat-check cache 1\n";

// An entry's key and values, where it is one whole; `end` is where its last
// value ends, and a signature may follow.
bool parse(const std::string &e, std::string &key, std::vector<std::string> &values,
           std::size_t &end)
{
    std::size_t at = head.size();
    if (e.compare(0, head.size(), head) != 0 || !field(e, at, key))
        return false;
    const std::size_t nl = e.find('\n', at);
    if (nl == std::string::npos)
        return false;
    const std::size_t n = std::strtoull(e.substr(at, nl - at).c_str(), nullptr, 10);
    if (n > e.size())
        return false;
    at = nl + 1;
    values.assign(n, "");
    for (std::string &v : values)
        if (!field(e, at, v))
            return false;
    end = at;
    return true;
}

bool parse(const std::string &e, std::string &key, std::vector<std::string> &values)
{
    std::size_t end = 0;
    return parse(e, key, values, end);
}

std::string &secretKey()
{
    static std::string secret;
    return secret;
}

const std::string signatureHead = "hmac-sha256 ";

// The line that signs an entry's bytes with the secret.
std::string signature(const std::string &entryBytes)
{
#ifdef FELADAT_NO_NETTLE
    (void)entryBytes;
    return "";
#else
    const std::string &secret = secretKey();
    hmac_sha256_ctx ctx;
    hmac_sha256_set_key(&ctx, secret.size(), reinterpret_cast<const std::uint8_t *>(secret.data()));
    hmac_sha256_update(&ctx, entryBytes.size(),
                       reinterpret_cast<const std::uint8_t *>(entryBytes.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    hmac_sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
    static const char hex[] = "0123456789abcdef";
    std::string line = signatureHead;
    for (const std::uint8_t b : digest)
        line += {hex[b >> 4], hex[b & 15]};
    return line + "\n";
#endif
}

// Whatever follows the entry's last value is its signature, and it holds.
bool signedWell(const std::string &e, std::size_t end)
{
#ifdef FELADAT_NO_NETTLE
    (void)e;
    (void)end;
    return false;
#else
    const std::string want = signature(e.substr(0, end));
    return e.size() - end == want.size() &&
           memeql_sec(e.data() + end, want.data(), want.size()) != 0;
#endif
}

} // namespace

namespace {

std::set<std::string> &keptSlots()
{
    static std::set<std::string> slots;
    return slots;
}

// The sets' lock, held for an insert or a look-up.
std::atomic_flag keptBusy = ATOMIC_FLAG_INIT;
struct KeptHold : FlagHold {
    KeptHold() : FlagHold(keptBusy) {}
};

} // namespace

std::optional<std::vector<std::string>> cached(const std::string &key)
{
    const std::string folder = cacheFolder();
    std::error_code ec;
    const std::string name = slot(key);
    const fs::path file = fs::path(folder) / name;
    if (folder.empty() || !fs::exists(file, ec))
        return std::nullopt;
    std::string e, storedKey;
    std::vector<std::string> values;
    try {
        e = readFile(file);
    } catch (const Failure &) {
        return std::nullopt;
    }
    if (!parse(e, storedKey, values) || storedKey != key)
        return std::nullopt;
    fs::last_write_time(file, fs::file_time_type::clock::now(), ec); // recently used
    {
        const KeptHold hold;
        inUse().insert(name);
    }
    return values;
}

bool keptNow(const std::string &key)
{
    const std::string name = slot(key);
    const KeptHold hold;
    return keptSlots().count(name) != 0;
}

namespace {

// Stored, and counted in this grading's working set.
void store(const std::string &folder, const std::string &key,
           const std::vector<std::string> &values)
{
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        makePrivate(folder);
        // Made by another meanwhile.
        if (!notPrivate(folder).empty())
            return;
    }
    // Written whole under another name first: a grader reading at the same
    // time sees the old entry or the new one, never half of one.
    const std::string name = slot(key);
    const fs::path file = fs::path(folder) / name;
    fs::path part = file;
    part += "." + std::to_string(std::random_device{}()) + ".part";
    try {
        const std::string e = entry(key, values);
        writeFile(part, secretKey().empty() ? e : e + signature(e));
        fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write, ec);
    } catch (const Failure &) {
        fs::remove(part, ec);
        return;
    }
    fs::rename(part, file, ec);
    if (ec)
        fs::remove(part, ec);
    const KeptHold hold;
    inUse().insert(name);
}

} // namespace

void keep(const std::string &key, const std::vector<std::string> &values)
{
    const std::string folder = cacheFolder();
    if (folder.empty())
        return;
    {
        const std::string name = slot(key);
        const KeptHold hold;
        keptSlots().insert(name);
    }
    store(folder, key, values);
}

void signWith(const std::string &secret)
{
#ifdef FELADAT_NO_NETTLE
    if (!secret.empty())
        throw Failure(
            "--merge-key: ez a feladat-check aláírás nélkül készült (a libnettle nélkül)");
#endif
    // Gradings side by side (a variant each) are given the same secret:
    // only a new one is written, so that none is written while read.
    if (secretKey() != secret)
        secretKey() = secret;
}

void takeIn(const std::string &from, TakenIn &counts)
{
    const std::string folder = cacheFolder();
    if (folder.empty())
        throw Failure("--merge: a részek eredményeit a gyorsítótárba veszem át, de most nincs "
                      "gyorsítótár (--no-cache, homokozó nélkül, vagy nem csak a tiéd)");
    std::error_code walk, ec;
    if (!fs::is_directory(from, ec))
        throw Failure("--merge: nincs ilyen mappa: " + from);
    // Another could plant programs there, as in the cache itself.
    const std::string why = notPrivate(from);
    if (!why.empty())
        throw Failure("--merge: " + from + ": " + why);
    const std::string self = checkerIdentity();
    for (fs::directory_iterator it(from, walk), end; !walk && it != end; it.increment(walk)) {
        std::string key;
        std::vector<std::string> values;
        std::size_t valuesEnd = 0;
        if (it->is_symlink(ec) || !it->is_regular_file(ec) || it->path().extension() == ".part" ||
            it->file_size(ec) > entryMost)
            continue;
        const std::string e = readFile(it->path());
        if (!parse(e, key, values, valuesEnd))
            continue;
        if (!secretKey().empty() && !signedWell(e, valuesEnd)) {
            ++counts.unsignedOnes;
            continue;
        }
        // Runs are kept under the build that judged them, named on the key's
        // second line.
        const std::size_t second = key.find('\n') + 1;
        const std::string build = "feladat-check ";
        if (second != 0 && key.compare(second, build.size(), build) == 0 &&
            (self.empty() || key.compare(second, self.size() + 1, self + "\n") != 0)) {
            ++counts.otherBuild;
            continue;
        }
        // A part holds thousands: one look over the folder for all of them.
        store(folder, key, values);
        ++counts.taken;
    }
    if (walk)
        throw Failure("--merge: nem olvasható: " + from + " (" + walk.message() + ")");
}

void boundCache(std::uintmax_t bytes)
{
    cacheCap() = bytes;
}

Trimmed trimCache()
{
    const std::string folder = cacheFolder();
    std::set<std::string> spared;
    {
        const KeptHold hold;
        if (folder.empty() || inUse().empty())
            return {};
        // Once: what comes after uses the cache no more.
        spared.swap(inUse());
    }
    return trim(folder, spared);
}

std::string compilerIdentity(const std::string &cxx)
{
    std::error_code ec;
    fs::path found = cxx;
    if (found.parent_path().empty()) {
        const char *path = std::getenv("PATH");
        std::istringstream dirs(path != nullptr ? path : "");
#ifdef _WIN32
        const char separator = ';';
#else
        const char separator = ':';
#endif
        for (std::string d; std::getline(dirs, d, separator);) {
            for (const char *suffix : {"", executableSuffix}) {
                fs::path candidate = fs::path(d) / (cxx + suffix);
                if (fs::is_regular_file(candidate, ec)) {
                    found = candidate;
                    break;
                }
            }
            if (found != fs::path(cxx))
                break;
        }
    }
    return fileIdentity(found);
}

std::string checkerIdentity()
{
#ifdef __linux__
    // Its bytes, not its path or time: the same build on another machine
    // judges alike, so that its results can be merged with these.
    static const std::string self = [] {
        try {
            std::ostringstream s;
            s << "feladat-check " << std::hex << hashOf(readFile("/proc/self/exe"));
            return s.str();
        } catch (const Failure &) {
            return std::string();
        }
    }();
    return self;
#else
    return "";
#endif
}

} // namespace check
