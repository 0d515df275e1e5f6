// The two games and the completion sequence they end in.
#pragma once

#include "ZATPUZZL/puzzle/board.h"

namespace zatpuzzl {

// Type 1: mark two tiles and they change places. Returns when solved (after the
// completion sequence) or on Esc.
void PlaySwapGame(Board& board);
// Type 2: shift a whole column down or a row right. Returns as PlaySwapGame does.
void PlaySliderGame(Board& board);
// The full animation takes over from the tiles' frame, plays until a key and fades out.
void PlayFinale();

}  // namespace zatpuzzl
