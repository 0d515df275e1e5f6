// The tile grid: 4 columns by 3 rows of cells 79 by 66 pixels apart, one-pixel grid lines
// between them, a 78 by 65 tile inside each cell.
#pragma once

namespace zatpuzzl {

inline constexpr int kColumns = 4;
inline constexpr int kRows = 3;
inline constexpr int kCells = kColumns * kRows;
inline constexpr int kCellWidth = 79;   // pitch across
inline constexpr int kCellHeight = 66;  // pitch down
inline constexpr int kTileWidth = kCellWidth - 1;
inline constexpr int kTileHeight = kCellHeight - 1;
// The right and bottom grid lines.
inline constexpr int kGridRight = kColumns * kCellWidth;  // 316
inline constexpr int kGridBottom = kRows * kCellHeight;   // 198

// Cell k = row * 4 + col, row-major from the top left.
constexpr int CellNumber(int col, int row) {
    return row * kColumns + col;
}
// Where the tile of a cell has its top-left corner.
constexpr int TileX(int col) {
    return col * kCellWidth + 1;
}
constexpr int TileY(int row) {
    return row * kCellHeight + 1;
}

}  // namespace zatpuzzl
