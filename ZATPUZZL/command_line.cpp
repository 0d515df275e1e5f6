/*
 * Turns the words after the program's name into start options, a file list and, where the program
 * should end at once, an exit code. ParseCommandLine does the reading and reports through its
 * return value and a message, so it can be called without touching any stream. ReadCommandLine
 * wraps it, prints what the outcome calls for and picks the exit code. CommandLineHelp hands out
 * the same usage text that --help prints.
 */
#include "ZATPUZZL/command_line.h"

#include <cstdio>
#include <string_view>

#include "ZATPUZZL/puzzle/code.h"
#include "ZATPUZZL/puzzle/daily.h"

namespace zatpuzzl {

namespace {

constexpr std::string_view kUsage =
    "usage: zatpuzzle [OPTION]... [FILE]...\n"
    "A picture puzzle whose pictures move.\n"
    "\n"
    "Each FILE is added to the game's animations as a file dropped on its window is: an\n"
    "animation container (.zat) is copied, any other video or picture is imported with\n"
    "zat import. A name already in use is never replaced.\n"
    "\n"
    "An installed game plays in ${XDG_DATA_HOME:-~/.local/share}/zatpuzzle, set up with\n"
    "the title and the demo animations on its first start.\n"
    "\n"
    "  --puzzle CODE       open the board this puzzle code names, as\n"
    "                      1-ORBITS-3A0B41927856 (type, animation, arrangement)\n"
    "  --daily             open today's daily puzzle (the UTC date)\n"
    "  --daily=YYYY-MM-DD  open the daily puzzle of that date\n"
    "  --help              show this text and end\n"
    "  --version           show the version and end\n"
    "\n"
    "On a board: F1 help, F2 the puzzle code (copied to the clipboard), h a hint,\n"
    "p pause, Esc give up.\n";

}  // namespace

// Words are taken left to right and the first --help, --version or error decides the result:
// "--help --bad" gives Help, "--bad --help" gives UnknownOption.
Parsed ParseCommandLine(const std::vector<std::string>& words, StartOptions& options,
                        std::vector<std::string>& files, std::string& message) {
    // Collected in locals and copied out only on Run, so the caller's options and files stay
    // untouched on every other result.
    StartOptions read;
    std::vector<std::string> named;
    bool board = false;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // An empty word and a lone "-" count as file names, as does everything after "--".
        if (optionsEnd || word.size() < 2 || word[0] != '-') {
            named.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnd = true;
            continue;
        }
        if (word == "--help") return Parsed::Help;
        if (word == "--version") return Parsed::Version;
        if (word == "--puzzle" || word.rfind("--puzzle=", 0) == 0) {
            std::string value;
            if (word == "--puzzle") {
                if (i + 1 >= words.size()) {
                    message = "--puzzle needs a puzzle code, as 1-ORBITS-3A0B41927856";
                    return Parsed::WrongBoard;
                }
                // Takes the next word whatever it looks like, even one starting with "-", and
                // steps past it so that it is not read again as a file.
                value = words[++i];
            } else {
                value = word.substr(9);
            }
            PuzzleCode code;
            if (!ParseCode(value, code, message)) return Parsed::WrongBoard;
            // Keeps the code as FormatCode writes it, not as it was typed.
            read.puzzle = FormatCode(code);
        } else if (word == "--daily") {
            read.daily = true;
        } else if (word.rfind("--daily=", 0) == 0) {
            read.daily = true;
            read.date = word.substr(8);
            if (!DateValid(read.date)) {
                message = "--daily=" + read.date + " names no date; write it as 2026-12-21";
                return Parsed::WrongBoard;
            }
        } else {
            message = "unknown option " + word + " (zatpuzzle --help lists them)";
            return Parsed::UnknownOption;
        }
        // Reached only after a board option, since the other branches continue or return.
        // Repeating --daily is refused too.
        if (board) {
            message = "Only one board can be opened: give --puzzle or --daily once";
            return Parsed::WrongBoard;
        }
        board = true;
    }
    options = read;
    files = named;
    return Parsed::Run;
}

// Needs argc of at least 1, because the range starts at argv + 1. On Run exitCode stays empty,
// which tells the caller to go on.
CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    std::string message;
    switch (ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), line.start,
                             line.files, message)) {
        case Parsed::Help:
            // data() is safe to pass as a C string here because kUsage views a whole literal, with
            // its terminating zero.
            std::fputs(kUsage.data(), stdout);
            line.exitCode = 0;
            break;
        case Parsed::Version:
            std::printf("zatpuzzle %s\n", ZAT_VERSION);
            line.exitCode = 0;
            break;
        case Parsed::UnknownOption:
            std::fprintf(stderr, "zatpuzzle: %s\n", message.c_str());
            line.exitCode = 2;
            break;
        case Parsed::WrongBoard:
            std::fprintf(stderr, "zatpuzzle: %s\n", message.c_str());
            line.exitCode = 1;
            break;
        case Parsed::Run:
            break;
    }
    return line;
}

std::string CommandLineHelp() {
    return std::string(kUsage);
}

}  // namespace zatpuzzl
