/*
 * Lays two temporary views over the board and takes them away again. Each view copies the whole
 * screen when it opens and relies on that copy when it closes, so every Close needs its own Open
 * first. The goal picture runs in a player slot of its own: it starts from the tiles' frame and
 * hands its last frame back to them. The help only prints text, so closing it is a plain restore.
 */
#include "ZATPUZZL/puzzle/views.h"

#include <algorithm>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/palette/palette.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "graphics/graphics.h"
#include "platform/display.h"

namespace zatpuzzl {

namespace {

// The help's text cells: 8 pixels across, 14 down.
constexpr int kGlyphWidth = 8;
constexpr int kLineHeight = 14;
constexpr int kWhite = 63;

std::vector<std::uint8_t> Screen() {
    const auto pixels = platform::Pixels();
    return {pixels.begin(), pixels.end()};
}

void PutBack(const std::vector<std::uint8_t>& saved) {
    const auto pixels = platform::Pixels();
    // A copy of another size, such as the empty one before any Open, is ignored, so the write
    // stays within the screen.
    if (saved.size() == pixels.size()) std::copy(saved.begin(), saved.end(), pixels.begin());
}

bool InsideATile(int x, int y) {
    if (x >= kGridRight || y >= kGridBottom) return false;
    return x % kCellWidth != 0 && y % kCellHeight != 0;
}

}  // namespace

bool GoalView::Open(const Board& board, const std::string& container) {
    // The tile in the first cell speaks for all of them.
    const int frame = zat2::PlayerFrame(board[0]);
    covered_ = Screen();
    // Opened and brought to the tiles' frame unseen, then shown in one piece.
    graphics::ScreenOff();
    const bool opened = zat2::PlayerOpen(kGoalSlot, 0, 0, container) == 1;
    if (opened)
        zat2::PlayerSeek(kGoalSlot, frame);
    else
        PutBack(covered_);
    graphics::ScreenOn();
    return opened;
}

void GoalView::Pass() {
    zat2::PlayerNext(kGoalSlot);
}

void GoalView::Close(const Board& board) {
    // Read before the slot is closed, since the tiles are sought to it afterwards.
    const int frame = zat2::PlayerFrame(kGoalSlot);
    zat2::PlayerClose(kGoalSlot);
    graphics::ScreenOff();
    for (int cell = 0; cell < kCells; ++cell) zat2::PlayerSeek(board[std::size_t(cell)], frame);
    // The grid lines, with the cursor, mark or highlight on them, and the strips beyond the
    // grid are what the tiles never cover.
    const auto pixels = platform::Pixels();
    // Pixel i lies at x = i % width, y = i / width: at width 640, pixel 1290 is x 10, y 2.
    const int width = platform::PixelWidth();
    if (covered_.size() == pixels.size() && width > 0)
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (!InsideATile(int(i % std::size_t(width)), int(i / std::size_t(width))))
                pixels[i] = covered_[i];
    graphics::ScreenOn();
}

void HelpView::Open(const std::vector<std::string>& lines) {
    covered_ = Screen();
    const int ink = NearestColour(kWhite, kWhite, kWhite);
    const int background = NearestColour(0, 0, 0);
    std::size_t width = 0;
    for (const std::string& line : lines) width = std::max(width, line.size());
    // A blank cell all round the text.
    const int columns = int(width) + 2;
    const int rows = int(lines.size()) + 2;
    // Centred, but never left of the screen: 32 columns take 256 pixels, so a 640-pixel screen
    // gives 192.
    const int left = std::max(0, (platform::PixelWidth() - columns * kGlyphWidth) / 2);
    const int top = std::max(0, (platform::PixelHeight() - rows * kLineHeight) / 2);
    for (int row = 0; row < rows; ++row) {
        const bool text = row > 0 && row <= int(lines.size());
        std::string cells(std::size_t(columns), ' ');
        // Overwrites as many blanks as the line has characters, so every row keeps the full width.
        if (text) cells.replace(1, lines[std::size_t(row - 1)].size(), lines[std::size_t(row - 1)]);
        graphics::DrawText(graphics::kDrawSet, ink, background, cells, left,
                           top + row * kLineHeight);
    }
}

void HelpView::Close() {
    PutBack(covered_);
}

}  // namespace zatpuzzl
