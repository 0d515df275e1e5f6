/*
 * Makes the player's own directory the current one, setting it up from the shipped data when it is
 * new. Later code opens files by bare name, so this has to run before it. Without shipped data the
 * current directory stays as it is, and that counts as success; on false, the problem text says
 * what failed.
 */
#include "ZATPUZZL/start_up.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/files/files.h"
#include "platform/installation.h"

namespace fs = std::filesystem;

namespace zatpuzzl {

namespace {

constexpr const char* kTitleFiles[] = {"title.img", "title.pal"};

}  // namespace

bool EnterWorkingDirectory(std::string& problem) {
    const auto shipped = platform::ShippedDataDirectory();
    if (!shipped) return true;
    const auto player = platform::PlayerDirectory();
    if (!player) {
        problem = "neither XDG_DATA_HOME nor HOME says where the game's files go";
        return false;
    }
    bool made = false;
    if (const std::error_code ec = platform::CopyNewDirectory(*shipped, *player, made)) {
        problem = "cannot set up " + player->string() + ": " + ec.message();
        return false;
    }
    if (const std::error_code ec = platform::EnterDirectory(*player)) {
        problem = "cannot enter " + player->string() + ": " + ec.message();
        return false;
    }
    // A directory made just now was filled from the shipped one, so the check for missing title
    // files is skipped.
    if (made) {
        std::printf("ZAT puzzle plays in %s, set up with the title and the demo animations\n",
                    player->c_str());
        return true;
    }
    // The title is the one thing an existing directory gets back when it went missing; the
    // player's own files are never touched.
    for (const char* name : kTitleFiles) {
        std::error_code ec;
        // The bare name is looked up in the player's directory, entered above; passing ec keeps a
        // file system error from throwing.
        if (platform::FileExists(name) || !fs::is_regular_file(*shipped / name, ec)) continue;
        if (const std::error_code copy = platform::CopyNewFile(*shipped / name, *player / name))
            std::fprintf(stderr, "zatpuzzle: cannot copy %s: %s\n", name, copy.message().c_str());
    }
    return true;
}

}  // namespace zatpuzzl
