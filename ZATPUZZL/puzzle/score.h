// What the window title tells while a board shows: the animation, the puzzle type, the
// moves and the time, and at the end the solve with the best so far.
#pragma once

#include <optional>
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

// What a board is, beside its moves and time: its par where one is known, the hints taken,
// whether it is a game come back, and its code; for the daily puzzle, its date.
struct BoardFacts {
    std::optional<int> par;
    int hints = 0;
    bool continued = false;
    std::string code;
    std::string daily;  // "2026-12-21", or empty
};

// "ZAT puzzle — TITLE — Type N — M moves — m:ss — par P", with "continued" after the type
// for a game come back and "Daily D" in place of the title for the daily puzzle; the title
// is UTF-8.
std::string PlayingTitle(const std::string& title, int type, int moves, int seconds,
                         const BoardFacts& facts = {});
// "ZAT puzzle — TITLE — Type N — Solved in M moves, m:ss (par P), with N hints — best B
// moves, m:ss — CODE" (without what is not known or none), and a word when the records
// could not be kept. The daily puzzle's line gives no code away, so it can be passed on:
// "ZAT puzzle — Daily 2026-12-21 — solved in M moves, m:ss (par P)".
std::string SolvedTitle(const std::string& title, int type, int moves, int seconds,
                        const Record* best, bool recordsKept, const BoardFacts& facts = {});
// "with 1 hint", "with 3 hints"; empty for none.
std::string HintsText(int hints);

// The solve as the finale's banner shows it, in code page 437 and 40 columns at most:
// "Solved in M moves, m:ss", then "Best: B moves, m:ss" when there is a best, and a word
// when the records could not be kept.
std::vector<std::string> SolvedBanner(int moves, int seconds, const Record* best, bool recordsKept);

// The time a game has been played: it starts with the first move and stops while the
// window is minimised.
class GameClock {
  public:
    // Counts the pass just ended; `started` once the first move is made. A paused pass is
    // not counted.
    void Pass(bool started, bool paused = false);
    int seconds() const { return int(elapsed_); }
    // A game come back goes on from the time it had.
    void Resume(int seconds) { elapsed_ = seconds; }

  private:
    double elapsed_ = 0;
    double last_ = 0;
    bool counting_ = false;
};

}  // namespace zatpuzzl
