// make-desktop-art DATA OUT: plays the start of a Type 1 game with the shipped demo
// animations on the headless backend, and from the board part way through it draws the
// game's icons (OUT/icons/NxN/zatpuzzle.png, N = 16 to 256) and its screenshot
// (OUT/screenshot.png, 640 x 480, the window's 4:3 picture).

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ZATPUZZL/main.h"
#include "ZATPUZZL/puzzle/board.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "platform/host/headless_backend.h"
#include "platform/installation.h"
#include "platform/keyboard.h"
#include "platform/host/render.h"
#include "platform/testing/png.h"
#include "tools/options/tool_options.h"

namespace fs = std::filesystem;

namespace {

// Drives the real game through a poll hook and turns one captured picture into several image
// files. The hook is a small state machine: it recognises the screen by its video mode and text,
// hands over the keys or clicks for it, and moves on to wait for the next. Once the scripted
// exchanges are done it keeps a screenshot and asks the game to end, which lets control return to
// main. The game plays in a scratch copy of the data folder, and the icons and the screenshot are
// then both scaled from the picture held in memory.
constexpr std::array<int, 6> kIconSizes = {16, 32, 48, 64, 128, 256};
constexpr int kTilesHome = 5;  // of the 12: the rest stay as the shuffle left them
constexpr int kShotWidth = 640, kShotHeight = 480;

// Screen columns count from 1 but the string from 0, so text[4] is column 5. The result is 80
// characters long whatever the row holds, which keeps the fixed substr offsets used on it in
// range.
std::string Row(int row) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += char(platform::CellAt(row, c).ch);
    return text;
}

// The picture as shown at 4:3, averaged down into a square of `size`: the board across the
// whole width, transparent above and below.
std::vector<std::uint32_t> Icon(const platform::Picture& picture, int size) {
    std::vector<std::uint32_t> icon(std::size_t(size) * std::size_t(size), 0);
    // The 4:3 picture fills the width, so size 16 gives a height of 12 and a top of 2: rows 0-1
    // and 14-15 keep the zero, fully transparent pixels.
    const int height = size * 3 / 4;
    const int top = (size - height) / 2;
    for (int y = 0; y < height; ++y) {
        const int y0 = y * picture.height / height;
        // Each target row averages the source rows y0 up to but not including y1. The max keeps at
        // least one row in that range when the source has fewer rows than the target, and with the
        // same guard on x it keeps n above zero for the division below.
        const int y1 = std::max(y0 + 1, (y + 1) * picture.height / height);
        for (int x = 0; x < size; ++x) {
            const int x0 = x * picture.width / size;
            // With a source 320 wide and size 256, x = 3 covers columns 3 and 4 (960/256 = 3,
            // 1280/256 = 5), while x = 0 covers column 0 alone.
            const int x1 = std::max(x0 + 1, (x + 1) * picture.width / size);
            unsigned long r = 0, g = 0, b = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint32_t p =
                        picture.argb[std::size_t(sy) * std::size_t(picture.width) + std::size_t(sx)];
                    r += (p >> 16) & 255;
                    g += (p >> 8) & 255;
                    b += p & 255;
                    ++n;
                }
            icon[std::size_t(top + y) * std::size_t(size) + std::size_t(x)] =
                0xFF000000u | std::uint32_t(r / n) << 16 | std::uint32_t(g / n) << 8 |
                std::uint32_t(b / n);
        }
    }
    return icon;
}

// Clicks that bring the first tiles home, one exchange (two clicks) for each.
void ScriptExchanges(platform::HeadlessBackend& headless, zatpuzzl::Board board) {
    // Cells are numbered row by row from 0; the click lands in the middle of the tile.
    auto click = [&](int cell) {
        const int col = cell % zatpuzzl::kColumns, row = cell / zatpuzzl::kColumns;
        headless.ScriptClick(zatpuzzl::TileX(col) + zatpuzzl::kTileWidth / 2,
                             zatpuzzl::TileY(row) + zatpuzzl::kTileHeight / 2);
    };
    for (int tile = 0; tile < kTilesHome; ++tile) {
        // The index is the cell and the value is the tile that lies there. Cells below `tile` are
        // already settled, so the search finds it at `tile` or later and no exchange disturbs an
        // earlier one.
        const auto at = std::find(board.begin(), board.end(), tile) - board.begin();
        if (at == tile) continue;
        click(int(at));
        click(tile);
        // The by-value copy follows the exchanges, as the clicks are only played later. From 3, 0,
        // ... tile 0 is found in cell 1; cells 1 and 0 are clicked and the copy becomes 0, 3, ...,
        // where the next search must look.
        std::swap(board[std::size_t(at)], board[std::size_t(tile)]);
    }
}

// Runs the game up to a board with the first tiles home; the picture then, or nullopt.
std::optional<platform::Picture> BoardPartWayThrough() {
    platform::HeadlessBackend headless;
    headless.SetTimeLimit(600);
    enum class Stage { Title, Menu, Chooser, Game, Shown } stage = Stage::Title;
    int polls = 0, settle = 0;
    std::optional<platform::Picture> shot;
    // The hook runs inside RunGame and captures these locals by reference, so all progress between
    // polls lives in them.
    headless.SetPollHook([&](platform::HeadlessBackend& h) {
        const bool text = platform::CurrentVideoMode() == platform::VideoMode::Menu640x480x16;
        switch (stage) {
            case Stage::Title:
                // Every other poll, so that the title's discarding of keys has ended.
                if (text && Row(3).rfind("Please choose", 0) == 0) {
                    // The stage advances before the keys are pushed, so later polls wait for the
                    // next screen and do not send the same keys again.
                    stage = Stage::Menu;
                    platform::PushKey("1");
                    platform::PushKey("\r");
                } else if (!text && ++polls % 2 == 0) {
                    platform::PushKey("x");
                }
                break;
            case Stage::Menu:
                // Columns 5 to 8 hold the first entry's number once the chooser is drawn; until
                // then the menu may still be on screen.
                if (text && Row(3).substr(4, 4) == " 1) ") {
                    stage = Stage::Chooser;
                    platform::PushKey("1");
                    platform::PushKey("\r");
                }
                break;
            case Stage::Chooser:
                // Leaving text mode is the sign that the board has come up and its shuffle can be
                // read.
                if (!text) {
                    stage = Stage::Game;
                    ScriptExchanges(h, zatpuzzl::BoardOnScreen());
                }
                break;
            case Stage::Game:
                // A few passes after the last exchange, so the tiles have played on.
                if (h.ScriptDone() && ++settle == 40) {
                    shot = h.Screenshot();
                    stage = Stage::Shown;
                    platform::RequestEnd();
                }
                break;
            case Stage::Shown:
                break;
        }
    });
    zatpuzzl::RunGame();
    return shot;
}

constexpr std::string_view kUsage =
    "usage: make-desktop-art DATA OUT\n"
    "Plays the start of a game with the animations of the game's data folder DATA and\n"
    "writes the icons (OUT/icons/NxN/zatpuzzle.png) and the screenshot (OUT/screenshot.png)\n"
    "drawn from its board.\n";

}  // namespace

int main(int argc, char** argv) {
    const tooloptions::CommandLine line =
        tooloptions::ReadCommandLine(argc, argv, "make-desktop-art", kUsage, 2);
    if (line.exitCode) return *line.exitCode;
    // Both paths are made absolute before the working directory changes, so relative operands are
    // resolved against the folder the tool was started in.
    const fs::path data = fs::absolute(line.operands[0]);
    const fs::path out = fs::absolute(line.operands[1]);
    const fs::path work = out / "play";
    std::error_code ec;
    // A copy left by an earlier run has to go first, since the copy below is accepted only if it
    // made the folder anew.
    fs::remove_all(work, ec);
    bool made = false;
    if (const std::error_code copy = platform::CopyNewDirectory(data, work, made); copy || !made) {
        std::fprintf(stderr, "make-desktop-art: cannot copy %s: %s\n", data.c_str(),
                     copy.message().c_str());
        return 1;
    }
    platform::SetWorkingDirectory(work);
    std::optional<platform::Picture> board;
    try {
        board = BoardPartWayThrough();
    } catch (const platform::FatalError& error) {
        std::fprintf(stderr, "make-desktop-art: %s\n", error.message.c_str());
        return 1;
    } catch (const platform::HeadlessTimeout&) {
        std::fprintf(stderr, "make-desktop-art: the game never reached its board\n");
        return 1;
    }
    fs::remove_all(work, ec);
    // The game may also return normally without having reached the picture, which leaves the
    // optional empty.
    if (!board || board->width == 0) {
        std::fprintf(stderr, "make-desktop-art: the game never reached its board\n");
        return 1;
    }
    for (const int size : kIconSizes) {
        const fs::path folder = out / "icons" / (std::to_string(size) + "x" + std::to_string(size));
        // A folder that already exists is no error here; a real failure stays in ec and is
        // reported together with a failed write.
        fs::create_directories(folder, ec);
        const platform::Picture icon{size, size, Icon(*board, size)};
        if (ec || !platform::WritePng(icon, (folder / "zatpuzzle.png").string(), true)) {
            std::fprintf(stderr, "make-desktop-art: cannot write %s\n", folder.c_str());
            return 1;
        }
    }
    platform::Picture shot{kShotWidth, kShotHeight,
                           std::vector<std::uint32_t>(std::size_t(kShotWidth) * kShotHeight)};
    platform::ScalePicture(*board, shot.argb.data(), kShotWidth, kShotHeight, kShotWidth);
    if (!platform::WritePng(shot, (out / "screenshot.png").string())) {
        std::fprintf(stderr, "make-desktop-art: cannot write the screenshot\n");
        return 1;
    }
    std::printf("make-desktop-art: icons and screenshot in %s\n", out.c_str());
    return 0;
}
