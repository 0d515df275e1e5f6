#include "ZATPUZZL/command_line.h"

#include <cstdio>
#include <string_view>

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
    "  --help       show this text and end\n"
    "  --version    show the version and end\n";

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (options && word == "--") {
            options = false;
        } else if (options && word == "--help") {
            std::fputs(kUsage.data(), stdout);
            line.exitCode = 0;
            return line;
        } else if (options && word == "--version") {
            std::printf("zatpuzzle %s\n", ZAT_VERSION);
            line.exitCode = 0;
            return line;
        } else if (options && word.size() > 1 && word[0] == '-') {
            std::fprintf(stderr, "zatpuzzle: unknown option %s (zatpuzzle --help lists them)\n",
                         argv[i]);
            line.exitCode = 2;
            return line;
        } else {
            line.files.emplace_back(word);
        }
    }
    return line;
}

}  // namespace zatpuzzl
