// The pass loop both games run, and the pieces every pass is made of.
#include "ZATPUZZL/puzzle/pass.h"

#include <cctype>
#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/puzzle/daily.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/puzzle/par.h"
#include "ZATPUZZL/puzzle/records.h"
#include "ZATPUZZL/puzzle/saved_game.h"
#include "ZATPUZZL/puzzle/score.h"
#include "ZATPUZZL/puzzle/views.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace zatpuzzl {

namespace {

// What shows in place of the board, if anything.
enum class View { Board, Goal, Help, Paused, Code };

// The widest line the text over the board holds.
constexpr std::size_t kTextWidth = 38;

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
// shows the same with. A solve helped by hints is shown but not kept as a best.
std::vector<std::string> ShowSolved(const std::string& key, const std::string& title, int type,
                                    int moves, int seconds, const BoardFacts& facts) {
    bool writable = true;
    Records records = ReadRecords(writable);
    // A board the shuffle left solved took no move: nothing to keep.
    bool kept = true;
    if (moves > 0 && facts.hints == 0) {
        NoteSolve(records, key, type, moves, seconds);
        kept = writable && WriteRecords(records);
    }
    const auto found = records.find({key, type});
    const Record* best = found == records.end() ? nullptr : &found->second;
    platform::SetWindowTitle(SolvedTitle(title, type, moves, seconds, best, kept, facts));
    return SolvedBanner(moves, seconds, best, kept);
}

// The lines F2 shows: the code, and the link where there is one, cut to the width.
std::vector<std::string> CodeLines(const std::string& code, const std::string& link) {
    std::vector<std::string> lines = {"Puzzle code", "", code, ""};
    if (!link.empty()) {
        lines.push_back("Link:");
        for (std::size_t at = 0; at < link.size(); at += kTextWidth)
            lines.push_back(link.substr(at, kTextWidth));
        lines.push_back("");
    }
    lines.push_back(link.empty() ? "The code is on the clipboard."
                                 : "The link is on the clipboard.");
    lines.push_back("");
    lines.push_back("F2 or any key: back to the game");
    return lines;
}

const std::vector<std::string> kPausedLines = {"Paused", "", "Any key goes on"};

// One move of a shortest solution. Type 2 keeps the solution it found and searches again
// only when the board has left it.
class Hints {
  public:
    explicit Hints(int type) : type_(type) {}
    // False when no hint could be found (the search ran out of budget).
    bool Give(Moves& moves) {
        const Board& board = moves.board();
        if (type_ == 1) {
            const auto exchange = SwapHint(board);
            if (!exchange) return false;
            moves.Make({*exchange});
            return true;
        }
        if (plan_.empty() || planFrom_ != board) {
            auto solution = SliderSolution(board);
            if (!solution || solution->empty()) return false;
            plan_ = std::move(*solution);
        }
        moves.Make(ShiftExchanges(plan_.front()));
        plan_.erase(plan_.begin());
        planFrom_ = moves.board();
        return true;
    }

  private:
    int type_;
    std::vector<Shift> plan_;
    Board planFrom_{};
};

std::string UpperBase(const std::string& base) {
    std::string upper;
    for (char c : base) upper += char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

}  // namespace

void PlayPasses(Board& board, GameRules& rules, const Animation& animation, const Deal& deal) {
    // Clicks made before the board came up were meant for another screen.
    platform::DiscardMouse();
    const std::string utf8Title = platform::Utf8FromCp437(animation.title);
    const int type = rules.Type();
    PuzzleCode dealt = deal.dealt;
    if (dealt.base.empty()) dealt = {type, UpperBase(animation.animDir), board};
    Moves moves(board);
    GameClock clock;
    BoardFacts facts;
    facts.code = FormatCode(dealt);
    facts.daily = deal.daily;
    // Found before the first pass (the first Type 2 board also builds the search's tables);
    // input that comes meanwhile is the player's on this board.
    facts.par = Par(type, dealt.board);
    if (deal.resumed) {
        moves.Restore(deal.resumed->done, deal.resumed->undone);
        clock.Resume(deal.resumed->seconds);
        facts.hints = deal.resumed->hints;
        facts.continued = true;
    }
    const std::string link = platform::ShowingPuzzle(facts.code);
    const std::string recordKey = deal.daily.empty() ? animation.animDir : DailyName(deal.daily);
    Hints hints(type);
    View view = View::Board;
    GoalView goal;
    HelpView help;
    std::string shownTitle;
    bool wasHidden = false;
    // Where the program may end unannounced, the board is kept at every move.
    const bool keepEveryMove = platform::MayEndUnannounced();
    int keptCount = moves.count();
    bool keptStarted = moves.started();

    // Kept so that the player can come back to it; only a game begun is worth keeping.
    const auto save = [&] {
        if (!moves.started() && !deal.resumed) return;
        WriteSavedGame(
            {dealt, moves.done(), moves.undone(), clock.seconds(), facts.hints, deal.daily});
    };
    const auto leave = [&] {
        platform::ShowingPuzzle("");
        platform::SetWindowTitle(kPlainTitle);
    };

    if (platform::StartBoardsPaused()) {
        help.Open(kPausedLines);
        view = View::Paused;
    }

    try {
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
                    if (view == View::Help || view == View::Paused || view == View::Code)
                        help.Close();
                    view = View::Board;
                }
            } else if (key == GameKey::Esc) {
                CloseTiles();
                DiscardSavedGame(dealt.base, type);
                leave();
                return;
            } else if (key == GameKey::Goal) {
                if (goal.Open(board, animation.Container())) view = View::Goal;
            } else if (key == GameKey::Help) {
                help.Open(rules.Help());
                view = View::Help;
            } else if (key == GameKey::Pause) {
                help.Open(kPausedLines);
                view = View::Paused;
            } else if (key == GameKey::Code) {
                platform::CopyToClipboard(link.empty() ? facts.code : link);
                help.Open(CodeLines(facts.code, link));
                view = View::Code;
            } else if (key == GameKey::Hint) {
                if (hints.Give(moves))
                    ++facts.hints;
                else
                    platform::Beep();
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

            clock.Pass(moves.started(), view == View::Paused);
            const std::string now =
                PlayingTitle(utf8Title, type, moves.count(), clock.seconds(), facts);
            if (now != shownTitle) platform::SetWindowTitle(shownTitle = now);

            // A page hidden may be a page about to go: what it holds is kept now.
            const bool hidden = platform::WindowMinimised();
            const bool moved = moves.count() != keptCount || moves.started() != keptStarted;
            if ((hidden && !wasHidden) || (keepEveryMove && moved && !AllTilesHome(board))) {
                save();
                keptCount = moves.count();
                keptStarted = moves.started();
            }
            wasHidden = hidden;

            if (AllTilesHome(board)) {
                DiscardSavedGame(dealt.base, type);
                const std::vector<std::string> banner =
                    ShowSolved(recordKey, utf8Title, type, moves.count(), clock.seconds(), facts);
                platform::ShowingPuzzle("");
                PlayFinale(animation.Container(), banner);
                platform::SetWindowTitle(kPlainTitle);
                return;
            }
        }
    } catch (const platform::ProgramEnd&) {
        // The window closed or the program was told to end: the board waits for the player.
        save();
        throw;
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
            case platform::kScanF2:
                return GameKey::Code;
            default:
                return GameKey::Other;
        }
    }
    if (key == " ") return GameKey::Space;
    if (key == "\x1b") return GameKey::Esc;
    if (key == "\x1a" || key == "\b") return GameKey::Undo;
    if (key == "\x19") return GameKey::Redo;
    if (key == "\t") return GameKey::Goal;
    // Lower case only: the capitals "H" and "P" share their codes with the Up and Down
    // arrows' scan codes and stay keys that do nothing.
    if (key == "h") return GameKey::Hint;
    if (key == "p") return GameKey::Pause;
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
