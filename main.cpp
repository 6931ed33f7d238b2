// feladat: the skeleton of a task on one sequence of integers.
// Prompts and labels go to standard error, result values alone to standard output.

#include <cstdio> // printf and scanf, for a task that uses them
#include <iostream>
#include <string>

int n;                // element count as read, at most maxN
const int maxN = 100; // capacity of bek and dkI
int bek[maxN];        // the sequence as read ("bekert": asked for)

int aI;        // task a: a position in bek
int bMaxI;     // task b: the position of a maximum
bool cVanE;    // task c: a yes/no answer ("van-e": is there?)
int dDb;       // task d: how many entries of dkI are in use ("darab": count)
int dkI[maxN]; // task d: a list of positions in bek

void beolvas(int &cel);
std::string boolToStr(bool b);
std::string intToStr(int x);

int main()
{
    // Each prompt and heading is put together first and written in one piece:
    // standard error is unbuffered, so every << on it is a write of its own.
    std::cerr << "Feladat-tema\n\n";
    std::cerr << "Elemszam (1.." + std::to_string(maxN) + "):";
    beolvas(n);
    // A larger count takes the first maxN elements, so that every loop over n
    // stays inside bek and dkI.
    if (n > maxN)
        n = maxN;
    std::cerr << "Sorozat-elemek:\n";
    for (int i = 0; i < n; ++i) {
        std::cerr << std::to_string(i + 1) + ".:";
        beolvas(bek[i]);
    }

    // Positions are printed 1-based. The "+ 1LL" is done in long long so that
    // no value, not even the largest int, overflows.
    std::cerr << "Eredmenyek:\n";

    std::cerr << "a: ";
    // Task a: compute aI here, a position in bek; it prints as aI + 1 (-1 prints 0: none).
    std::cout << aI + 1LL << std::endl;

    std::cerr << "b: ";
    // Task b: compute bMaxI here, the position of a maximum; it prints as bMaxI + 1.
    std::cout << bMaxI + 1LL << std::endl;

    std::cerr << "c: ";
    // Task c: compute cVanE here, true or false; it prints as IGEN or NEM.
    std::cout << boolToStr(cVanE) << std::endl;

    std::cerr << "d: ";
    // Task d: fill dkI[0] to dkI[dDb - 1] with positions in bek, and dDb with
    // their count; each prints as its value plus one. The next three lines
    // stand in for the task: they list the element values themselves.
    dDb = n;
    for (int i = 0; i < n; ++i)
        dkI[i] = bek[i];
    std::cout << dDb << ' ';
    for (int k = 0; k < dDb; ++k)
        std::cout << dkI[k] + 1LL << ' ';

    // The d line has no line end, so nothing has flushed it yet. Results that
    // never reached standard output must not end as a success.
    std::cout.flush();
    return std::cout ? 0 : 1;
}

// Reads one int into cel. On a failed read cel keeps its value: operator>>
// alone would store 0, or the int limit for a number out of range.
void beolvas(int &cel)
{
    int x = 0;
    if (std::cin >> x)
        cel = x;
}

static const std::string igaz = "IGEN"; // text for true ("yes")
static const std::string hamis = "NEM"; // text for false ("no")

std::string boolToStr(bool b)
{
    return b ? igaz : hamis;
}

std::string intToStr(int x)
{
    // Filled from the back, each character in front of the one before. (A
    // std::string grown at its front draws a false -Wrestrict warning from
    // g++ 12 for C++20.)
    const int size = 11; // a sign and the 10 digits of the largest magnitude
    char s[size];
    int first = size;
    bool neg = x < 0;
    long long m = x; // wide enough for the magnitude of the most negative int
    if (neg)
        m = -m;
    while (m > 0) {
        s[--first] = static_cast<char>('0' + m % 10);
        m /= 10;
    }
    if (first == size) // the value was 0
        s[--first] = '0';
    if (neg)
        s[--first] = '-';
    return std::string(s + first, s + size);
}
