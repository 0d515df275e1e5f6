// The game's executable: the program in a real window, in the current directory.
#include <cstdio>
#include <string>
#include <vector>

#include "ZATPUZZL/command_line.h"
#include "ZATPUZZL/main.h"
#include "ZATPUZZL/shell/dropped.h"
#include "platform/fatal.h"
#include "platform/host/sdl_backend.h"

int main(int argc, char** argv) {
    zatpuzzl::StartOptions options;
    std::string message;
    switch (zatpuzzl::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options,
                                       message)) {
        case zatpuzzl::CommandLine::Help:
            std::fputs(zatpuzzl::CommandLineHelp().c_str(), stdout);
            return 0;
        case zatpuzzl::CommandLine::Wrong:
            std::fprintf(stderr, "zatpuzzle: %s\n", message.c_str());
            return 1;
        case zatpuzzl::CommandLine::Run:
            break;
    }
    options.endOnProblem = true;
    try {
        platform::SdlBackend window;
        zatpuzzl::AcceptDrops();
        // However the game ends, the drop at work ends with it and leaves nothing.
        struct EndDropsOnExit {
            ~EndDropsOnExit() { zatpuzzl::EndDrops(); }
        } endDrops;
        return zatpuzzl::RunGame(options);
    } catch (const platform::FatalError& error) {
        std::fprintf(stderr, "zatpuzzle: %s\n", error.message.c_str());
        return 1;
    }
}
