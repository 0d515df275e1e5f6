// The two games and the completion sequence they end in.
#pragma once

#include <string>
#include <vector>

#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/puzzle/board.h"

namespace zatpuzzl {

// Type 1: mark two tiles and they change places. Returns when solved (after the
// completion sequence) or on Esc. The board holds the tiles of `animation`.
void PlaySwapGame(Board& board, const Animation& animation);
// Type 2: shift a whole column down or a row right. Returns as PlaySwapGame does.
void PlaySliderGame(Board& board, const Animation& animation);
// The full animation, the container `container`, takes over from the tiles' frame, plays
// until a key and fades out. The lines of `banner` (code page 437) stand over the picture
// for its first kBannerSeconds, so that a full screen without a title bar tells the solve.
inline constexpr double kBannerSeconds = 3;
void PlayFinale(const std::string& container, const std::vector<std::string>& banner = {});

}  // namespace zatpuzzl
