// The program: start-up, title, main loop and exit screen.
#include "ZATPUZZL/main.h"

#include "graphics/graphics.h"
#include "platform/console.h"
#include "platform/fatal.h"
#include "platform/keyboard.h"

namespace zatpuzzl {

void InitVideo() {
    platform::ConsoleMode13h();
    graphics::DetectAdapter();
    graphics::SetMode320x200();
}

void ProgramMain() {
    platform::ConsoleMenuScreen();
    InitVideo();
    graphics::SetMode320x200();
    platform::WaitKey();
    platform::EndProgram(0);
}

int RunGame() { return platform::RunProgram(ProgramMain); }

}  // namespace zatpuzzl
