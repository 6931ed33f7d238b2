// Generated inputs against the program: the checker's hostile ones, with
// counts in and out of 1..100, elements across the whole int range and just
// outside it, signs, leading zeros, junk and every kind of white space. A
// small model of how an int is read gives the exact output each input must
// produce.
//
// FELADAT_SEED fixes the first seed (otherwise a fresh one is drawn and
// printed), FELADAT_DIALOGUES the number of inputs (default 3000, 500 in a
// sanitized build). Dialogue i
// is generated from seed + i, so the seed that a failure prints, with
// FELADAT_DIALOGUES=1, replays just that input.

#include "generate.h"
#include "program.h"
#include "task.h"

#include <cstdint>
#include <cstdio>

#ifndef DEFAULT_DIALOGUES
#define DEFAULT_DIALOGUES 3000
#endif
#include <iostream>
#include <random>

namespace {

using check::task::capacity;

// The reading rule: skip blanks, tabs, line ends, vertical tabs and form
// feeds; take an optional sign and one or more decimal digits; the value must
// fit in an int. A read that fails stores nothing, and every read after it
// fails too.
struct Reader {
    const std::string &in;
    size_t pos = 0;
    bool failed = false;

    static bool isSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    bool isDigit() const { return pos < in.size() && in[pos] >= '0' && in[pos] <= '9'; }

    void read(int &target)
    {
        if (failed)
            return;
        while (pos < in.size() && isSpace(in[pos]))
            ++pos;
        bool negative = false;
        if (pos < in.size() && (in[pos] == '+' || in[pos] == '-'))
            negative = in[pos++] == '-';
        const long long limit = negative ? 2147483648LL : 2147483647LL;
        long long magnitude = 0;
        bool digits = false, tooLarge = false;
        for (; isDigit(); ++pos) {
            digits = true;
            magnitude = magnitude * 10 + (in[pos] - '0');
            if (magnitude > limit) {
                tooLarge = true;
                magnitude = limit; // keeps the sum small; the read fails anyway
            }
        }
        if (!digits || tooLarge) {
            failed = true;
            return;
        }
        target = static_cast<int>(negative ? -magnitude : magnitude);
    }
};

struct Expected {
    std::string out, err;
};

Expected model(const std::string &input)
{
    Reader r{input};
    int n = 0;
    int bek[capacity] = {};
    r.read(n);
    int stored = n < 0 ? 0 : n < capacity ? n : capacity;
    for (int i = 0; i < stored; ++i)
        r.read(bek[i]);
    int dDb = n < capacity ? n : capacity;
    Expected e;
    e.out = "1\n1\nNEM\n" + std::to_string(dDb) + ' ';
    for (int k = 0; k < dDb; ++k)
        e.out += std::to_string(bek[k] + 1LL) + ' ';
    e.err = dialogue(stored) + "Eredmenyek:\na: b: c: d: ";
    return e;
}

// The input as a C string literal, so that it can be pasted into a test.
std::string quoted(const std::string &s)
{
    std::string q = "\"";
    for (unsigned char c : s) {
        if (c == '\n')
            q += "\\n";
        else if (c == '\r')
            q += "\\r";
        else if (c == '\t')
            q += "\\t";
        else if (c == '"' || c == '\\')
            q += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x\"\"", c);
            q += hex;
        } else
            q += static_cast<char>(c);
    }
    return q + "\"";
}

std::uint64_t envNumber(const char *name, std::uint64_t fallback)
{
    const char *v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::strtoull(v, nullptr, 10) : fallback;
}

TEST(RandomDialogues, MatchTheReadingModel)
{
    const std::uint64_t seed = envNumber("FELADAT_SEED", std::random_device{}());
    const std::uint64_t dialogues = envNumber("FELADAT_DIALOGUES", DEFAULT_DIALOGUES);
    // Wine now and then fails a start of its own (a lost server connection, a
    // loader assertion at exit). FELADAT_RERUN=1 runs a wrong dialogue once
    // more: the program reads the same input the same way every time, so a
    // fault of its own comes out wrong twice.
    const bool rerun = envNumber("FELADAT_RERUN", 0) != 0;
    std::cout << "first seed " << seed << ", " << dialogues << " dialogues" << std::endl;

    TempFile out, err;
    std::uint64_t reruns = 0;
    for (std::uint64_t i = 0; i < dialogues; ++i) {
        check::InputKind hostile;
        hostile.hostile = true;
        const std::string input = check::generateInput(seed + i, hostile);
        TempFile in(input);
        const Expected e = model(input);
        int status = 0;
        std::string got, gotErr;
        const auto runsRight = [&] {
            status = run(in.path, out.path, err.path);
            got = out.read();
            gotErr = err.read();
            return status == 0 && got == eol(e.out) && gotErr == eol(e.err);
        };
        bool right = runsRight();
        if (!right && rerun) {
            ++reruns;
            std::cout << "dialogue " << seed + i << " came out wrong; running it again"
                      << std::endl;
            right = runsRight();
        }
        if (!right) {
            ADD_FAILURE() << "replay with FELADAT_SEED=" << seed + i << " FELADAT_DIALOGUES=1\n"
                          << "input:    " << quoted(input) << "\n"
                          << "status:   " << status << "\n"
                          << "stdout:   " << quoted(got) << "\n"
                          << "expected: " << quoted(eol(e.out)) << "\n"
                          << "stderr:   " << quoted(gotErr) << "\n"
                          << "expected: " << quoted(eol(e.err));
            return;
        }
    }
    if (reruns > 0)
        std::cout << reruns << " dialogue(s) needed a second run" << std::endl;
}

} // namespace
