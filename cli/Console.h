#pragma once
// The command line's arguments and console as the rest of the program
// takes them: every argument as the system's bytes (on Windows, UTF-8 of
// the wide command line, so any name can be given), and a console that
// shows UTF-8 as text.

#include <string>
#include <vector>

namespace cli {

// The arguments after the program's name.
std::vector<std::string> systemArguments(int argc, char **argv);

// On Windows, makes the console take UTF-8 for the output and messages;
// elsewhere nothing to do.
void useUtf8Console();

} // namespace cli
