// The completion sequence: the full animation takes over from the solved tiles one frame
// further on, plays until a key and fades to black while it keeps playing.
#include <algorithm>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/puzzle/pass.h"
#include "graphics/graphics.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace zatpuzzl {

namespace {

// Tile 0's slot: it tells where the tiles stand, and plays the whole picture once they are
// closed.
constexpr int kFullSlot = 0;

// The share of black in 256ths, from none to nearly all in 11 steps.
constexpr int kFadeStep = 25;
constexpr int kLastFadeWeight = 250;

// The banner's text cells: the 8 x 14 font on an 8-pixel pitch, a line of blank cells
// above and below, the bottom one clear of the picture's last row.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 14;
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kBannerBottomGap = 6;

int FrameAfter(int frame, int frameCount);
void DrawBanner(const std::vector<std::string>& lines);

}  // namespace

void PlayFinale(const std::string& container, const std::vector<std::string>& banner) {
    // All tiles share one frame number, and every tile has as many frames as the whole.
    const int target = FrameAfter(zat2::PlayerFrame(kFullSlot), zat2::PlayerFrameCount(kFullSlot));
    CloseTiles();

    // The picture is opened and brought to its frame unseen, then shown in one piece.
    graphics::ScreenOff();
    graphics::FillScreen(kGridColour);
    zat2::PlayerOpen(kFullSlot, 0, 0, container);
    zat2::PlayerSeek(kFullSlot, target);
    graphics::ScreenOn();

    graphics::Palette768 saved{};
    graphics::GetPalette(saved, 0, 255);
    graphics::Palette768 black{};

    // Keys typed during the last passes of the game must not end the playback; the key
    // that does end it (or the click) is used up here and never reaches the menu.
    platform::DiscardKeys();
    const double bannerEnd = platform::Now() + kBannerSeconds;
    if (!banner.empty()) DrawBanner(banner);
    while (platform::PollKey().empty() && !platform::TakeClick()) {
        const double passStart = platform::Now();
        zat2::PlayerNext(kFullSlot);
        // Each frame covers the whole picture: the banner is drawn again over it while its
        // time lasts, and the frames alone show after.
        if (!banner.empty() && passStart < bannerEnd) DrawBanner(banner);
        FinishPass(passStart);
    }

    // Starting the animation over reloads its palette inside PlayerNext; the blend set
    // after it always works from the saved colours.
    for (int k = 0; k <= kLastFadeWeight; k += kFadeStep) {
        const double passStart = platform::Now();
        zat2::PlayerNext(kFullSlot);
        graphics::StepPalette(saved, black, 0, 255, k);
        FinishPass(passStart);
    }

    graphics::FillScreen(kGridColour);
    zat2::PlayerClose(kFullSlot);
}

namespace {

// Centred lines in the cursor's colour on the grid's, the two entries that stand out
// against the picture, in a band of blank cells a cell wider than the longest line.
void DrawBanner(const std::vector<std::string>& lines) {
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    const int columns = std::min<int>(int(longest) + 2, kScreenWidth / kCellWidth);
    const int rows = int(lines.size()) + 2;
    const int x = (kScreenWidth - columns * kCellWidth) / 2;
    int y = kScreenHeight - kBannerBottomGap - rows * kCellHeight;
    const std::string blank(std::size_t(columns), ' ');
    graphics::DrawText(graphics::kDrawSet, kCursorColour, kGridColour, blank, x, y);
    for (const std::string& line : lines) {
        y += kCellHeight;
        std::string cells = blank;
        const std::string shown = line.substr(0, std::size_t(columns));
        cells.replace((cells.size() - shown.size()) / 2, shown.size(), shown);
        graphics::DrawText(graphics::kDrawSet, kCursorColour, kGridColour, cells, x, y);
    }
    graphics::DrawText(graphics::kDrawSet, kCursorColour, kGridColour, blank, x, y + kCellHeight);
}

// The frame after `frame`, counted from 1, the last one followed by the first. A tile that
// could not be opened counts no frames; the animation then starts at its first.
int FrameAfter(int frame, int frameCount) {
    if (frameCount < 1) return 1;
    return frame % frameCount + 1;
}

}  // namespace

}  // namespace zatpuzzl
