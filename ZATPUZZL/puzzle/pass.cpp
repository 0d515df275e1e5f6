// The pass loop both games run, and the pieces every pass is made of.
#include "ZATPUZZL/puzzle/pass.h"

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/puzzle/records.h"
#include "ZATPUZZL/puzzle/score.h"
#include "ZATPUZZL/puzzle/views.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace zatpuzzl {

namespace {

// What shows in place of the board, if anything.
enum class View { Board, Goal, Help };

// A press of either button, or any key, closes a view.
bool ClickOrKey(GameKey key) {
    if (key != GameKey::None) return true;
    platform::MouseEvent event;
    while (platform::PollMouse(event))
        if (event.kind == platform::MouseEvent::Kind::Press) return true;
    return false;
}

void TakeMouse(GameRules& rules, Moves& moves) {
    platform::MouseEvent event;
    while (platform::PollMouse(event))
        if (rules.TakeMouse(event, moves)) return;
}

// The records with this solve counted in, in the window title; the banner the finale
// shows the same with.
std::vector<std::string> ShowSolved(const std::string& animDir, const std::string& title, int type,
                                    int moves, int seconds) {
    bool writable = true;
    Records records = ReadRecords(writable);
    // A board the shuffle left solved took no move: nothing to keep.
    bool kept = true;
    if (moves > 0) {
        NoteSolve(records, animDir, type, moves, seconds);
        kept = writable && WriteRecords(records);
    }
    const auto found = records.find({animDir, type});
    const Record* best = found == records.end() ? nullptr : &found->second;
    platform::SetWindowTitle(SolvedTitle(title, type, moves, seconds, best, kept));
    return SolvedBanner(moves, seconds, best, kept);
}

}  // namespace

void PlayPasses(Board& board, GameRules& rules, const Animation& animation) {
    const std::string utf8Title = platform::Utf8FromCp437(animation.title);
    Moves moves(board);
    GameClock clock;
    View view = View::Board;
    GoalView goal;
    HelpView help;
    std::string shownTitle;
    // Clicks made before the board came up were meant for another screen.
    platform::DiscardMouse();

    for (;;) {
        const double passStart = platform::Now();
        if (view == View::Board) {
            AdvanceTiles(board);
            rules.DrawOverTiles();
        }
        if (view == View::Goal) goal.Pass();
        FinishPass(passStart);

        const GameKey key = ReadGameKey();
        if (view != View::Board) {
            if (ClickOrKey(key)) {
                if (view == View::Goal) goal.Close(board);
                if (view == View::Help) help.Close();
                view = View::Board;
            }
        } else if (key == GameKey::Esc) {
            CloseTiles();
            platform::SetWindowTitle(kPlainTitle);
            return;
        } else if (key == GameKey::Goal) {
            if (goal.Open(board, animation.Container())) view = View::Goal;
        } else if (key == GameKey::Help) {
            help.Open(rules.Help());
            view = View::Help;
        } else if (key == GameKey::Undo) {
            moves.Undo();
        } else if (key == GameKey::Redo) {
            moves.Redo();
        } else if (key != GameKey::None) {
            rules.TakeKey(key, moves);
        } else {
            TakeMouse(rules, moves);
        }
        if (view == View::Board) rules.Draw(moves);

        clock.Pass(moves.started());
        const std::string now =
            PlayingTitle(utf8Title, rules.Type(), moves.count(), clock.seconds());
        if (now != shownTitle) platform::SetWindowTitle(shownTitle = now);

        if (AllTilesHome(board)) {
            const std::vector<std::string> banner = ShowSolved(
                animation.animDir, utf8Title, rules.Type(), moves.count(), clock.seconds());
            PlayFinale(animation.Container(), banner);
            platform::SetWindowTitle(kPlainTitle);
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
            case platform::kScanSpace:
                return GameKey::ShiftSpace;
            case platform::kScanF1:
                return GameKey::Help;
            default:
                return GameKey::Other;
        }
    }
    if (key == " ") return GameKey::Space;
    if (key == "\x1b") return GameKey::Esc;
    if (key == "\x1a" || key == "\b") return GameKey::Undo;
    if (key == "\x19") return GameKey::Redo;
    if (key == "\t") return GameKey::Goal;
    return GameKey::Other;
}

bool CellAtPoint(int x, int y, int& col, int& row) {
    if (x < 0 || y < 0 || x >= kGridRight || y >= kGridBottom) return false;
    if (x % kCellWidth == 0 || y % kCellHeight == 0) return false;
    col = x / kCellWidth;
    row = y / kCellHeight;
    return true;
}

void DrawCellOutline(graphics::DrawMode mode, int colour, int col, int row) {
    graphics::DrawRect(mode, colour, col * kCellWidth, row * kCellHeight, (col + 1) * kCellWidth,
                       (row + 1) * kCellHeight);
}

void DrawMarkCorners(int col, int row) {
    const int left = TileX(col), top = TileY(row);
    const int right = left + kTileWidth - 1, bottom = top + kTileHeight - 1;
    constexpr int k = kMarkCorner - 1;
    auto line = [](int x1, int y1, int x2, int y2) {
        graphics::DrawRect(graphics::kDrawSet, kCursorColour, x1, y1, x2, y2);
    };
    line(left, top, left + k, top);
    line(left, top, left, top + k);
    line(right - k, top, right, top);
    line(right, top, right, top + k);
    line(left, bottom, left + k, bottom);
    line(left, bottom - k, left, bottom);
    line(right - k, bottom, right, bottom);
    line(right, bottom - k, right, bottom);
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
