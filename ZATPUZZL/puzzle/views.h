// What a game can show in place of its board for a while: the goal picture and the help.
// Either puts back exactly what it covered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZATPUZZL/puzzle/board.h"

namespace zatpuzzl {

// The whole animation plays in slot 12, in step with the tiles it stands for.
inline constexpr int kGoalSlot = 12;

class GoalView {
  public:
    // Shows the animation, the container `container`, at the tiles' frame; false (nothing
    // changed) when it cannot be opened.
    bool Open(const Board& board, const std::string& container);
    // One frame on, as the tiles would have gone.
    void Pass();
    // The tiles take up the goal's frame in their cells and the grid lines come back as
    // they were; slot 12 is closed.
    void Close(const Board& board);

  private:
    std::vector<std::uint8_t> covered_;
};

// The keys and mouse actions of a screen, drawn over it in the colours nearest to white on
// black, the board standing still beneath.
class HelpView {
  public:
    void Open(const std::vector<std::string>& lines);
    void Close();

  private:
    std::vector<std::uint8_t> covered_;
};

}  // namespace zatpuzzl
