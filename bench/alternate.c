/* Times two programs in alternation on the same standard input, their output
 * discarded, and prints the median wall time of each in microseconds:
 *     alternate RUNS INPUT PROGRAM_A PROGRAM_B
 * Alternating spreads the machine's drift in speed over both alike. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

/* POSIX has the program declare this itself; once() passes it on so the child inherits the
   environment. */
extern char **environ;

static double once(const char *prog, const char *input)
{
    posix_spawn_file_actions_t fa;
    struct timespec t0, t1;
    char *argv[2];
    pid_t pid;
    int status;

    argv[0] = (char *)prog;
    argv[1] = NULL;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    /* Started before the spawn, so process start-up and the redirections count too; a monotonic
       clock ignores changes to the system time. */
    clock_gettime(CLOCK_MONOTONIC, &t0);
    if (posix_spawn(&pid, prog, &fa, NULL, argv, environ) != 0) {
        fprintf(stderr, "alternate: cannot start %s\n", prog);
        exit(2);
    }
    waitpid(pid, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    posix_spawn_file_actions_destroy(&fa);
    /* The nanosecond part may be negative and the sum still holds: 1.9 s to 2.1 s gives 1000000 -
       800000 = 200000. */
    return (double)(t1.tv_sec - t0.tv_sec) * 1e6 + (double)(t1.tv_nsec - t0.tv_nsec) / 1e3;
}

static int cmp(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    /* Gives 1, 0 or -1; a difference cut to int would make times 0.4 apart equal. */
    return (x > y) - (x < y);
}

/* Reorders the caller's array; count must be at least 1, which main ensures. */
static double median(double *t, int count)
{
    qsort(t, (size_t)count, sizeof *t, cmp);
    /* Five times give t[2], four the mean of t[1] and t[2]. */
    return count % 2 ? t[count / 2] : (t[count / 2 - 1] + t[count / 2]) / 2;
}

int main(int argc, char **argv)
{
    int runs, i;
    double *a, *b;

    /* atoi gives 0 for text without a leading number, so that is refused too. */
    if (argc != 5 || (runs = atoi(argv[1])) < 1) {
        fputs("usage: alternate RUNS INPUT PROGRAM_A PROGRAM_B\n", stderr);
        return 2;
    }
    a = malloc(sizeof *a * (size_t)runs);
    b = malloc(sizeof *b * (size_t)runs);
    if (a == NULL || b == NULL)
        return 2;
    for (i = 0; i < runs; ++i) {
        a[i] = once(argv[3], argv[2]);
        b[i] = once(argv[4], argv[2]);
    }
    printf("%.1f %.1f\n", median(a, runs), median(b, runs));
    free(a);
    free(b);
    return 0;
}
