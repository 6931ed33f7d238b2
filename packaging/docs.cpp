// Writes feladat-check's manual page and its bash completion from its
// options, at build time, so that neither can drift from them:
//     feladat-check-docs VERSION MANUAL COMPLETION
#include "files.h"
#include "options.h"

#include <exception>
#include <iostream>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: feladat-check-docs VERSION MANUAL COMPLETION\n";
        return 2;
    }
    try {
        check::writeWhole(argv[2], check::manualPage(argv[1]));
        check::writeWhole(argv[3], check::bashCompletion());
    } catch (const std::exception &e) {
        std::cerr << "feladat-check-docs: " << e.what() << "\n";
        return 2;
    }
    return 0;
}
