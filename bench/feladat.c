/* The same dialogue as main.cpp, written as a user might write it in plain C
 * with stdio: the yardstick that bench/run measures feladat against. Same
 * texts, same streams, and a flush of standard output after each result line.
 * It is meant for the benchmark's input: scanf's %d has no defined behaviour
 * for a number outside the int range, which feladat handles. */
#include <stdio.h>

#define MAXN 100

static int n;
static int bek[MAXN];
static int aI, bMaxI, cVanE, dDb;
static int dkI[MAXN];

static void beolvas(int *cel)
{
    int x;
    if (scanf("%d", &x) == 1)
        *cel = x;
}

int main(void)
{
    int i, k;

    fputs("Feladat-tema\n\n", stderr);
    fprintf(stderr, "Elemszam (1..%d):", MAXN);
    beolvas(&n);
    fputs("Sorozat-elemek:\n", stderr);
    for (i = 0; i < n && i < MAXN; ++i) {
        fprintf(stderr, "%d.:", i + 1);
        beolvas(&bek[i]);
    }

    fputs("Eredmenyek:\n", stderr);
    fputs("a: ", stderr);
    printf("%d\n", aI + 1);
    fflush(stdout);
    fputs("b: ", stderr);
    printf("%d\n", bMaxI + 1);
    fflush(stdout);
    fputs("c: ", stderr);
    printf("%s\n", cVanE ? "IGEN" : "NEM");
    fflush(stdout);
    fputs("d: ", stderr);
    dDb = n < MAXN ? n : MAXN;
    for (i = 0; i < dDb; ++i)
        dkI[i] = bek[i];
    printf("%d ", dDb);
    for (k = 0; k < dDb; ++k)
        printf("%d ", dkI[k] + 1);
    return 0;
}
