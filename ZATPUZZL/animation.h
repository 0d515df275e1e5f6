// The animation a game is played on, as the parts of the game hand it on.
#pragma once

#include <string>

namespace zatpuzzl {

// The animation a game is played on, as the chooser gave it: the container's file name
// (`animFile`), its base name (`animDir`), which is also the directory that holds it and
// its tiles, and the title its set file gives it. The main loop hands it to the board
// set-up and the game, which hands it on to the goal picture and the completion.
struct Animation {
    std::string animFile;
    std::string animDir;
    std::string title;

    // The container, as the program names it.
    std::string Container() const { return animDir + "\\" + animFile; }
};

}  // namespace zatpuzzl
