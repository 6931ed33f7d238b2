// feladat: egy egesz szamokbol allo sorozaton megoldando feladat vaza.
// A kerdesek es a cimkek a szabvanyos hibakimenetre (std::cerr), az
// eredmenyek egyedul a szabvanyos kimenetre (std::cout) kerulnek.

#include <cstdio> // printf es scanf, ha a feladat ezeket hasznalja
#include <iostream>
#include <string>

int n;                // az elemszam, ahogy beolvastuk (legfeljebb maxN)
const int maxN = 100; // a bek es a dkI merete
int bek[maxN];        // a sorozat ("bekert" elemek)

int aI;        // a feladat: egy sorszam a bek-ben ("I": index)
int bMaxI;     // b feladat: az (egyik) legnagyobb elem sorszama
bool cVanE;    // c feladat: igen/nem valasz ("van-e")
int dDb;       // d feladat: hany sorszam van a dkI-ben ("Db": darab)
int dkI[maxN]; // d feladat: sorszamok listaja a bek-ben

void beolvas(int &cel);
std::string boolToStr(bool b);
std::string intToStr(int x);

int main()
{
    // Minden kerdes egy darabban irodik ki (a std::cerr minden << utan azonnal ir).
    std::cerr << "Feladat-tema\n\n";
    std::cerr << "Elemszam (1.." + std::to_string(maxN) + "):";
    beolvas(n);
    // 100-nal nagyobb elemszamnal az elso 100 elem szamit: egy n-ig futo
    // ciklus igy nem indexel tul a tombon.
    if (n > maxN)
        n = maxN;
    std::cerr << "Sorozat-elemek:\n";
    for (int i = 0; i < n; ++i) {
        std::cerr << std::to_string(i + 1) + ".:";
        beolvas(bek[i]);
    }

    // A sorszamok 1-tol irodnak ki (a "+ 1LL" a legnagyobb int-nel sem csordul tul).
    std::cerr << "Eredmenyek:\n";

    std::cerr << "a: ";
    // a: ide kerul aI kiszamitasa, egy sorszam 0-tol (ha nincs ilyen elem: -1).
    std::cout << aI + 1LL << std::endl;

    std::cerr << "b: ";
    // b: ide kerul bMaxI kiszamitasa, az (egyik) legnagyobb elem sorszama.
    std::cout << bMaxI + 1LL << std::endl;

    std::cerr << "c: ";
    // c: ide kerul cVanE kiszamitasa, true vagy false (kiirva IGEN vagy NEM).
    std::cout << boolToStr(cVanE) << std::endl;

    std::cerr << "d: ";
    // d: ide kerul dDb (a darabszam) es dkI[0]..dkI[dDb - 1] (a sorszamok)
    // kitoltese. A kovetkezo harom sor csak helykitolto, az elemeket sorolja
    // fel: ird at a feladatodra.
    dDb = n;
    for (int i = 0; i < n; ++i)
        dkI[i] = bek[i];
    std::cout << dDb << ' ';
    for (int k = 0; k < dDb; ++k)
        std::cout << dkI[k] + 1LL << ' ';

    // A d sor vegen nincs sortores; ha az eredmeny nem irhato ki, a program
    // hibakoddal er veget.
    std::cout.flush();
    return std::cout ? 0 : 1;
}

// Egy egesz szamot olvas be a cel valtozoba. Ha nem sikerul, a cel nem
// valtozik (a puszta >> 0-t vagy az int hatarat irna bele).
void beolvas(int &cel)
{
    int x = 0;
    if (std::cin >> x)
        cel = x;
}

static const std::string igaz = "IGEN"; // a true szovege
static const std::string hamis = "NEM"; // a false szovege

std::string boolToStr(bool b)
{
    return b ? igaz : hamis;
}

std::string intToStr(int x)
{
    // Hatulrol tolti fel, minden szamjegyet az elozo ele.
    const int size = 11; // elojel es a legnagyobb ertek 10 szamjegye
    char s[size];
    int first = size;
    bool neg = x < 0;
    long long m = x; // a legkisebb int abszoluterteke is elfer benne
    if (neg)
        m = -m;
    while (m > 0) {
        s[--first] = static_cast<char>('0' + m % 10);
        m /= 10;
    }
    if (first == size) // az ertek 0 volt
        s[--first] = '0';
    if (neg)
        s[--first] = '-';
    return std::string(s + first, s + size);
}
