// The game's executable: the program in a real window, in the current directory.
#include <cstdio>

#include "ZATPUZZL/main.h"
#include "ZATPUZZL/shell/dropped.h"
#include "platform/fatal.h"
#include "platform/host/sdl_backend.h"

int main() {
    try {
        platform::SdlBackend window;
        zatpuzzl::AcceptDrops();
        // However the game ends, the drop at work ends with it and leaves nothing.
        struct EndDropsOnExit {
            ~EndDropsOnExit() { zatpuzzl::EndDrops(); }
        } endDrops;
        return zatpuzzl::RunGame();
    } catch (const platform::FatalError& error) {
        std::fprintf(stderr, "zatpuzzle: %s\n", error.message.c_str());
        return 1;
    }
}
