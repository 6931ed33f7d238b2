/* The floor of grading: runs a program once per input file with
 * posix_spawn, its standard input on the file and its standard output on
 * another, reads the output back and compares it with the expected one,
 * as little as a grader can do per run:
 *     floor PROGRAM EXPECTED_DIR INPUT...
 * where EXPECTED_DIR/NAME.out is the expected output of input NAME.in. It
 * prints the number of runs that differed. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <libgen.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

static size_t slurp(const char *path, char *buf, size_t size)
{
    FILE *f = fopen(path, "rb");
    size_t n = 0;
    if (f != NULL) {
        n = fread(buf, 1, size, f);
        fclose(f);
    }
    return n;
}

int main(int argc, char **argv)
{
    static char got[1 << 16], want[1 << 16];
    const char *out = "floor-output.txt";
    int differed = 0;
    if (argc < 4) {
        fprintf(stderr, "usage: floor PROGRAM EXPECTED_DIR INPUT...\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        posix_spawn_file_actions_t fa;
        char *args[2] = {argv[1], NULL};
        char expected[4096], name[4096];
        pid_t pid;
        int status;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, argv[i], O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid, argv[1], &fa, NULL, args, environ) != 0)
            return 2;
        waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&fa);
        strncpy(name, argv[i], sizeof name - 1);
        name[sizeof name - 1] = '\0';
        char *base = basename(name);
        char *dot = strrchr(base, '.');
        if (dot != NULL)
            *dot = '\0';
        snprintf(expected, sizeof expected, "%s/%s.out", argv[2], base);
        const size_t g = slurp(out, got, sizeof got), w = slurp(expected, want, sizeof want);
        differed += g != w || memcmp(got, want, g) != 0;
    }
    unlink(out);
    printf("%d\n", differed);
    return 0;
}
