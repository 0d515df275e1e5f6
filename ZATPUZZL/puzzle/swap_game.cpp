// Type 1, Mix-Match: a cursor moves over the grid, Space chooses a tile, a second Space
// chooses another and the two change places. A click on a tile moves the cursor there and
// chooses it. The tiles keep playing all the while.
#include <array>
#include <string>
#include <vector>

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

const std::vector<std::string> kHelp = {
    "Type 1: Mix-Match",
    "",
    "Arrows      move the cursor",
    "Space       mark a tile; a second",
    "            Space swaps the two",
    "Click       mark or swap that tile",
    "Ctrl+Z      undo (or Backspace)",
    "Ctrl+Y      redo",
    "Tab         the whole picture",
    "Esc         give up",
    "h  hint     p  pause",
    "F2          the puzzle's code",
    "",
    "F1 or any key: back to the game",
};

class SwapRules : public GameRules {
  public:
    int Type() const override { return 1; }
    const std::vector<std::string>& Help() const override { return kHelp; }
    void TakeKey(GameKey key, Moves& moves) override;
    bool TakeMouse(const platform::MouseEvent& event, Moves& moves) override;
    void Draw(Moves& moves) override;
    void DrawOverTiles() override;

  private:
    void MoveCursor(GameKey key);
    void Choose();

    Cell cursor_{0, 0};
    // Anywhere but the cursor, so that the first pass draws it.
    Cell last_{kColumns - 1, kRows - 1};
    int chosenCount_ = 0;
    // Indexed by chosenCount_: the first and second chosen cells are at 1 and 2.
    std::array<Cell, 3> chosen_{};
};

}  // namespace

void PlaySwapGame(Board& board, const Animation& animation) {
    SwapRules rules;
    PlayPasses(board, rules, animation);
}

void PlaySwapGame(Board& board, const Animation& animation, const Deal& deal) {
    SwapRules rules;
    PlayPasses(board, rules, animation, deal);
}

namespace {

// Shift+Space is no different from Space here.
void SwapRules::TakeKey(GameKey key, Moves&) {
    if (key == GameKey::Space || key == GameKey::ShiftSpace)
        Choose();
    else
        MoveCursor(key);
}

// A press on a tile is an arrow walk to it and a Space, in one pass.
bool SwapRules::TakeMouse(const platform::MouseEvent& event, Moves&) {
    Cell at{};
    if (event.kind != platform::MouseEvent::Kind::Press ||
        event.button != platform::MouseButton::Left ||
        !CellAtPoint(event.x, event.y, at.col, at.row))
        return false;
    if (at != cursor_) {
        last_ = cursor_;
        cursor_ = at;
    }
    Choose();
    return true;
}

void SwapRules::Draw(Moves& moves) {
    // The cursor is xor-drawn on the grid lines; wiping its old place in the grid colour
    // first keeps a line it shares with the new place from cancelling out.
    if (last_ != cursor_) {
        DrawCellOutline(graphics::kDrawSet, kGridColour, last_.col, last_.row);
        DrawCellOutline(graphics::kDrawXor, kCursorColour, cursor_.col, cursor_.row);
        last_ = cursor_;
    }
    // The mark is set again on every pass, so a cursor that crosses it leaves it whole.
    if (chosenCount_ == 1) {
        DrawCellOutline(graphics::kDrawSet, kCursorColour, chosen_[1].col, chosen_[1].row);
        DrawMarkCorners(chosen_[1].col, chosen_[1].row);
    }
    if (chosenCount_ == 2) {
        DrawCellOutline(graphics::kDrawSet, kGridColour, chosen_[1].col, chosen_[1].row);
        moves.Make({{chosen_[1].col, chosen_[1].row, chosen_[2].col, chosen_[2].row}});
        chosenCount_ = 0;
    }
}

// The tiles' frames cover the marked tile's corners: they are set again over each one.
void SwapRules::DrawOverTiles() {
    if (chosenCount_ == 1) DrawMarkCorners(chosen_[1].col, chosen_[1].row);
}

void SwapRules::Choose() {
    ++chosenCount_;
    chosen_[std::size_t(chosenCount_)] = cursor_;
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
