// The program's entry, for the executable and for tests that run the whole program.
#pragma once

namespace zatpuzzl {

// Switches to 320 x 200 x 256 through the console, detects the adapter and sets the graphics
// layer's 320 x 200 mode. Called once, at start-up.
void InitVideo();

// Start-up, title and main loop; ends the program through platform::EndProgram.
[[noreturn]] void ProgramMain();

// Thanks the player for a few seconds, puts the display back in plain text and ends the
// program with exit code 0.
[[noreturn]] void ShowExitScreen();

// Runs ProgramMain on the installed backend in the working directory; returns the exit code.
int RunGame();

}  // namespace zatpuzzl
