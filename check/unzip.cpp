/*
 * Unpacks a zip archive into a folder one entry at a time and answers with an empty string, or
 * with the reason it stopped. Each entry's name is turned into a path by placeOf and its link
 * attribute is checked before anything is written for it; then its bytes are copied in blocks and
 * drawn from the caller's Allowance. Because that object outlives the call, several archives can
 * share one limit. What was written before a failure stays on disk.
 */
#include "unzip.h"

#include <fstream>

// Built without CMake where libzip's header is missing (MinGW, MSVC): no zip
// is read, and a zip's row says to unpack it.
#if !defined(FELADAT_NO_ZIP) && !__has_include(<zip.h>)
#define FELADAT_NO_ZIP
#endif
#ifndef FELADAT_NO_ZIP
#include <sys/stat.h>
#include <zip.h>
#endif

namespace check {

namespace fs = std::filesystem;

#ifdef FELADAT_NO_ZIP

// Same signature as the real one, so callers need no condition of their own. The result is never
// empty, so it reads as a failure, and the allowance is untouched.
std::string unpackZip(const fs::path &, const fs::path &, Allowance &)
{
    return "ez a feladat-check ZIP-olvasás nélkül készült: csomagold ki, és a mappát add meg";
}

#else

namespace {

constexpr std::int64_t entryCap = 10000;
// Deeper than any project a student hands in; each level costs every entry
// below it a folder to make.
constexpr int depthCap = 32;

// An entry's place inside the folder, or why it has none there.
std::string placeOf(const std::string &name, fs::path &place)
{
    // Backslash and colon are refused on every platform, since Windows reads them as a separator
    // and a drive mark.
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos)
        return "kilépne a mappából: " + name;
    std::size_t from = 0;
    int depth = 0;
    while (from <= name.size()) {
        std::size_t to = name.find('/', from);
        if (to == std::string::npos)
            to = name.size();
        const std::string part = name.substr(from, to - from);
        // Refused even where it would stay inside, as in a/../b, so no path has to be resolved.
        if (part == "..")
            return "kilépne a mappából: " + name;
        if (!part.empty() && part != ".")
            place /= part;
        // Counts every piece between slashes, the file name and empty or "." pieces included: a//b
        // counts 3. 32 pieces pass, the 33rd is refused.
        if (++depth > depthCap)
            return "túl mélyen van benne egy fájl (" + std::to_string(depthCap) +
                   " mappánál mélyebben)";
        from = to + 1;
    }
    return "";
}

// Closes the archive on every return. The returned string is built before this runs, so messages
// taken from z are still valid.
struct Closer {
    zip_t *z;
    ~Closer() { zip_discard(z); }
};

} // namespace

std::string unpackZip(const fs::path &zipPath, const fs::path &into, Allowance &allowance)
{
    int code = 0;
    zip_t *z = zip_open(zipPath.string().c_str(), ZIP_RDONLY, &code);
    if (z == nullptr) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        // Copied into a string before zip_error_fini releases what the error holds.
        std::string why = zip_error_strerror(&e);
        zip_error_fini(&e);
        return why;
    }
    const Closer closer{z};
    const zip_int64_t count = zip_get_num_entries(z, 0);
    if (count > entryCap)
        return "túl sok benne a fájl (" + std::to_string(count) + ")";
    // Taken before the loop lowers left: true means no earlier zip has used any of the allowance,
    // which decides the wording of the message below.
    const bool alone = allowance.left == allowance.bound;
    std::error_code ec;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char *raw = zip_get_name(z, index, ZIP_FL_ENC_GUESS);
        if (raw == nullptr)
            return zip_strerror(z);
        const std::string name = raw;
        if (name.rfind("__MACOSX/", 0) == 0)
            continue;
        fs::path place = into;
        std::string why = placeOf(name, place);
        if (!why.empty())
            return why;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Unix keeps the file mode in the upper 16 bits of the attributes, so the shift brings the
        // file type to where S_ISLNK looks.
        if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16))
            return "hivatkozás (link) van benne: " + name;
        // back() needs a non-empty name, which placeOf has ensured.
        if (name.back() == '/') {
            fs::create_directories(place, ec);
            continue;
        }
        // ec is not looked at: if the folder is missing, the stream fails to open and the check
        // after close reports it.
        fs::create_directories(place.parent_path(), ec);
        zip_file_t *f = zip_fopen_index(z, index, 0);
        if (f == nullptr)
            return name + ": " + zip_strerror(z);
        std::ofstream out(place, std::ios::binary | std::ios::trunc);
        char buffer[65536];
        zip_int64_t got = 0;
        // The bound counts the bytes as they come, not what the zip claims.
        while ((got = zip_fread(f, buffer, sizeof buffer)) > 0) {
            // Checked before subtracting, since left is unsigned and would wrap. Setting it to 0
            // makes a later zip on the same allowance fail at its first byte.
            if (static_cast<std::uint64_t>(got) > allowance.left) {
                zip_fclose(f);
                allowance.left = 0;
                // Shifting by 20 turns bytes into MiB: 52428800 becomes 50.
                return std::string(alone ? "" : "a többi beadott ZIP-pel együtt ") +
                       "kicsomagolva nagyobb lenne " + std::to_string(allowance.bound >> 20) +
                       " MiB-nál";
            }
            allowance.left -= static_cast<std::uint64_t>(got);
            out.write(buffer, got);
        }
        const bool broken = got < 0;
        zip_fclose(f);
        // Closing flushes the buffer, so a late write error shows in the test of out below.
        out.close();
        if (broken)
            return name + ": sérült";
        if (!out)
            return name + ": nem írható ki";
    }
    return "";
}

#endif

} // namespace check
