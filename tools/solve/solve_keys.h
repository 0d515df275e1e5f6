// Keys that play a board to its end, for the tests and the tools that drive the game by its
// keys: the cursor walked from cell to cell, and the Type 1 game solved by exchanges.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "platform/keyboard.h"

namespace zatsolve {

inline const std::string kRightKey{'\0', platform::kScanRight};
inline const std::string kLeftKey{'\0', platform::kScanLeft};
inline const std::string kUpKey{'\0', platform::kScanUp};
inline const std::string kDownKey{'\0', platform::kScanDown};

// The keys that take a cursor from one cell to another, across first.
inline void WalkCursor(int& col, int& row, int toCol, int toRow, std::vector<std::string>& keys) {
    for (; col < toCol; ++col) keys.push_back(kRightKey);
    for (; col > toCol; --col) keys.push_back(kLeftKey);
    for (; row < toRow; ++row) keys.push_back(kDownKey);
    for (; row > toRow; --row) keys.push_back(kUpKey);
}

// The Type 1 keys that bring every tile home from `board`, the cursor starting on
// (col, row): for each cell in turn, the cursor to it, Space, the cursor to where its tile
// is, Space. The last key is the Space that solves it.
inline std::vector<std::string> SwapSolution(zatpuzzl::Board board, int col = 0, int row = 0) {
    std::vector<std::string> keys;
    for (int cell = 0; cell < zatpuzzl::kCells; ++cell) {
        if (board[std::size_t(cell)] == cell) continue;
        const int from = int(std::find(board.begin(), board.end(), cell) - board.begin());
        WalkCursor(col, row, cell % zatpuzzl::kColumns, cell / zatpuzzl::kColumns, keys);
        keys.push_back(" ");
        WalkCursor(col, row, from % zatpuzzl::kColumns, from / zatpuzzl::kColumns, keys);
        keys.push_back(" ");
        std::swap(board[std::size_t(cell)], board[std::size_t(from)]);
    }
    return keys;
}

}  // namespace zatsolve
