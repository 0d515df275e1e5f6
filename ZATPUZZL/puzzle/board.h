// The board: which tile stands in which cell, the set-up with its shuffle, and the one
// operation that exchanges two cells.
#pragma once

#include <array>
#include <cstdint>

namespace zatpuzzl {

// board[c] is the slot (tile) shown in cell c; always a permutation of 0 to 11.
extern std::array<std::int16_t, 12> board;

// Opens the 12 tile containers of animDir in slots 0 to 11 at their home cells and mixes
// them with 50 random exchanges.
void SetUpBoard();

// Exchanges the tiles shown in cells (col1, row1) and (col2, row2), in the board and on
// screen; the two cells may be the same.
void SwapCells(int col1, int row1, int col2, int row2);

}  // namespace zatpuzzl
