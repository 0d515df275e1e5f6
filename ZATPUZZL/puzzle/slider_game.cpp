// Type 2, Row/Column slider: the arrows select a column or a row, and Space shifts it by
// one cell, a column down and a row right, the tile falling off one end coming back in at
// the other. The tiles keep playing all the while.
#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/puzzle/pass.h"
#include "platform/clock.h"

namespace zatpuzzl {

namespace {

// What Space shifts.
enum class Selection { None, Column, Row };

// A last column or row no cursor can have: the highlight is drawn again.
constexpr int kRedraw = 5;

void SelectWithKey(GameKey key, int& cursorCol, int& cursorRow, int& lastCol, int& lastRow);
void ShiftColumnDown(int col);
void ShiftRowRight(int row);

}  // namespace

void PlaySliderGame() {
    int cursorCol = 0;
    int cursorRow = 0;
    // The first pass highlights the cursor column.
    int lastCol = kColumns - 1;
    int lastRow = 0;
    Selection selected = Selection::None;

    for (;;) {
        const double passStart = platform::Now();
        AdvanceTiles();
        FinishPass(passStart);

        const GameKey key = ReadGameKey();
        if (key == GameKey::Esc) {
            CloseTiles();
            return;
        }
        if (key == GameKey::Space) {
            if (selected == Selection::Column) ShiftColumnDown(cursorCol);
            if (selected == Selection::Row) ShiftRowRight(cursorRow);
        } else {
            SelectWithKey(key, cursorCol, cursorRow, lastCol, lastRow);
        }

        // One highlight at a time: the grid is wiped before either is drawn. The tiles never
        // cover the grid lines, so a shift leaves the highlight in place.
        if (lastCol != cursorCol) {
            BlackenGrid();
            graphics::DrawRect(graphics::kDrawXor, kCursorColour, cursorCol * kCellWidth, 0,
                               (cursorCol + 1) * kCellWidth, kGridBottom);
            lastCol = cursorCol;
            selected = Selection::Column;
        }
        if (lastRow != cursorRow) {
            BlackenGrid();
            graphics::DrawRect(graphics::kDrawXor, kCursorColour, 0, cursorRow * kCellHeight,
                               kGridRight, (cursorRow + 1) * kCellHeight);
            lastRow = cursorRow;
            selected = Selection::Row;
        }

        if (AllTilesHome()) {
            PlayFinale();
            return;
        }
    }
}

namespace {

// Left and Right always end with the cursor column selected, Up and Down with the cursor
// row: at the edge the cursor stays and the highlight is drawn again.
void SelectWithKey(GameKey key, int& cursorCol, int& cursorRow, int& lastCol, int& lastRow) {
    switch (key) {
        case GameKey::Right:
            lastCol = cursorCol < kColumns - 1 ? cursorCol++ : kRedraw;
            break;
        case GameKey::Left:
            lastCol = cursorCol > 0 ? cursorCol-- : kRedraw;
            break;
        case GameKey::Up:
            lastRow = cursorRow > 0 ? cursorRow-- : kRedraw;
            break;
        case GameKey::Down:
            lastRow = cursorRow < kRows - 1 ? cursorRow++ : kRedraw;
            break;
        default:
            break;
    }
}

// Two exchanges from the bottom up: A, B, C becomes C, A, B.
void ShiftColumnDown(int col) {
    for (int row = kRows - 2; row >= 0; --row) SwapCells(col, row, col, row + 1);
}

// Three exchanges from the right: A, B, C, D becomes D, A, B, C.
void ShiftRowRight(int row) {
    for (int col = kColumns - 2; col >= 0; --col) SwapCells(col, row, col + 1, row);
}

}  // namespace

}  // namespace zatpuzzl
