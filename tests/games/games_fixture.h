// Ground for the games' tests: an animation whose every tile and frame can be read back
// from the screen, a watch on what the program shows at each key poll and each pass, the
// grid as it should look, and key scripts that solve a shuffled board.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/puzzle/board.h"
#include "graphics/graphics.h"
#include "platform/host/headless_backend.h"
#include "tests/support/test_support.h"

namespace gamestest {

using zatpuzzl::Board;

// Keys as the keyboard gives them; the empty text is a pass without a key.
extern const std::string kRight, kLeft, kUp, kDown;
inline const std::string kSpace = " ";
inline const std::string kEsc = "\x1b";
inline const std::string kNoKey = "";

// The animation's directory and container, as the chooser would leave them.
inline const std::string kAnimDir = "PIC";
inline const std::string kAnimFile = "PIC.ZAT";
// Its title, as a set file would give it.
inline const std::string kTitle = "Test Picture";
inline const zatpuzzl::Animation kAnimation{kAnimFile, kAnimDir, kTitle};
inline constexpr int kGridLineColour = 200;  // + frame: the grid lines of the full frames

// The colour of pixel (x, y) in frame f (1 to 16) of the full animation: inside the tile of
// cell c it is 1 + 12 (f - 1) + c, on the grid lines and beyond 200 + f.
std::uint8_t FullPixel(int frame, int x, int y);
// The colour table the animation was made in (6-bit values).
graphics::Palette768 AnimationPalette();

// The colour table after fade weight k (in 256ths) from `saved` to black.
std::array<std::uint8_t, 768> Faded(const graphics::Palette768& saved, int k);

// What one cell of the screen shows: the tile and its frame, or tile -1 when the cell
// holds no whole tile. The Type 1 mark's corners, whole, may stand over it.
struct TileView {
    int tile = -1;
    int frame = 0;
    bool marked = false;  // the Type 1 mark's corners stand over it, whole
};
TileView TileIn(const std::vector<std::uint8_t>& pixels, int cell);

// The frame of the full animation that fills the whole screen, or 0. The finale's banner
// (colours 0 and 255 in the lower half) may stand over it; `banner` tells whether it did.
int FullFrameShown(const std::vector<std::uint8_t>& pixels, int frames, bool* banner = nullptr);
inline constexpr int kBannerTop = 100;

// The grid as a test expects it: every grid line in colour 0, with outlines painted over
// it in order as if drawn in set mode.
class GridPicture {
  public:
    GridPicture& Outline(int x1, int y1, int x2, int y2, int colour);
    GridPicture& Cell(int col, int row, int colour);
    GridPicture& Column(int col, int colour);
    GridPicture& Row(int row, int colour);
    // The grid-line pixels of `pixels` that differ from this picture, described; empty
    // when all agree.
    std::string Differences(const std::vector<std::uint8_t>& pixels) const;

  private:
    std::vector<std::array<int, 5>> outlines_;
};

// Every pixel of the grid lines.
std::vector<std::pair<int, int>> GridLinePixels();

// Keys that solve `board` in the swap game: for each cell in turn, the cursor to it, Space,
// the cursor to where its tile is, Space. The last key is the Space that solves it.
std::vector<std::string> SwapGameSolution(Board board);
// Keys that solve `board` in the slider game by shifts alone; the last key is the Space
// that solves it.
std::vector<std::string> SliderGameSolution(Board board);

// The board after shifting column `col` down, or row `row` right, by one cell.
Board ColumnShifted(Board board, int col);
Board RowShifted(Board board, int row);

// What the program showed at one moment.
struct Moment {
    double time = 0;
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, 768> dac{};
    Board board{};
    bool blanked = false;
    int openFiles = 0;
    int fullFrame = 0;  // the full animation frame on screen, 0 while the tiles play
    bool banner = false;  // the finale's banner stands over it
    // The frame every cell shows when each shows the tile the board names, all at one
    // frame; else 0.
    int tileFrame = 0;
};

// A headless backend that is also told whenever the program works on a file, which is when
// the screen can be seen half way through drawing. On request its clock moves on by
// `fileWorkSeconds` at the first file operation after each key poll, as a real clock would
// while a pass decodes its frames.
class WatchingBackend : public platform::HeadlessBackend {
  public:
    std::function<void()> onFileWork;
    double fileWorkSeconds = 0;
    void KeepAlive() override {
        if (!workedSincePoll_) drift_ += fileWorkSeconds;
        workedSincePoll_ = true;
        if (onFileWork) onFileWork();
    }
    void PollInput() override {
        workedSincePoll_ = false;
        HeadlessBackend::PollInput();
    }
    double Now() override { return HeadlessBackend::Now() + drift_; }
    void WaitUntil(double deadline, bool retrace) override {
        HeadlessBackend::WaitUntil(deadline - drift_, retrace);
    }

  private:
    double drift_ = 0;
    bool workedSincePoll_ = false;
};

// The headless fixture with the adapter detected, the test animation of `frames` frames in
// the working directory, and a watch on every poll and every pass (waits other than the
// retrace), and on request on every file operation.
class GamesTest : public testsupport::HeadlessTest {
  protected:
    GamesTest();
    ~GamesTest() override;

    // The backend the program runs on while the test lasts.
    platform::HeadlessBackend& backend() { return watcher_; }
    WatchingBackend& watcher() { return watcher_; }

    void MakeAnimation(int frames);
    // Seeds the shuffle and sets up the board in the 320 x 200 mode.
    void SetUpShuffledBoard(std::uint64_t seed);
    // Puts every tile home through SwapCells, as a player would.
    void SolveBoardDirectly();
    // Pushes `key` at the n-th pass (counted from 1 from now) at which the full animation is
    // on screen.
    void PressDuringFinale(int n, const std::string& key = "q");

    int frames() const { return frames_; }
    // The board the game in play is handed.
    Board board{};
    // Every key poll and every pass wait, in order; pixels are kept only when keepPixels.
    std::vector<Moment> polls;
    std::vector<Moment> passes;
    bool keepPixels = true;
    // Every file operation, without pixels, once WatchFileWork was called.
    std::vector<Moment> fileWork;
    void WatchFileWork();
    // Called on every key poll after it was recorded.
    std::function<void()> onPoll;

  private:
    Moment Look(bool withPixels) const;
    WatchingBackend watcher_;
    int frames_ = 0;
    int finalePasses_ = 0;
    int pressAt_ = 0;
    std::string pressKey_;
};

}  // namespace gamestest
