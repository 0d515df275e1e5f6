// Type 2, Row/Column slider: the arrows select a column or a row, and Space shifts it by
// one cell, a column down and a row right, the tile falling off one end coming back in at
// the other; Shift+Space shifts the other way. With the mouse a tile is dragged along its
// column or row, one cell a shift, and a click selects its column (left) or row (right).
// The tiles keep playing all the while.
#include <cstdlib>
#include <string>
#include <vector>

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

const std::vector<std::string> kHelp = {
    "Type 2: Row\\Column-Slider",
    "",
    "Left, Right   select a column",
    "Up, Down      select a row",
    "Space         column down, row right",
    "Shift+Space   column up, row left",
    "Drag a tile   shift its column or row",
    "Click         left: column, right: row",
    "Ctrl+Z, Backspace undo; Ctrl+Y redo",
    "Tab           the whole picture",
    "Esc           give up",
    "h hint, p pause, F2 the code",
    "F1 or any key: back to the game",
};

// A press on a tile that may become a drag: where it started, and how far the shifts it
// made have carried it.
struct Drag {
    bool active = false;
    platform::MouseButton button = platform::MouseButton::Left;
    int col = 0, row = 0;
    int anchorX = 0, anchorY = 0;
    Selection along = Selection::None;  // set by the first cell dragged
};

class SliderRules : public GameRules {
  public:
    int Type() const override { return 2; }
    const std::vector<std::string>& Help() const override { return kHelp; }
    void TakeKey(GameKey key, Moves& moves) override;
    bool TakeMouse(const platform::MouseEvent& event, Moves& moves) override;
    void Draw(Moves& moves) override;

  private:
    void SelectWithKey(GameKey key);
    bool DragTo(int x, int y, Moves& moves);
    void SelectColumn(int col);
    void SelectRow(int row);

    int cursorCol_ = 0;
    int cursorRow_ = 0;
    // The first pass highlights the cursor column.
    int lastCol_ = kColumns - 1;
    int lastRow_ = 0;
    Selection selected_ = Selection::None;
    Drag drag_;
};

void ShiftColumn(Moves& moves, int col, bool down);
void ShiftRow(Moves& moves, int row, bool right);

}  // namespace

void PlaySliderGame(Board& board, const Animation& animation) {
    SliderRules rules;
    PlayPasses(board, rules, animation);
}

void PlaySliderGame(Board& board, const Animation& animation, const Deal& deal) {
    SliderRules rules;
    PlayPasses(board, rules, animation, deal);
}

void PlayGame(int type, Board& board, const Animation& animation, const Deal& deal) {
    if (type == 1)
        PlaySwapGame(board, animation, deal);
    else
        PlaySliderGame(board, animation, deal);
}

namespace {

void SliderRules::TakeKey(GameKey key, Moves& moves) {
    if (key == GameKey::Space || key == GameKey::ShiftSpace) {
        const bool forward = key == GameKey::Space;
        if (selected_ == Selection::Column) ShiftColumn(moves, cursorCol_, forward);
        if (selected_ == Selection::Row) ShiftRow(moves, cursorRow_, forward);
    } else {
        SelectWithKey(key);
    }
}

bool SliderRules::TakeMouse(const platform::MouseEvent& event, Moves& moves) {
    using Kind = platform::MouseEvent::Kind;
    switch (event.kind) {
        case Kind::Press:
            if (drag_.active) return false;
            if (!CellAtPoint(event.x, event.y, drag_.col, drag_.row)) return false;
            drag_ = {true, event.button, drag_.col, drag_.row, event.x, event.y, Selection::None};
            return false;
        case Kind::Move:
            return drag_.active && DragTo(event.x, event.y, moves);
        case Kind::Release: {
            if (!drag_.active || event.button != drag_.button) return false;
            const bool shifted = DragTo(event.x, event.y, moves);
            const bool click = drag_.along == Selection::None && !shifted;
            drag_.active = false;
            if (!click) return shifted;
            if (event.button == platform::MouseButton::Left)
                SelectColumn(drag_.col);
            else
                SelectRow(drag_.row);
            return true;
        }
    }
    return false;
}

// One highlight at a time: the grid is wiped before either is drawn. The tiles never cover
// the grid lines, so a shift leaves the highlight in place.
void SliderRules::Draw(Moves&) {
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

// The drag's first whole cell across or down decides whether it moves the row or the
// column; from then on each whole cell it goes on that way is one shift, back as well as
// forth. True when it shifted.
bool SliderRules::DragTo(int x, int y, Moves& moves) {
    if (drag_.along == Selection::None) {
        if (std::abs(x - drag_.anchorX) >= kCellWidth) {
            drag_.along = Selection::Row;
            SelectRow(drag_.row);
        } else if (std::abs(y - drag_.anchorY) >= kCellHeight) {
            drag_.along = Selection::Column;
            SelectColumn(drag_.col);
        }
    }
    bool shifted = false;
    if (drag_.along == Selection::Row) {
        for (; x - drag_.anchorX >= kCellWidth; drag_.anchorX += kCellWidth, shifted = true)
            ShiftRow(moves, drag_.row, true);
        for (; drag_.anchorX - x >= kCellWidth; drag_.anchorX -= kCellWidth, shifted = true)
            ShiftRow(moves, drag_.row, false);
    }
    if (drag_.along == Selection::Column) {
        for (; y - drag_.anchorY >= kCellHeight; drag_.anchorY += kCellHeight, shifted = true)
            ShiftColumn(moves, drag_.col, true);
        for (; drag_.anchorY - y >= kCellHeight; drag_.anchorY -= kCellHeight, shifted = true)
            ShiftColumn(moves, drag_.col, false);
    }
    return shifted;
}

// As Left or Right would, ending on this column: its highlight is drawn (again).
void SliderRules::SelectColumn(int col) {
    cursorCol_ = col;
    lastCol_ = kRedraw;
}

void SliderRules::SelectRow(int row) {
    cursorRow_ = row;
    lastRow_ = kRedraw;
}

// Down: two exchanges from the bottom up, A, B, C becomes C, A, B. Up: the same from the
// top down, A, B, C becomes B, C, A.
void ShiftColumn(Moves& moves, int col, bool down) {
    std::vector<Exchange> exchanges;
    if (down)
        for (int row = kRows - 2; row >= 0; --row) exchanges.push_back({col, row, col, row + 1});
    else
        for (int row = 0; row < kRows - 1; ++row) exchanges.push_back({col, row, col, row + 1});
    moves.Make(exchanges);
}

// Right: three exchanges from the right, A, B, C, D becomes D, A, B, C. Left: from the
// left, A, B, C, D becomes B, C, D, A.
void ShiftRow(Moves& moves, int row, bool right) {
    std::vector<Exchange> exchanges;
    if (right)
        for (int col = kColumns - 2; col >= 0; --col) exchanges.push_back({col, row, col + 1, row});
    else
        for (int col = 0; col < kColumns - 1; ++col) exchanges.push_back({col, row, col + 1, row});
    moves.Make(exchanges);
}

}  // namespace

}  // namespace zatpuzzl
