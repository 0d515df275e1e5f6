// What the two games and the completion sequence share: the 0.1 s pass, the tiles stepped
// and closed together, the keys a game tells apart, and the outlines drawn on the grid.
#pragma once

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
void AdvanceTiles();
// Closes the 12 tile slots.
void CloseTiles();
// Every tile stands in its home cell.
bool AllTilesHome();

// The keys a game acts on. Arrows are extended keys only: the plain characters with the
// same codes ("H", "K", "M", "P") are Other.
enum class GameKey { None, Up, Down, Left, Right, Space, Esc, Other };
// Takes at most one waiting key, without waiting.
GameKey ReadGameKey();

// The four grid lines around cell (col, row); neighbouring outlines share a line.
void DrawCellOutline(graphics::DrawMode mode, int colour, int col, int row);
// Returns every grid line to the grid colour, and nothing else.
void BlackenGrid();

}  // namespace zatpuzzl
