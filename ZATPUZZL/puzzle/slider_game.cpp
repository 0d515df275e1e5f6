// Type 2, Row/Column slider: the arrows select a column or a row, and Space shifts it by
// one cell, a column down and a row right, the tile falling off one end coming back in at
// the other. The tiles keep playing all the while.
#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/puzzle/pass.h"

namespace zatpuzzl {

namespace {

// What Space shifts.
enum class Selection { None, Column, Row };

// A last column or row no cursor can have: the highlight is drawn again.
constexpr int kRedraw = 5;

class SliderRules : public GameRules {
  public:
    void TakeKey(GameKey key, Board& board) override;
    void Draw(Board& board) override;

  private:
    void SelectWithKey(GameKey key);

    int cursorCol_ = 0;
    int cursorRow_ = 0;
    // The first pass highlights the cursor column.
    int lastCol_ = kColumns - 1;
    int lastRow_ = 0;
    Selection selected_ = Selection::None;
};

void ShiftColumnDown(Board& board, int col);
void ShiftRowRight(Board& board, int row);

}  // namespace

void PlaySliderGame(Board& board) {
    SliderRules rules;
    PlayPasses(board, rules);
}

namespace {

void SliderRules::TakeKey(GameKey key, Board& board) {
    if (key == GameKey::Space) {
        if (selected_ == Selection::Column) ShiftColumnDown(board, cursorCol_);
        if (selected_ == Selection::Row) ShiftRowRight(board, cursorRow_);
    } else {
        SelectWithKey(key);
    }
}

// One highlight at a time: the grid is wiped before either is drawn. The tiles never cover
// the grid lines, so a shift leaves the highlight in place.
void SliderRules::Draw(Board&) {
    if (lastCol_ != cursorCol_) {
        BlackenGrid();
        graphics::DrawRect(graphics::kDrawXor, kCursorColour, cursorCol_ * kCellWidth, 0,
                           (cursorCol_ + 1) * kCellWidth, kGridBottom);
        lastCol_ = cursorCol_;
        selected_ = Selection::Column;
    }
    if (lastRow_ != cursorRow_) {
        BlackenGrid();
        graphics::DrawRect(graphics::kDrawXor, kCursorColour, 0, cursorRow_ * kCellHeight,
                           kGridRight, (cursorRow_ + 1) * kCellHeight);
        lastRow_ = cursorRow_;
        selected_ = Selection::Row;
    }
}

// Left and Right always end with the cursor column selected, Up and Down with the cursor
// row: at the edge the cursor stays and the highlight is drawn again.
void SliderRules::SelectWithKey(GameKey key) {
    switch (key) {
        case GameKey::Right:
            lastCol_ = cursorCol_ < kColumns - 1 ? cursorCol_++ : kRedraw;
            break;
        case GameKey::Left:
            lastCol_ = cursorCol_ > 0 ? cursorCol_-- : kRedraw;
            break;
        case GameKey::Up:
            lastRow_ = cursorRow_ > 0 ? cursorRow_-- : kRedraw;
            break;
        case GameKey::Down:
            lastRow_ = cursorRow_ < kRows - 1 ? cursorRow_++ : kRedraw;
            break;
        default:
            break;
    }
}

// Two exchanges from the bottom up: A, B, C becomes C, A, B.
void ShiftColumnDown(Board& board, int col) {
    for (int row = kRows - 2; row >= 0; --row) SwapCells(board, col, row, col, row + 1);
}

// Three exchanges from the right: A, B, C, D becomes D, A, B, C.
void ShiftRowRight(Board& board, int row) {
    for (int col = kColumns - 2; col >= 0; --col) SwapCells(board, col, row, col + 1, row);
}

}  // namespace

}  // namespace zatpuzzl
