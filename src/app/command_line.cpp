/*
 * Scans the raw argument array with plain C functions, so it needs no application object and can
 * run before one exists. Options are compared as whole words, and unknown ones are passed over
 * without an error.
 */
#include "app/command_line.h"

#include <cstdio>
#include <cstring>

namespace CommandLine {

std::optional<int> answerInformational(int argc, char *argv[])
{
    // Starts at 1 because argv[0] is the program's name. The first match wins: "--help --version"
    // prints only the usage and returns 0.
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-v") == 0) {
            std::printf("VeyraVPN %s\n", VEYRA_CLIENT_VERSION);
            return 0;
        }
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::printf("Usage: %s [--hidden] [--version] [--help]\n"
                        "VeyraVPN desktop client. A second launch shows the running client's window.\n"
                        "      --hidden   start in the system tray without the window (as at sign-in)\n"
                        "  -v, --version  print the version and exit\n"
                        "  -h, --help     print this help and exit\n",
                        argc > 0 ? argv[0] : "veyravpn");
            return 0;
        }
    }
    // An empty result means that nothing was answered and the start should go on; it differs from
    // the exit code 0.
    return std::nullopt;
}

bool startsHidden(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hidden") == 0)
            return true;
    }
    return false;
}

} // namespace CommandLine
