// Type 1, Mix-Match: a cursor moves over the grid, Space chooses a tile, a second Space
// chooses another and the two change places. The tiles keep playing all the while.
#include <array>

#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/puzzle/pass.h"
#include "platform/clock.h"

namespace zatpuzzl {

namespace {

struct Cell {
    int col;
    int row;
    bool operator==(const Cell&) const = default;
};

void MoveCursor(GameKey key, Cell& cursor, Cell& last);

}  // namespace

void PlaySwapGame() {
    Cell cursor{0, 0};
    // Anywhere but the cursor, so that the first pass draws it.
    Cell last{kColumns - 1, kRows - 1};
    int chosenCount = 0;
    // Indexed by chosenCount: the first and second chosen cells are at 1 and 2.
    std::array<Cell, 3> chosen{};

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
            ++chosenCount;
            chosen[std::size_t(chosenCount)] = cursor;
        } else {
            MoveCursor(key, cursor, last);
        }

        // The cursor is xor-drawn on the grid lines; wiping its old place in the grid colour
        // first keeps a line it shares with the new place from cancelling out.
        if (last != cursor) {
            DrawCellOutline(graphics::kDrawSet, kGridColour, last.col, last.row);
            DrawCellOutline(graphics::kDrawXor, kCursorColour, cursor.col, cursor.row);
            last = cursor;
        }
        // The mark is set again on every pass, so a cursor that crosses it leaves it whole.
        if (chosenCount == 1)
            DrawCellOutline(graphics::kDrawSet, kCursorColour, chosen[1].col, chosen[1].row);
        if (chosenCount == 2) {
            DrawCellOutline(graphics::kDrawSet, kGridColour, chosen[1].col, chosen[1].row);
            SwapCells(chosen[1].col, chosen[1].row, chosen[2].col, chosen[2].row);
            chosenCount = 0;
        }

        if (AllTilesHome()) {
            PlayFinale();
            return;
        }
    }
}

namespace {

// An arrow moves the cursor one cell and remembers where it was; at the edge of the grid it
// does nothing at all.
void MoveCursor(GameKey key, Cell& cursor, Cell& last) {
    switch (key) {
        case GameKey::Right:
            if (cursor.col < kColumns - 1) last.col = cursor.col++;
            break;
        case GameKey::Left:
            if (cursor.col > 0) last.col = cursor.col--;
            break;
        case GameKey::Up:
            if (cursor.row > 0) last.row = cursor.row--;
            break;
        case GameKey::Down:
            if (cursor.row < kRows - 1) last.row = cursor.row++;
            break;
        default:
            break;
    }
}

}  // namespace

}  // namespace zatpuzzl
