// What the two games and the completion sequence share: the pass loop with its 0.1 s pass,
// the tiles stepped and closed together, the keys a game tells apart, and the outlines drawn
// on the grid.
#pragma once

#include "ZATPUZZL/puzzle/board.h"
#include "graphics/graphics.h"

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
// same codes ("H", "K", "M", "P") are Other.
enum class GameKey { None, Up, Down, Left, Right, Space, Esc, Other };
// Takes at most one waiting key, without waiting.
GameKey ReadGameKey();

// What makes a game of the pass loop: what a key does, and what the pass then draws.
class GameRules {
  public:
    virtual ~GameRules() = default;
    // The key of this pass, never Esc; None when no key was waiting.
    virtual void TakeKey(GameKey key, Board& board) = 0;
    // Shows on the grid lines what the key changed, and makes any move it completed.
    virtual void Draw(Board& board) = 0;
};

// The pass loop of both games: step the tiles, wait out the pass, take at most one key (Esc
// closes the tiles and gives up), apply the rules, and once every tile is home run the
// completion sequence. Returns when the game has ended either way.
void PlayPasses(Board& board, GameRules& rules);

// The four grid lines around cell (col, row); neighbouring outlines share a line.
void DrawCellOutline(graphics::DrawMode mode, int colour, int col, int row);
// Returns every grid line to the grid colour, and nothing else.
void BlackenGrid();

}  // namespace zatpuzzl
