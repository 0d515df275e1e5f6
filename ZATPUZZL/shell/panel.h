// The text user interface of the menu screen (80 x 30 cells): a framed panel, a routine that
// blanks its interior, a centred message line and a line editor that echoes on it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zatpuzzl {

// What ReadLine returns when the player pressed Esc. The misspelling is kept on purpose: it
// ends up as the title in set files, and players know it from the screen.
inline constexpr std::string_view kNoResponse = "No Responce";

// Prints the text at the console's cursor in the colour (which stays set), as the menu
// screen's texts are printed.
void Print(int colour, std::string_view text, bool lineBreak = false);

// The interior height of the menu screen's panel, which the menu and the chooser share.
inline constexpr int kPanelHeight = 25;

// Draws the double-line panel of interior height h on rows 2 to h + 3, all 80 columns.
// Leaves the foreground colour at 15 and the cursor at row h + 4, column 1.
void DrawPanel(int h);

// Prints 72 blanks at column 5 of each row from 3 to h + 2.
void BlankPanel(int h);

// Blanks columns 5 to 76 of the row and prints the text centred on column 40 in colour 8.
// Leaves the foreground colour at 8.
void ShowMessageLine(int row, std::string_view text);

// The text cut into lines of at most `width` characters, at blanks where it has them (a
// word longer than a line is cut where the line ends); the blanks at the cuts go.
std::vector<std::string> WrapText(std::string_view text, std::size_t width);

// What a left click on the text cell (row, column) answers, or "" where a click means
// nothing.
using ClickAnswer = std::function<std::string(int row, int column)>;

// Asked whenever no key waits; true ends the question with the empty text.
using StopWhen = std::function<bool()>;

// Reads keys until Enter, echoing the text typed so far centred on the row; returns the
// text, or "No Responce" when Esc was pressed. At most maxLength characters are taken. A
// click that `clicks` answers is the same as typing its answer alone and Enter. When
// `stopWhen` says so, the question ends with the empty text.
std::string ReadLine(int row, int maxLength, const ClickAnswer& clicks = nullptr,
                     const StopWhen& stopWhen = nullptr);

}  // namespace zatpuzzl
