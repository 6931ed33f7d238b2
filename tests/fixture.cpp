// A program whose behaviour its input chooses, for the checker's tests: the
// first word read says what it does.
//   exit N     writes "partial" and exits with status N
//   crash      dies of an access violation
//   loop       spins forever
//   sleep      waits forever
//   flood      writes without end
//   spawn      starts a copy of itself that sleeps forever, then exits 0
//   (anything else exits with status 2)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "sleep") == 0) // the copy that spawn starts
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    char word[32] = "";
    if (std::scanf("%31s", word) != 1)
        return 0;
    const std::string w = word;
    if (w == "exit") {
        int status = 0;
        if (std::scanf("%d", &status) != 1)
            return 2;
        std::fputs("partial", stdout);
        return status;
    }
    if (w == "crash") {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
        return 0;
    }
    if (w == "loop") {
        for (volatile unsigned long i = 0;; i = i + 1) {
        }
    }
    if (w == "sleep") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (w == "flood") {
        for (;;)
            std::fputs("flood flood flood flood flood flood flood flood\n", stdout);
    }
    if (w == "spawn") {
#ifndef _WIN32
        // The pid file tells the test which process to look for afterwards.
        const pid_t child = fork();
        if (child == 0) {
            execl(argv[0], argv[0], "sleep", static_cast<char *>(nullptr));
            _exit(127);
        }
        std::printf("%ld\n", static_cast<long>(child));
#else
        std::system((std::string("start /b \"\" \"") + argv[0] + "\" sleep").c_str());
#endif
        return 0;
    }
    return 2;
}
