// The two games and the completion sequence they end in.
#pragma once

#include <string>
#include <vector>

#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/code.h"
#include "ZATPUZZL/puzzle/saved_game.h"

namespace zatpuzzl {

// How the board of a game came to be. Left empty, the board is the one the set-up dealt.
struct Deal {
    PuzzleCode dealt;                    // the board before the first move; no base: `board`
    std::string daily;                   // the daily puzzle's date, or empty
    const SavedGame* resumed = nullptr;  // a game come back: its moves are made again first
};

// The game of this type (1 or 2) on `board`, as PlaySwapGame or PlaySliderGame.
void PlayGame(int type, Board& board, const Animation& animation, const Deal& deal);

// Type 1: mark two tiles and they change places. Returns when solved (after the
// completion sequence) or on Esc. The board holds the tiles of `animation`.
void PlaySwapGame(Board& board, const Animation& animation);
// Type 2: shift a whole column down or a row right. Returns as PlaySwapGame does.
void PlaySliderGame(Board& board, const Animation& animation);
// The same, on a board dealt as `deal` tells.
void PlaySwapGame(Board& board, const Animation& animation, const Deal& deal);
void PlaySliderGame(Board& board, const Animation& animation, const Deal& deal);
// The full animation, the container `container`, takes over from the tiles' frame, plays
// until a key and fades out. The lines of `banner` (code page 437) stand over the picture
// for its first kBannerSeconds, so that a full screen without a title bar tells the solve.
inline constexpr double kBannerSeconds = 3;
void PlayFinale(const std::string& container, const std::vector<std::string>& banner = {});

}  // namespace zatpuzzl
