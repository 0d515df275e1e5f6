// What the window title tells while a board shows: the animation, the puzzle type, the
// moves and the time, and at the end the solve with the best so far.
#pragma once

#include <string>
#include <vector>

#include "ZATPUZZL/puzzle/records.h"

namespace zatpuzzl {

// The window title between games.
inline constexpr const char* kPlainTitle = "ZAT puzzle";

// "1 move", "12 moves".
std::string MovesText(int moves);
// Whole seconds as minutes and seconds: "0:07", "12:30".
std::string ClockText(int seconds);

// "ZAT puzzle — TITLE — Type N — M moves — m:ss"; the title is UTF-8.
std::string PlayingTitle(const std::string& title, int type, int moves, int seconds);
// "ZAT puzzle — TITLE — Type N — Solved in M moves, m:ss — best B moves, m:ss" (without
// the best when there is none), and a word when the records could not be kept.
std::string SolvedTitle(const std::string& title, int type, int moves, int seconds,
                        const Record* best, bool recordsKept);

// The solve as the finale's banner shows it, in code page 437 and 40 columns at most:
// "Solved in M moves, m:ss", then "Best: B moves, m:ss" when there is a best, and a word
// when the records could not be kept.
std::vector<std::string> SolvedBanner(int moves, int seconds, const Record* best, bool recordsKept);

// The time a game has been played: it starts with the first move and stops while the
// window is minimised.
class GameClock {
  public:
    // Counts the pass just ended; `started` once the first move is made.
    void Pass(bool started);
    int seconds() const { return int(elapsed_); }

  private:
    double elapsed_ = 0;
    double last_ = 0;
    bool counting_ = false;
};

}  // namespace zatpuzzl
