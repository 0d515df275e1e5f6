// The game's command line: files to add to the working directory as if dropped on the
// window, and the options that only print something.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zatpuzzl {

struct CommandLine {
    std::vector<std::string> files;  // as given; `--` ends the options
    std::optional<int> exitCode;     // set when the program is to end at once with it
};

// Reads the words after the program's name. --help and --version print to standard output
// and end with 0; an unknown option is named on standard error and ends with 2.
CommandLine ReadCommandLine(int argc, const char* const* argv);

}  // namespace zatpuzzl
