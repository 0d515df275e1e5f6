// The game's executable: the program in a real window, in its working directory (see
// start_up.h), with the files named on the command line added as dropped ones.
#include <cstdio>
#include <string>
#include <vector>

#include "ZATPUZZL/command_line.h"
#include "ZATPUZZL/main.h"
#include "ZATPUZZL/shell/dropped.h"
#include "ZATPUZZL/start_up.h"
#include "platform/drop.h"
#include "platform/fatal.h"
#include "platform/host/sdl_backend.h"
#include "platform/installation.h"

int main(int argc, char** argv) {
    const zatpuzzl::CommandLine line = zatpuzzl::ReadCommandLine(argc, argv);
    if (line.exitCode) return *line.exitCode;
    // Names on the command line mean files where the game was started, not where it plays.
    std::vector<std::string> files;
    for (const std::string& file : line.files) files.push_back(platform::AbsoluteHostPath(file));
    try {
        platform::SdlBackend window;
        // The files layer looks names up through the backend: the window comes first.
        if (std::string problem; !zatpuzzl::EnterWorkingDirectory(problem)) {
            std::fprintf(stderr, "zatpuzzle: %s\n", problem.c_str());
            return 1;
        }
        zatpuzzl::AcceptDrops();
        // However the game ends, the drop at work ends with it and leaves nothing.
        struct EndDropsOnExit {
            ~EndDropsOnExit() { zatpuzzl::EndDrops(); }
        } endDrops;
        for (const std::string& file : files) platform::PushDroppedFile(file);
        zatpuzzl::StartOptions start = line.start;
        start.endOnProblem = true;
        return zatpuzzl::RunGame(start);
    } catch (const platform::FatalError& error) {
        std::fprintf(stderr, "zatpuzzle: %s\n", error.message.c_str());
        return 1;
    }
}
