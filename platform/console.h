// The text console: the menu screen, the text mode and mode 13h set by the console, and
// text output with a cursor and a foreground colour, in code page 437.
#pragma once

#include <string_view>

namespace platform {

void ConsoleMenuScreen();                 // 640 x 480 x 16, 80 x 30 text
void ConsoleTextMode();                   // plain 80 x 25 text
void ConsoleMode13h();                    // 320 x 200 x 256
void ConsoleClear();                      // blanks the text screen, cursor to row 1, column 1
void ConsoleLocate(int row, int column);  // 1-based
void ConsoleColour(int foreground);       // 0 to 15
// Prints code page 437 bytes at the cursor; a full row wraps, the bottom row scrolls.
void ConsolePrint(std::string_view text, bool lineBreak);

int ConsoleRow();
int ConsoleColumn();
int ConsoleForeground();

}  // namespace platform
