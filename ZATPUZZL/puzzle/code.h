// Puzzle codes: a board named exactly, as TYPE-BASE-ARRANGEMENT (for example
// "1-ORBITS-3A0B41927856"), so that a player can hand a board to another. The code describes
// the board itself, not how it was made, so it stays valid whatever the shuffle becomes.
#pragma once

#include <string>
#include <string_view>

#include "ZATPUZZL/puzzle/board.h"

namespace zatpuzzl {

struct PuzzleCode {
    int type = 1;      // 1 or 2, as the menu numbers the puzzle types
    std::string base;  // the animation's base name, in capitals
    Board board{};     // board[c] is the tile in cell c
};

// The longest base name a code may carry.
inline constexpr std::size_t kMaxCodeBase = 64;

// "TYPE-BASE-ARRANGEMENT": the twelve cells in reading order, each the tile standing there
// as a base-12 digit (0-9, A, B). The base is written in capitals.
std::string FormatCode(const PuzzleCode& code);

// Reads a code; letters may be of either case. On failure returns false and `error` says
// which character is wrong and why, in a sentence for the player.
bool ParseCode(std::string_view text, PuzzleCode& code, std::string& error);

// A character a base name may hold in a code: letters, digits, '_' and '-'.
bool CodeBaseCharacter(char c);

}  // namespace zatpuzzl
