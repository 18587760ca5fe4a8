#include "app/command_line.h"

#include <cstdio>
#include <cstring>

namespace CommandLine {

std::optional<int> answerInformational(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-v") == 0) {
            std::printf("VeyraVPN %s\n", VEYRA_CLIENT_VERSION);
            return 0;
        }
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::printf("Usage: %s [--version] [--help]\n"
                        "VeyraVPN desktop client. A second launch shows the running client's window.\n"
                        "  -v, --version  print the version and exit\n"
                        "  -h, --help     print this help and exit\n",
                        argc > 0 ? argv[0] : "veyravpn");
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace CommandLine
