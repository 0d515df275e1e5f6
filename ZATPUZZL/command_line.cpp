#include "ZATPUZZL/command_line.h"

#include "ZATPUZZL/puzzle/code.h"
#include "ZATPUZZL/puzzle/daily.h"

namespace zatpuzzl {

namespace {

// "--name=value" or "--name value"; false when `arg` is not this option.
bool Valued(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
            std::string& value, bool& missing) {
    const std::string& arg = args[i];
    if (arg.compare(0, name.size() + 1, name + "=") == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    if (arg != name) return false;
    missing = i + 1 >= args.size();
    if (!missing) value = args[++i];
    return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, StartOptions& options,
                             std::string& message) {
    StartOptions read;
    bool board = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        bool missing = false;
        if (arg == "--help" || arg == "-h") return CommandLine::Help;
        if (Valued(args, i, "--puzzle", value, missing)) {
            if (missing) {
                message = "--puzzle needs a puzzle code, as 1-ORBITS-3A0B41927856";
                return CommandLine::Wrong;
            }
            PuzzleCode code;
            if (!ParseCode(value, code, message)) return CommandLine::Wrong;
            read.puzzle = FormatCode(code);
        } else if (arg == "--daily") {
            read.daily = true;
        } else if (arg.compare(0, 8, "--daily=") == 0) {
            read.daily = true;
            read.date = arg.substr(8);
            if (!DateValid(read.date)) {
                message = "--daily=" + read.date + " names no date; write it as 2026-12-21";
                return CommandLine::Wrong;
            }
        } else {
            message = "Unknown option " + arg + "; zatpuzzle --help lists the options";
            return CommandLine::Wrong;
        }
        if (board) {
            message = "Only one board can be opened: give --puzzle or --daily once";
            return CommandLine::Wrong;
        }
        board = true;
    }
    options = read;
    return CommandLine::Run;
}

std::string CommandLineHelp() {
    return "Usage: zatpuzzle [OPTION]\n"
           "A picture puzzle whose pictures move, played in the current directory.\n"
           "\n"
           "  --puzzle CODE       open the board this puzzle code names, as\n"
           "                      1-ORBITS-3A0B41927856 (type, animation, arrangement)\n"
           "  --daily             open today's daily puzzle (the UTC date)\n"
           "  --daily=YYYY-MM-DD  open the daily puzzle of that date\n"
           "  -h, --help          show this and end\n"
           "\n"
           "On a board: F1 help, F2 the puzzle code (copied to the clipboard), H a hint,\n"
           "P pause, Esc give up.\n";
}

}  // namespace zatpuzzl
