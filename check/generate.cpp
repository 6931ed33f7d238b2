#include "generate.h"

#include <algorithm>
#include <locale>
#include <random>
#include <sstream>

namespace check {

namespace {

using task::capacity;

class Generator {
public:
    Generator(std::uint64_t seed, const InputKind &k) : rng(seed), kind(k) {}

    std::string input() { return kind.hostile ? hostile() : valid(); }

private:
    std::mt19937_64 rng; // its sequence is fixed by the standard, unlike the distributions'
    InputKind kind;
    // The number count() last wrote, 0 if it wrote junk or a huge number; hostile() sizes the
    // element list by it, so count() must run first.
    long long lastCount = 0;

    // 0 to bound - 1; bound must be positive, as zero would divide by zero.
    int below(int bound) { return static_cast<int>(rng() % static_cast<std::uint64_t>(bound)); }
    // Both ends included, lo <= hi expected: between(1, 5) has a span of 5 and adds 0 to 4 to lo.
    long long between(long long lo, long long hi)
    {
        const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
        return lo + static_cast<long long>(span == 0 ? rng() : rng() % span);
    }
    bool chance(int percent) { return below(100) < percent; }
    template <size_t N> std::string pick(const char *const (&options)[N])
    {
        return options[below(N)];
    }

    // Most mistakes show on small inputs and narrow ranges, where ties,
    // repeats, zeros and values at a task's threshold turn up: more of those,
    // and every shape a task treats apart.
    std::string valid()
    {
        if (!kind.near.empty() && chance(25))
            return nearValues();
        const task::Domain &d = kind.domain;
        const long long cLo = std::min(d.countLo, d.countHi), cHi = std::max(d.countLo, d.countHi);
        const long long lo = std::min(d.lo, d.hi), hi = std::max(d.lo, d.hi);
        const int size = below(100);
        long long count = size < 40   ? between(1, 5)
                          : size < 65 ? between(6, 20)
                          : size < 90 ? between(1, capacity)
                          : size < 95 ? cHi
                                      : cLo;
        count = std::min(std::max(count, cLo), cHi);

        // The values' range: narrow around zero, a little wider, or the whole domain.
        long long vLo = lo, vHi = hi;
        const int width = below(100);
        if (width < 40) {
            vLo = std::max(lo, -3LL);
            vHi = std::min(hi, 10LL);
        } else if (width < 70) {
            vLo = std::max(lo, -20LL);
            vHi = std::min(hi, 20LL);
        }
        if (vLo > vHi) { // the domain lies away from zero
            vLo = lo;
            vHi = std::min(hi, lo + 20);
        }

        std::vector<long long> e(static_cast<std::size_t>(std::max(count, 0LL)));
        const int shape = below(100);
        for (long long &v : e)
            v = between(vLo, vHi);
        if (shape < 8) { // all equal
            std::fill(e.begin(), e.end(), between(vLo, vHi));
        } else if (shape < 16) {
            std::sort(e.begin(), e.end());
        } else if (shape < 24) {
            std::sort(e.begin(), e.end(), [](long long a, long long b) { return a > b; });
        } else if (shape < 30 && lo < 0) { // all negative
            for (long long &v : e)
                v = between(lo, std::min(hi, -1LL));
        } else if (shape < 36 && hi > 0) { // all positive
            for (long long &v : e)
                v = between(std::max(lo, 1LL), hi);
        } else if (shape < 42) { // the domain's ends
            for (long long &v : e)
                v = chance(50) ? lo : hi;
        }
        std::string s = std::to_string(count) + "\n";
        for (std::size_t i = 0; i < e.size(); ++i)
            s += (i == 0 ? "" : " ") + std::to_string(e[i]);
        return s + "\n";
    }

    // A few elements, each a value the task turns on or one of its
    // neighbours, within the domain: one of them the largest, or the only one.
    std::string nearValues()
    {
        const task::Domain &d = kind.domain;
        const long long lo = std::min(d.lo, d.hi), hi = std::max(d.lo, d.hi);
        const long long count = std::min(std::max(between(1, 6), std::min(d.countLo, d.countHi)),
                                         std::max(d.countLo, d.countHi));
        std::string s = std::to_string(count) + "\n";
        for (long long i = 0; i < count; ++i) {
            const long long v =
                kind.near[static_cast<std::size_t>(below(static_cast<int>(kind.near.size())))] +
                between(-1, 1);
            s += (i == 0 ? "" : " ") + std::to_string(std::min(std::max(v, lo), hi));
        }
        return s + "\n";
    }

    std::string hostile()
    {
        std::string s;
        if (chance(10))
            s += space();
        s += count();
        // A count such as 2147483647 is followed by at most 300 elements, and a negative one by up
        // to two.
        int elements =
            lastCount < 0 ? below(3) : static_cast<int>(lastCount > 300 ? 300 : lastCount);
        // With 5 elements this gives 0 to 14; the 10 also keeps the bound positive when there are
        // none.
        if (chance(10)) // input that ends early, or runs on past the count
            elements = below(elements + 10);
        for (int i = 0; i < elements; ++i)
            s += space() + element();
        if (!chance(15)) // otherwise the last line has no line end
            s += space();
        return s;
    }

    std::string space()
    {
        // Repeated entries weigh more: a plain space or a line feed comes up 2 times in 11, the
        // others once.
        static const char *const spaces[] = {" ",  " ",  "\n", "\n", "\r\n", "\t",
                                             "  ", "\v", "\f", "\r", " \n\t"};
        return pick(spaces);
    }

    // A sign, leading zeros, then the magnitude's digits.
    std::string number(long long value)
    {
        std::string s = value < 0 ? "-" : chance(10) ? "+" : "";
        if (chance(10))
            s.append(static_cast<size_t>(1) + static_cast<size_t>(below(3)), '0');
        // Negated as unsigned, since the lowest long long has no positive counterpart; -5 wraps
        // round to 5.
        unsigned long long m = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                         : static_cast<unsigned long long>(value);
        return s + std::to_string(m);
    }

    // 11 to 25 digits with no leading zero, so even the shortest lies outside a 32-bit int.
    std::string huge()
    {
        std::string s = chance(50) ? "-" : "";
        s += static_cast<char>('1' + below(9));
        for (int i = 10 + below(15); i > 0; --i)
            s += static_cast<char>('0' + below(10));
        return s;
    }

    std::string junk()
    {
        static const char *const words[] = {"abc", "x",   "-",        "+",     "--5",
                                            "+-3", "1.5", "0x1F",     "12abc", "1,000",
                                            "1e3", "7-8", "\xc3\xa9", "NEM",   "."};
        // Any byte at all, a NUL, a digit or white space among them.
        if (chance(30))
            return std::string(1, static_cast<char>(below(256)));
        return pick(words);
    }

    std::string count()
    {
        int c = below(100);
        long long value;
        if (c < 60)
            value = 1 + below(capacity);
        else if (c < 66)
            value = 0;
        else if (c < 72)
            value = -below(1000) - 1;
        else if (c < 82)
            value = capacity + 1 + below(capacity);
        else if (c < 86)
            value = chance(50) ? 2147483647LL : -2147483648LL;
        else if (c < 92)
            value = chance(50) ? 2147483648LL : -2147483649LL;
        else {
            lastCount = 0;
            return chance(50) ? junk() : huge();
        }
        lastCount = value;
        return number(value);
    }

    std::string element()
    {
        int e = below(100);
        if (e < 40)
            return number(between(-1000, 1000));
        // The low 32 bits of a draw, taken as signed, cover the whole int range evenly.
        if (e < 85)
            return number(static_cast<long long>(static_cast<std::int32_t>(rng())));
        if (e < 93) {
            static const long long edges[] = {2147483647LL, -2147483648LL, 0, 2147483646LL,
                                              -2147483647LL};
            return number(edges[below(5)]);
        }
        if (e < 96) {
            static const long long outside[] = {2147483648LL, -2147483649LL, 9999999999LL};
            return number(outside[below(3)]);
        }
        return chance(40) ? huge() : junk();
    }
};

} // namespace

std::string generateInput(std::uint64_t seed, const InputKind &kind)
{
    return Generator(seed, kind).input();
}

// An empty list gives "0" and then an empty line.
std::string inputOf(const std::vector<long long> &elements)
{
    std::string s = std::to_string(elements.size()) + "\n";
    for (std::size_t i = 0; i < elements.size(); ++i)
        s += (i == 0 ? "" : " ") + std::to_string(elements[i]);
    return s + "\n";
}

bool readsAs(const std::string &input, std::vector<long long> &elements)
{
    std::istringstream in(input);
    in.imbue(std::locale::classic());
    int count = 0;
    if (!(in >> count))
        return false;
    // A negative count reads no elements and still succeeds; one above the capacity is cut to it.
    elements.assign(static_cast<std::size_t>(std::max(0, std::min(count, capacity))), 0);
    for (long long &v : elements) {
        // Read as int, not long long, so that 2147483648 fails here; the elements not reached stay
        // 0.
        int x = 0;
        if (!(in >> x))
            return false;
        v = x;
    }
    return true;
}

bool elementsOf(const std::string &input, std::vector<long long> &elements)
{
    std::istringstream in(input);
    long long count = 0;
    if (!(in >> count) || count < 0 || count > capacity)
        return false;
    elements.assign(static_cast<std::size_t>(count), 0);
    for (long long &v : elements)
        if (!(in >> v))
            return false;
    // Reading forgives what this comparison does not: "2\n5 07\n" reads as 5 and 7, but inputOf
    // writes "2\n5 7\n", so the answer is false. The elements are overwritten even then.
    return inputOf(elements) == input;
}

} // namespace check
