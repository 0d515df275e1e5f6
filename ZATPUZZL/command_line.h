// The game's command line: files to add to the working directory as if dropped on the
// window, a board to open at once (a puzzle code or the daily puzzle), and the options that
// only print something.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zatpuzzl {

// What the program is asked to start with.
struct StartOptions {
    std::string puzzle;  // a puzzle code to open at once, already checked
    bool daily = false;  // the daily puzzle, of `date` or (empty) of today
    std::string date;
    // A board that cannot be opened ends the program with exit code 1 (the desktop); else
    // the title and menu follow (the page).
    bool endOnProblem = false;
};

struct CommandLine {
    std::vector<std::string> files;  // as given; `--` ends the options
    StartOptions start;
    std::optional<int> exitCode;  // set when the program is to end at once with it
};

// How the words read: to run; --help or --version, to print; an unknown option (exit code
// 2) or a board that cannot be named so (a wrong code or date, two boards: exit code 1).
enum class Parsed { Run, Help, Version, UnknownOption, WrongBoard };

// The words after the program's name, read without printing anything; `message` says what
// is wrong, in a sentence.
Parsed ParseCommandLine(const std::vector<std::string>& words, StartOptions& options,
                        std::vector<std::string>& files, std::string& message);

// Reads the words after the program's name. --help and --version print to standard output
// and end with 0; what is wrong is said on standard error and ends with 2 (an unknown
// option) or 1 (a board that cannot be named so).
CommandLine ReadCommandLine(int argc, const char* const* argv);

// The text --help prints.
std::string CommandLineHelp();

}  // namespace zatpuzzl
