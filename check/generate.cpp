#include "generate.h"

#include <random>

namespace check {

namespace {

const int capacity = 100;

class Generator {
public:
    Generator(std::uint64_t seed, const InputKind &k) : rng(seed), kind(k) {}

    std::string input() { return kind.hostile ? hostile() : valid(); }

private:
    std::mt19937_64 rng; // its sequence is fixed by the standard, unlike the distributions'
    InputKind kind;
    long long lastCount = 0;

    int below(int bound) { return static_cast<int>(rng() % static_cast<std::uint64_t>(bound)); }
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

    std::string valid()
    {
        const long long lo = kind.lo <= kind.hi ? kind.lo : kind.hi;
        const long long hi = kind.lo <= kind.hi ? kind.hi : kind.lo;
        const int count = 1 + below(capacity);
        std::string s = std::to_string(count) + "\n";
        for (int i = 0; i < count; ++i)
            s += (i == 0 ? "" : " ") + std::to_string(between(lo, hi));
        return s + "\n";
    }

    std::string hostile()
    {
        std::string s;
        if (chance(10))
            s += space();
        s += count();
        int elements =
            lastCount < 0 ? below(3) : static_cast<int>(lastCount > 300 ? 300 : lastCount);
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
        static const char *const spaces[] = {" ",  " ",  "\n", "\n", "\r\n", "\t",
                                             "  ", "\v", "\f", "\r", " \n\t"};
        return pick(spaces);
    }

    // A sign, leading zeros, then the magnitude's digits.
    std::string number(long long value)
    {
        std::string s = value < 0 ? "-" : chance(10) ? "+" : "";
        if (chance(10))
            s.append(static_cast<size_t>(1 + below(3)), '0');
        unsigned long long m = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                         : static_cast<unsigned long long>(value);
        return s + std::to_string(m);
    }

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

} // namespace check
