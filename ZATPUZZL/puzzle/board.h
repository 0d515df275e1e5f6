// The board: which tile stands in which cell, the set-up with its shuffle, and the one
// operation that exchanges two cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ZATPUZZL/puzzle/geometry.h"

namespace zatpuzzl {

// board[c] is the slot (tile) shown in cell c; always a permutation of 0 to 11. It lives
// from the set-up to the end of the game, handed from the main loop to the game it runs.
using Board = std::array<std::int16_t, kCells>;

// Opens the 12 tile containers in `directory` (the animation's `animDir`) in slots 0 to 11
// at their home cells and mixes them with 50 random exchanges.
void SetUpBoard(Board& board, const std::string& directory);

// As SetUpBoard, but the tiles are put in the cells `arrangement` names (arrangement[c] is
// the tile for cell c, a permutation of 0 to 11) instead of being shuffled.
void SetUpBoardAs(Board& board, const std::string& directory, const Board& arrangement);

// Exchanges the tiles shown in cells (col1, row1) and (col2, row2), in the board and on
// screen; the two cells may be the same.
void SwapCells(Board& board, int col1, int row1, int col2, int row2);

// The board as the tile slots stand on screen: tile k is in the cell whose tile origin slot
// k stands at. For those who watch a game from outside (tests, the picture maker).
Board BoardOnScreen();

}  // namespace zatpuzzl
