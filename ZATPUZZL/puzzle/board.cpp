// The board: tile k plays in slot k, board[c] tells which tile stands in cell c, and every
// slot stands at the origin of the cell it is in. SwapCells is the only thing that changes
// the board, for the shuffle here and for both games.
#include "ZATPUZZL/puzzle/board.h"

#include <cmath>
#include <string>
#include <utility>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "graphics/graphics.h"
#include "platform/clock.h"

namespace zatpuzzl {

namespace {

constexpr int kShuffleExchanges = 50;

// A whole number from 0 to limit - 1, from one fresh uniform draw.
int Draw(int limit) {
    return int(std::floor(limit * platform::Random()));
}

bool InGrid(int col, int row) {
    return col >= 0 && col < kColumns && row >= 0 && row < kRows;
}

// A black screen, and every tile opened in the slot of its number at its home cell.
void OpenTilesAtHome(Board& board, const std::string& directory) {
    // The grid lines between the tiles are never drawn over, so they keep this colour.
    graphics::FillScreen(0);
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            const int k = CellNumber(col, row);
            board[std::size_t(k)] = std::int16_t(k);
            zat2::PlayerOpen(k, TileX(col), TileY(row), zat2::TileBase(directory, k));
        }
}

}  // namespace

void SetUpBoard(Board& board, const std::string& directory) {
    platform::SeedRandomFromClock();
    OpenTilesAtHome(board, directory);
    for (int i = 0; i < kShuffleExchanges; ++i) {
        // One statement per draw: the order of the four draws is part of the shuffle, and
        // the arguments of a call may be evaluated in any order.
        const int c1 = Draw(kColumns);
        const int r1 = Draw(kRows);
        const int c2 = Draw(kColumns);
        const int r2 = Draw(kRows);
        SwapCells(board, c1, r1, c2, r2);
    }
}

void SetUpBoardAs(Board& board, const std::string& directory, const Board& arrangement) {
    OpenTilesAtHome(board, directory);
    // Each cell in turn fetches its tile from wherever it stands by now.
    for (int cell = 0; cell < kCells; ++cell) {
        int from = cell;
        while (from < kCells && board[std::size_t(from)] != arrangement[std::size_t(cell)]) ++from;
        if (from == kCells || from == cell) continue;
        SwapCells(board, cell % kColumns, cell / kColumns, from % kColumns, from / kColumns);
    }
}

void SwapCells(Board& board, int col1, int row1, int col2, int row2) {
    // A cell outside the grid names no entry of the board.
    if (!InGrid(col1, row1) || !InGrid(col2, row2)) return;
    const auto a = std::size_t(CellNumber(col1, row1));
    const auto b = std::size_t(CellNumber(col2, row2));
    std::swap(board[a], board[b]);
    // Each slot still stands where the other one now belongs.
    const int slotA = board[a];
    const int slotB = board[b];
    const int xA = zat2::PlayerX(slotB), yA = zat2::PlayerY(slotB);
    const int xB = zat2::PlayerX(slotA), yB = zat2::PlayerY(slotA);
    zat2::PlayerMove(slotA, xA, yA);
    zat2::PlayerMove(slotB, xB, yB);
}

Board BoardOnScreen() {
    Board board{};
    for (int slot = 0; slot < kCells; ++slot) {
        const int col = (zat2::PlayerX(slot) - 1) / kCellWidth;
        const int row = (zat2::PlayerY(slot) - 1) / kCellHeight;
        if (InGrid(col, row)) board[std::size_t(CellNumber(col, row))] = std::int16_t(slot);
    }
    return board;
}

}  // namespace zatpuzzl
