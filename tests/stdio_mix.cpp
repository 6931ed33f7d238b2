// main.cpp with reads and writes through C's stdio around it, as a task that
// adds scanf and printf has them. Run by skeleton_test.

#include <cstdio>

int feladatMain();

int main()
{
    int before = 0, after = 0;
    if (std::scanf("%d", &before) == 1)
        std::printf("scanf %d\n", before);
    std::printf("printf before\n");
    const int status = feladatMain();
    std::printf("|printf after\n");
    if (std::scanf("%d", &after) == 1)
        std::printf("scanf %d\n", after);
    return status;
}
