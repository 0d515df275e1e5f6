// What the two games and the completion sequence share: the pass loop with its 0.1 s pass,
// the tiles stepped and closed together, the keys a game tells apart, and the outlines drawn
// on the grid.
#pragma once

#include <string>
#include <vector>

#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/puzzle/moves.h"
#include "graphics/graphics.h"
#include "platform/mouse.h"

namespace zatpuzzl {

// Every pass lasts at least this long, counted from its start, so decoding the frames is
// part of the pass rather than added to it.
inline constexpr double kPassSeconds = 0.1;

// The grid lines stay in this colour; the cursor, mark and highlight are drawn in the other.
inline constexpr int kGridColour = 0;
inline constexpr int kCursorColour = 255;

// Waits until the pass that began at `passStart` (platform::Now) has lasted kPassSeconds.
void FinishPass(double passStart);

// Steps every tile on by one frame, row by row, each in the cell it stands in.
void AdvanceTiles(const Board& board);
// Closes the 12 tile slots.
void CloseTiles();
// Every tile stands in its home cell.
bool AllTilesHome(const Board& board);

// The keys a game acts on. Arrows are extended keys only: the plain characters with the
// same codes ("K", "M", "H", "P") are Other, and "h" and "p" are Hint and Pause. Undo is
// Ctrl+Z or Backspace, Redo Ctrl+Y; F1 is Help, F2 Code.
enum class GameKey {
    None,
    Up,
    Down,
    Left,
    Right,
    Space,
    ShiftSpace,
    Esc,
    Undo,
    Redo,
    Goal,
    Help,
    Hint,
    Pause,
    Code,
    Other
};
// Takes at most one waiting key, without waiting.
GameKey ReadGameKey();

// The cell whose tile covers the point (x, y) of the screen; false on the grid lines and
// beyond the grid.
bool CellAtPoint(int x, int y, int& col, int& row);

// What makes a game of the pass loop: what a key or the mouse does, and what the pass then
// draws. Every move goes through `moves`, which holds the board.
class GameRules {
  public:
    virtual ~GameRules() = default;
    // The puzzle type, 1 or 2, as the menu numbers it.
    virtual int Type() const = 0;
    // The keys and mouse actions of the game, one short line each.
    virtual const std::vector<std::string>& Help() const = 0;
    // The key of this pass: an arrow, Space, Shift+Space, Other or None.
    virtual void TakeKey(GameKey key, Moves& moves) = 0;
    // A mouse event; true when it did something, which ends the input of the pass.
    virtual bool TakeMouse(const platform::MouseEvent& event, Moves& moves) = 0;
    // Shows on the grid lines what the input changed, and makes any move it completed.
    virtual void Draw(Moves& moves) = 0;
    // Draws over the tiles' frames just drawn, before the pass is shown; nothing by default.
    virtual void DrawOverTiles() {}
};

// The pass loop of both games: step the tiles, wait out the pass, take at most one key
// (Esc closes the tiles and gives up) or else the mouse, apply the rules, and once every
// tile is home note the records and run the completion sequence. Undo and redo, the goal
// picture, the help and the window title are the same in both; the title shown is the
// animation's (code page 437). Returns when the game has ended either way.
void PlayPasses(Board& board, GameRules& rules, const Animation& animation, const Deal& deal = {});

// The four grid lines around cell (col, row); neighbouring outlines share a line.
void DrawCellOutline(graphics::DrawMode mode, int colour, int col, int row);
// The look of a marked tile beside its outline, so that it is not taken for the cursor:
// a bracket of kMarkCorner pixels each way in every corner, inside the tile, in the
// cursor's colour, drawn over every frame of the tile while it is marked.
inline constexpr int kMarkCorner = 6;
void DrawMarkCorners(int col, int row);
// Returns every grid line to the grid colour, and nothing else.
void BlackenGrid();

}  // namespace zatpuzzl
