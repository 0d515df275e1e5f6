// The two games and the completion sequence they end in.
#pragma once

#include <string>

#include "ZATPUZZL/puzzle/board.h"

namespace zatpuzzl {

// Type 1: mark two tiles and they change places. Returns when solved (after the
// completion sequence) or on Esc. `title` is the animation's, for the window title.
void PlaySwapGame(Board& board, const std::string& title);
// Type 2: shift a whole column down or a row right. Returns as PlaySwapGame does.
void PlaySliderGame(Board& board, const std::string& title);
// The full animation takes over from the tiles' frame, plays until a key and fades out.
void PlayFinale();

}  // namespace zatpuzzl
