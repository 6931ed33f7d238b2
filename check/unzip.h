// A zip handed in, unpacked within bounds: no entry out of its folder, too
// deep or a link, and no more bytes than an allowance shared by a
// student's zips (or the teacher's whole download).
#ifndef FELADAT_CHECK_UNZIP_H
#define FELADAT_CHECK_UNZIP_H

#include <cstdint>
#include <filesystem>
#include <string>

namespace check {

// The bytes that some zips may unpack to, all together.
struct Allowance {
    std::uint64_t bound, left;
    explicit Allowance(std::uint64_t bytes) : bound(bytes), left(bytes) {}
};

// What unpacking a zip into an empty folder found wrong; empty: it went well.
// Refuses entries that climb out of the folder, lie too deep or are links,
// and stops at a bound on the entries and once the bytes unpacked would pass
// what is left of `allowance`, which it lowers by what it unpacked.
std::string unpackZip(const std::filesystem::path &zip, const std::filesystem::path &into,
                      Allowance &allowance);

} // namespace check

#endif
