// Ground for the puzzle's tests: a colour table with a known whitest entry, full-size
// animations and tile containers built through the graphics layer and the packer, and a
// backend that looks at the screen whenever the program touches a file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/host/headless_backend.h"
#include "tests/support/test_support.h"

namespace puzzletest {

using Bytes = std::vector<std::uint8_t>;

// 6-bit colours, all of them dark except entry kInk (the one nearest to white) and a later
// entry just as near, which must not win.
inline constexpr int kInk = 201;
graphics::Palette768 TestPalette();

// Pixel (x, y) of frame f of the test animation: no two pixels, tiles or frames alike.
std::uint8_t FramePixel(int f, int x, int y);

// Pixel (x, y) of frame f of tile container k, unlike every other tile and frame.
std::uint8_t TilePixel(int k, int f, int x, int y);
// Which tile's frame f is on the screen at (x, y); -1 for none.
int TileShownAt(int x, int y, int f = 1);

// Frame f of the test animation drawn at (0, 0) of the current mode.
void DrawFrame(int f);

// "t" + cell in two digits (+ frame in five digits + ".pcx").
std::string TileName(int cell);
std::string TileFrameName(int cell, int frame);

// Bytes of a file inside the working directory; empty when it is missing.
Bytes FileBytes(const std::string& relative);

// A backend that calls `onFileWork` every time a file is opened, read, written or deleted,
// which is when the program's screen can be seen half way through its work.
class WatchingBackend : public platform::HeadlessBackend {
  public:
    std::function<void()> onFileWork;
    void KeepAlive() override {
        if (onFileWork) onFileWork();
    }
};

class PuzzleTest : public testsupport::HeadlessTest {
  protected:
    PuzzleTest();
    ~PuzzleTest() override;

    // Packs frames 1 to n of the test animation (320 x 200, drawn in the 320 x 200 mode)
    // into `name`.ZAT in the working directory.
    void MakeAnimation(const std::string& name, int frames);
    // The animation cut by the test itself: for every frame, the 12 tile rectangles saved
    // from the 640 x 480 screen into `dir`, then each cell packed. Returns nothing; the
    // containers are `dir`\t00.ZAT ...
    void CutByHand(const std::string& dir, int frames);
    // Tile containers `dir`\t00 ... t11 of 78 x 65 frames; frame f of tile k shows
    // TilePixel(k, f, x, y).
    void MakeTileContainers(const std::string& dir, int frames);
    // The sorted names inside a directory of the working directory.
    std::vector<std::string> Listing(const std::string& relative = ".") const;

    WatchingBackend watcher;
};

}  // namespace puzzletest
