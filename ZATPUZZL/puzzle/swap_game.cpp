// Type 1, Mix-Match: a cursor moves over the grid, Space chooses a tile, a second Space
// chooses another and the two change places. The tiles keep playing all the while.
#include <array>

#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/puzzle/pass.h"

namespace zatpuzzl {

namespace {

struct Cell {
    int col;
    int row;
    bool operator==(const Cell&) const = default;
};

class SwapRules : public GameRules {
  public:
    void TakeKey(GameKey key, Board& board) override;
    void Draw(Board& board) override;

  private:
    void MoveCursor(GameKey key);

    Cell cursor_{0, 0};
    // Anywhere but the cursor, so that the first pass draws it.
    Cell last_{kColumns - 1, kRows - 1};
    int chosenCount_ = 0;
    // Indexed by chosenCount_: the first and second chosen cells are at 1 and 2.
    std::array<Cell, 3> chosen_{};
};

}  // namespace

void PlaySwapGame(Board& board) {
    SwapRules rules;
    PlayPasses(board, rules);
}

namespace {

void SwapRules::TakeKey(GameKey key, Board&) {
    if (key == GameKey::Space) {
        ++chosenCount_;
        chosen_[std::size_t(chosenCount_)] = cursor_;
    } else {
        MoveCursor(key);
    }
}

void SwapRules::Draw(Board& board) {
    // The cursor is xor-drawn on the grid lines; wiping its old place in the grid colour
    // first keeps a line it shares with the new place from cancelling out.
    if (last_ != cursor_) {
        DrawCellOutline(graphics::kDrawSet, kGridColour, last_.col, last_.row);
        DrawCellOutline(graphics::kDrawXor, kCursorColour, cursor_.col, cursor_.row);
        last_ = cursor_;
    }
    // The mark is set again on every pass, so a cursor that crosses it leaves it whole.
    if (chosenCount_ == 1)
        DrawCellOutline(graphics::kDrawSet, kCursorColour, chosen_[1].col, chosen_[1].row);
    if (chosenCount_ == 2) {
        DrawCellOutline(graphics::kDrawSet, kGridColour, chosen_[1].col, chosen_[1].row);
        SwapCells(board, chosen_[1].col, chosen_[1].row, chosen_[2].col, chosen_[2].row);
        chosenCount_ = 0;
    }
}

// An arrow moves the cursor one cell and remembers where it was; at the edge of the grid it
// does nothing at all.
void SwapRules::MoveCursor(GameKey key) {
    switch (key) {
        case GameKey::Right:
            if (cursor_.col < kColumns - 1) last_.col = cursor_.col++;
            break;
        case GameKey::Left:
            if (cursor_.col > 0) last_.col = cursor_.col--;
            break;
        case GameKey::Up:
            if (cursor_.row > 0) last_.row = cursor_.row--;
            break;
        case GameKey::Down:
            if (cursor_.row < kRows - 1) last_.row = cursor_.row++;
            break;
        default:
            break;
    }
}

}  // namespace

}  // namespace zatpuzzl
