// The program's entry, for the executable and for tests that run the whole program.
#pragma once

#include "ZATPUZZL/command_line.h"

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
// With `options`, a board named on the command line (or by the page's address) comes first.
int RunGame(const StartOptions& options = {});

// For tests: the game's own state, and that of the container library below it, put back as
// a new process finds it (no animation chosen, every slot closed).
void ResetForTesting();

}  // namespace zatpuzzl
