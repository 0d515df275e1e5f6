// The game's web page program: the working directory is the folder the page keeps in
// IndexedDB (loaded before the program starts), seeded on the first start from the data package
// (the title) and the site's demos/ folder (fetched once the title is up).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ZATPUZZL/command_line.h"
#include "ZATPUZZL/main.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "platform/host/web_backend.h"

namespace {

int Play() {
    try {
        platform::WebBackend page;
        page.FirstStart("/zat", "/seed", "demos/");
        if (::chdir("/zat") != 0) {
            std::perror("zatpuzzle: /zat");
            return 1;
        }
        platform::SetWorkingDirectory("/zat");
        // The address names a board: "#daily", or a puzzle code. Anything else there is
        // said on the screen, and the title and menu follow.
        zatpuzzl::StartOptions options;
        const std::string hash = platform::WebBackend::AddressHash();
        if (hash == "daily")
            options.daily = true;
        else
            options.puzzle = hash;
        return zatpuzzl::RunGame(options);
    } catch (const platform::FatalError& error) {
        std::fprintf(stderr, "zatpuzzle: %s\n", error.message.c_str());
        return 1;
    }
}

}  // namespace

int main() {
    const int code = Play();
    platform::TellPageProgramEnded(code);
    return code;
}
