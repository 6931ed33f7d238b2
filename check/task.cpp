/*
 * Cuts an output into its parts' lines and sorts right answers into kinds. split() is the base: it
 * gives partCount entries even for an empty output, so callers may index lines[k] without checking
 * the size. classesOf() builds its names from the same words that resultClasses() lists, so the
 * two must be changed together.
 */
#include "task.h"

#include "compare.h"

#include <algorithm>
#include <sstream>

namespace check::task {

char partOfLine(std::size_t line)
{
    return line >= 1 && line <= partCount ? parts[line - 1] : '\0';
}

Split split(const std::string &output)
{
    // Converted only where there is a CR: an output may be megabytes.
    const bool crlf = output.find('\r') != std::string::npos;
    const std::string converted = crlf ? unixLineEnds(output) : std::string();
    const std::string &text = crlf ? converted : output;
    Split s;
    std::size_t pos = 0;
    for (std::size_t k = 0; k < partCount; ++k) {
        // Past the end, find() gives npos and the entry is empty: "1\n2\n" is cut into "1\n",
        // "2\n" and two empty lines.
        std::size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        if (k + 1 == partCount)
            s.lastPart = text.substr(pos);
        s.lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return s;
}

std::string skeletonOutput(const std::string &input)
{
    // Read as its dialogue reads: a failed read leaves the value, and every
    // read after it fails.
    std::istringstream in(input);
    // Since C++11 a failed numeric read stores a value of its own, so x takes it and n or e
    // changes only on success.
    int n = 0, x = 0;
    if (in >> x)
        n = x;
    n = std::min(n, capacity);
    std::ostringstream out;
    // For the input "2 5 7" this writes 1, 1 and NEM on lines of their own, then "2 6 8 ".
    out << "1\n1\nNEM\n" << n << ' ';
    for (int i = 0; i < n; ++i) {
        int e = 0;
        if (in >> x)
            e = x;
        // Widened before adding, as the largest int plus one would overflow.
        out << static_cast<long long>(e) + 1 << ' ';
    }
    return out.str();
}

const std::vector<std::string> &resultClasses()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::string> all = {
        "a:nincs",  "a:első",     "a:utolsó",      "a:közbülső", "b:első",
        "b:utolsó", "b:közbülső", "b:holtverseny", "b:egyetlen", "c:IGEN",
        "c:NEM",    "d:nincs",    "d:mind",        "d:néhány"};
    return all;
}

namespace {

// Where a 1-based position printed for n elements stands.
std::string place(long long shown, std::size_t n)
{
    if (shown <= 0)
        return "nincs";
    // Tested before the last place, so the only element of a sequence counts as the first.
    if (shown == 1)
        return "első";
    return static_cast<std::size_t>(shown) == n ? "utolsó" : "közbülső";
}

} // namespace

std::vector<std::string> classesOf(const std::vector<long long> &elements,
                                   const std::string &output)
{
    std::vector<std::string> found;
    const Split s = split(output);
    long long a = 0, b = 0, count = 0;
    if (std::istringstream(s.lines[0]) >> a)
        found.push_back("a:" + place(a, elements.size()));
    // An empty sequence has no largest element to dereference; a line that does not start with a
    // number adds no class.
    if (!elements.empty() && std::istringstream(s.lines[1]) >> b) {
        found.push_back("b:" + place(b, elements.size()));
        const long long largest = *std::max_element(elements.begin(), elements.end());
        found.emplace_back(std::count(elements.begin(), elements.end(), largest) > 1
                               ? "b:holtverseny"
                               : "b:egyetlen");
    }
    std::istringstream c(s.lines[2]);
    std::string answer;
    if (c >> answer && (answer == "IGEN" || answer == "NEM"))
        found.push_back("c:" + answer);
    // Zero is tested first, so with no elements a count of 0 is d:nincs and not d:mind.
    if (std::istringstream(s.lines[3]) >> count)
        found.emplace_back(count <= 0                                           ? "d:nincs"
                           : static_cast<std::size_t>(count) == elements.size() ? "d:mind"
                                                                                : "d:néhány");
    return found;
}

} // namespace check::task
