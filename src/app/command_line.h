#pragma once

#include <optional>

// Options answered without starting the client (and without a display):
// --version/-v prints "VeyraVPN <version>", --help/-h the usage. Returns the
// exit code when one was answered.
namespace CommandLine {

std::optional<int> answerInformational(int argc, char *argv[]);

// --hidden (the session's autostart entry): start in the tray, without the
// window, where the desktop has a tray.
bool startsHidden(int argc, char *argv[]);

} // namespace CommandLine
