// The completion sequence: the full animation takes over from the solved tiles one frame
// further on, plays until a key and fades to black while it keeps playing.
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

int FrameAfter(int frame, int frameCount);

}  // namespace

void PlayFinale(const std::string& container) {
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
    while (platform::PollKey().empty() && !platform::TakeClick()) {
        const double passStart = platform::Now();
        zat2::PlayerNext(kFullSlot);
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

// The frame after `frame`, counted from 1, the last one followed by the first. A tile that
// could not be opened counts no frames; the animation then starts at its first.
int FrameAfter(int frame, int frameCount) {
    if (frameCount < 1) return 1;
    return frame % frameCount + 1;
}

}  // namespace

}  // namespace zatpuzzl
