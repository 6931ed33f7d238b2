// A b) részfeladat ellenőrzője: bármelyik legnagyobb elem sorszáma jó.
// Hívás: b_ell BEMENET KIMENET VÁLASZ; 0: jó, 1: rossz, az indok a hibakimeneten.
#include <fstream>
#include <iostream>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc < 4)
        return 3;
    std::ifstream bemenet(argv[1]), kimenet(argv[2]), valasz(argv[3]);
    int n = 0;
    bemenet >> n;
    std::vector<long long> x;
    for (long long e; (int)x.size() < n && bemenet >> e;)
        x.push_back(e);
    long long vart = 0, kapott = 0;
    valasz >> vart;
    if (!(kimenet >> kapott)) {
        std::cerr << "a b) sorában nincs szám\n";
        return 1;
    }
    if (kapott == vart)
        return 0;
    if (kapott < 1 || kapott > (long long)x.size() || x[kapott - 1] != x[vart - 1]) {
        std::cerr << "a(z) " << kapott << ". elem nem a legnagyobb\n";
        return 1;
    }
    return 0;
}
