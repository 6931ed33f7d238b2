/* A right answer to every input of bench/grade's, one the reference built
 * from this file writes alone and the flood follows with 15 MiB of line
 * breaks: what a grader must judge in time proportional to its bytes. */
#include <stdio.h>
#include <string.h>

int main(void)
{
    static char breaks[15 << 20];
    fputs("1\n1\nNEM\n0 ", stdout);
#ifdef FLOOD
    memset(breaks, '\n', sizeof breaks);
    fwrite(breaks, 1, sizeof breaks, stdout);
#endif
    return 0;
}
