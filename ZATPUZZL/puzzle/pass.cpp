// The pass loop both games run, and the pieces every pass is made of.
#include "ZATPUZZL/puzzle/pass.h"

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace zatpuzzl {

void PlayPasses(Board& board, GameRules& rules) {
    for (;;) {
        const double passStart = platform::Now();
        AdvanceTiles(board);
        FinishPass(passStart);

        const GameKey key = ReadGameKey();
        if (key == GameKey::Esc) {
            CloseTiles();
            return;
        }
        rules.TakeKey(key, board);
        rules.Draw(board);

        if (AllTilesHome(board)) {
            PlayFinale();
            return;
        }
    }
}

void FinishPass(double passStart) {
    platform::WaitUntil(passStart + kPassSeconds);
}

void AdvanceTiles(const Board& board) {
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col)
            zat2::PlayerNext(board[std::size_t(CellNumber(col, row))]);
}

void CloseTiles() {
    for (int slot = 0; slot < kCells; ++slot) zat2::PlayerClose(slot);
}

bool AllTilesHome(const Board& board) {
    int home = 0;
    for (int cell = 0; cell < kCells; ++cell)
        if (board[std::size_t(cell)] == cell) ++home;
    return home == kCells;
}

GameKey ReadGameKey() {
    const std::string key = platform::PollKey();
    if (key.empty()) return GameKey::None;
    if (key.size() == 2 && key[0] == '\0') {
        switch (key[1]) {
            case platform::kScanUp:
                return GameKey::Up;
            case platform::kScanDown:
                return GameKey::Down;
            case platform::kScanLeft:
                return GameKey::Left;
            case platform::kScanRight:
                return GameKey::Right;
            default:
                return GameKey::Other;
        }
    }
    if (key == " ") return GameKey::Space;
    if (key == "\x1b") return GameKey::Esc;
    return GameKey::Other;
}

void DrawCellOutline(graphics::DrawMode mode, int colour, int col, int row) {
    graphics::DrawRect(mode, colour, col * kCellWidth, row * kCellHeight, (col + 1) * kCellWidth,
                       (row + 1) * kCellHeight);
}

void BlackenGrid() {
    // Seven outlines whose sides together are exactly the grid lines: the whole grid, the
    // three nested from the top-left corner and the three from the bottom-right one.
    struct Corners {
        int x1, y1, x2, y2;
    };
    constexpr Corners kOutlines[] = {
        {0, 0, kGridRight, kGridBottom},
        {0, 0, 3 * kCellWidth, 2 * kCellHeight},
        {0, 0, 2 * kCellWidth, kCellHeight},
        {0, 0, kCellWidth, kCellHeight},
        {3 * kCellWidth, 2 * kCellHeight, kGridRight, kGridBottom},
        {2 * kCellWidth, kCellHeight, kGridRight, kGridBottom},
        {kCellWidth, kCellHeight, kGridRight, kGridBottom},
    };
    for (const Corners& c : kOutlines)
        graphics::DrawRect(graphics::kDrawSet, kGridColour, c.x1, c.y1, c.x2, c.y2);
}

}  // namespace zatpuzzl
