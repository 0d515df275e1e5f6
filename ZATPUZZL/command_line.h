// The game's command line: what the program is asked to start with.
#pragma once

#include <string>
#include <vector>

namespace zatpuzzl {

struct StartOptions {
    std::string puzzle;  // a puzzle code to open at once, already checked
    bool daily = false;  // the daily puzzle, of `date` or (empty) of today
    std::string date;
    // A board that cannot be opened ends the program with exit code 1 (the desktop); else
    // the title and menu follow (the page).
    bool endOnProblem = false;
};

enum class CommandLine { Run, Help, Wrong };

// Reads the arguments after the program's name. Wrong: `message` says what is wrong, in a
// sentence; Help: the options are to be listed (CommandLineHelp).
CommandLine ParseCommandLine(const std::vector<std::string>& args, StartOptions& options,
                             std::string& message);

// The options, one line each, for --help.
std::string CommandLineHelp();

}  // namespace zatpuzzl
