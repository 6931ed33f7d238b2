// feladat: egy egész számokból álló sorozaton megoldandó feladat váza.
// A kérdések és a címkék a szabványos hibakimenetre (std::cerr) kerülnek, a
// szabványos kimenetre (std::cout) pedig csak az eredmények.
// (A fájl UTF-8 kódolású, bájtsorrend-jellel: így a régi fejlesztőkörnyezetek
// is ékezetesen mutatják. A program szövegei szándékosan ékezet nélküliek:
// a magyar Windows-konzol ékezetes UTF-8 betűket rosszul írna ki.)

#include <cstdio> // printf és scanf, ha a megoldásod ezeket használja
#include <iostream>
#include <string>

int n;                // az elemszám (a beolvasott érték, de legfeljebb maxN)
const int maxN = 100; // a bek és a dkI mérete
int bek[maxN];        // a sorozat (a „bekért” elemek)

int aI;        // a) feladat: egy index a bek-ben (0-tól; „I”: index)
int bMaxI;     // b) feladat: az (egyik) legnagyobb elem indexe
bool cVanE;    // c) feladat: igen/nem válasz („van-e”, bármilyen igen/nem kérdésre)
int dDb;       // d) feladat: hány index van a dkI-ben („Db”: darab)
int dkI[maxN]; // d) feladat: a kiválogatott indexek tömbje („kI”: indexek)

void beolvas(int &cel);
void kiirSorszam(int index);
std::string boolToStr(bool b);
std::string intToStr(int x);

int main()
{
    // Minden kérdést egy darabban írunk ki (a std::cerr minden << után azonnal ír).
    std::cerr << "Feladat-tema\n\n";
    std::cerr << "Elemszam (1.." + intToStr(maxN) + "):";
    beolvas(n);
    // 100-nál nagyobb elemszámnál az első 100 elem számít: egy n-ig futó
    // ciklus így nem lép túl a tömb végén.
    if (n > maxN)
        n = maxN;
    std::cerr << "Sorozat-elemek:\n";
    for (int i = 0; i < n; ++i) {
        std::cerr << intToStr(i + 1) + ".:";
        beolvas(bek[i]);
    }

    // Az indexeket sorszámként, 1-től írjuk ki (kiirSorszam).
    std::cerr << "Eredmenyek:\n";

    std::cerr << "a: ";
    aI = -1;
    for (int i = 0; i < n && aI < 0; i++)
        if (bek[i] > 10)
            aI = i;
    kiirSorszam(aI);
    std::cout << std::endl;

    std::cerr << "b: ";
    bMaxI = 0;
    for (int i = 1; i < n; i++)
        if (bek[i] > bek[bMaxI])
            bMaxI = i;
    kiirSorszam(bMaxI);
    std::cout << std::endl;

    std::cerr << "c: ";
    cVanE = false;
    for (int i = 0; i < n && !cVanE; i++)
        cVanE = bek[i] < 0;
    std::cout << boolToStr(cVanE) << std::endl;

    std::cerr << "d: ";
    dDb = 0;
    for (int i = 0; i < n; i++)
        if ((bek[i] & 1) == 0)
            dkI[dDb++] = i;
    std::cout << dDb << ' ';
    for (int k = 0; k < dDb; ++k) {
        kiirSorszam(dkI[k]);
        std::cout << ' ';
    }

    // A d sor végén nincs sortörés; ha az eredmény nem írható ki, a program
    // hibakóddal ér véget.
    std::cout.flush();
    return std::cout ? 0 : 1;
}

// Egy egész számot olvas be a cel változóba. Ha nem sikerül, a cel nem
// változik (a sima >> hibás bemenetnél 0-t, túl nagy számnál az int
// legnagyobb vagy legkisebb értékét írná bele).
void beolvas(int &cel)
{
    int x = 0;
    if (std::cin >> x)
        cel = x;
}

// Egy indexet sorszámként, eggyel nagyobb értékként ír ki; a legnagyobb
// int után is a helyes számot (előjel nélkül számolva nem csordul túl).
void kiirSorszam(int index)
{
    if (index >= 0) {
        std::cout << static_cast<unsigned long>(index) + 1UL;
    } else {
        std::cout << index + 1;
    }
}

static const std::string igaz = "IGEN"; // a true szövege
static const std::string hamis = "NEM"; // a false szövege

std::string boolToStr(bool b)
{
    return b ? igaz : hamis;
}

std::string intToStr(int x)
{
    // Hátulról tölti fel, minden számjegyet az előző elé.
    const int size = 11; // előjel és a legnagyobb érték 10 számjegye
    char s[size];
    int first = size;
    bool neg = x < 0;
    // Előjel nélkül a legkisebb int abszolút értéke is elfér.
    unsigned long m = static_cast<unsigned long>(x);
    if (neg)
        m = 0UL - m;
    while (m > 0) {
        s[--first] = static_cast<char>('0' + m % 10);
        m /= 10;
    }
    if (first == size) // az érték 0 volt
        s[--first] = '0';
    if (neg)
        s[--first] = '-';
    return std::string(s + first, s + size);
}
