/*
 * Keeps one cursor and foreground colour for the whole program and writes text into the display's
 * character cells. Printing fills cells from the cursor on, wrapping at the last column and
 * scrolling at the last row. Setting a mode or clearing sends the cursor home but keeps the
 * colour. Changes to the picture are noted so that the display's generation moves on.
 */
#include "platform/console.h"

#include <algorithm>

#include "platform/display.h"

namespace platform {

namespace {

struct Console {
    int row = 1;
    int column = 1;  // 81 after the last column was written: the wrap waits for the next byte
    int foreground = 7;
};

Console& TheConsole() {
    static Console console;
    return console;
}

void ScrollUp() {
    const int rows = TextRows();
    // Runs from the top down, so each row is read before it is overwritten.
    for (int r = 1; r < rows; ++r)
        for (int c = 1; c <= TextColumns(); ++c) CellAt(r, c) = CellAt(r + 1, c);
    for (int c = 1; c <= TextColumns(); ++c) CellAt(rows, c) = TextCell{};
}

void NewLine() {
    Console& c = TheConsole();
    c.column = 1;
    if (c.row < TextRows()) {
        ++c.row;
    } else {
        ScrollUp();
    }
}

void SetConsoleMode(VideoMode mode) {
    SetVideoMode(mode);
    TheConsole().row = 1;
    TheConsole().column = 1;
}

}  // namespace

void ConsoleMenuScreen() {
    SetConsoleMode(VideoMode::Menu640x480x16);
}
void ConsoleTextMode() {
    SetConsoleMode(VideoMode::Text80x25);
}
void ConsoleMode13h() {
    SetConsoleMode(VideoMode::Graphics320x200);
}

void ConsoleClear() {
    for (int r = 1; r <= TextRows(); ++r)
        for (int c = 1; c <= TextColumns(); ++c) CellAt(r, c) = TextCell{};
    if (IsGraphicsMode()) std::fill(Pixels().begin(), Pixels().end(), std::uint8_t{0});
    TheConsole().row = 1;
    TheConsole().column = 1;
    NoteDisplayChanged();
}

void ConsoleLocate(int row, int column) {
    TheConsole().row = std::clamp(row, 1, TextRows());
    TheConsole().column = std::clamp(column, 1, TextColumns());
}

void ConsoleColour(int foreground) {
    // Only the low four bits count, so 17 becomes 1; the background half of a printed cell's
    // attribute stays 0.
    TheConsole().foreground = foreground & 15;
}

void ConsolePrint(std::string_view text, bool lineBreak) {
    Console& c = TheConsole();
    // The row's cells lie side by side; the row is found again only when it changes.
    const int columns = TextColumns();
    TextCell* row = &CellAt(c.row, 1);
    for (char ch : text) {
        // Wrapping late lets 80 characters with a line break move down one row, not two.
        if (c.column > columns) {
            NewLine();
            row = &CellAt(c.row, 1);
        }
        TextCell& cell = row[c.column - 1];
        cell.ch = static_cast<std::uint8_t>(ch);
        cell.attr = static_cast<std::uint8_t>(c.foreground);
        ++c.column;
    }
    if (lineBreak) NewLine();
    NoteDisplayChanged();
}

int ConsoleRow() {
    return TheConsole().row;
}
int ConsoleColumn() {
    // While a wrap is pending the cursor stands at 81, which is reported as 80.
    return std::min(TheConsole().column, TextColumns());
}
int ConsoleForeground() {
    return TheConsole().foreground;
}

}  // namespace platform
