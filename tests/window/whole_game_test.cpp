// The whole game in a real window, driven by keys as a player gives them: the title, the
// menu, Type 1, a loose animation registered under a typed title and cut into tiles, the
// board with one exchange, Esc, the menu again and the exit screen. What the window shows
// is read back from screenshots: text cell by cell against the adapter's font, the board
// pixel by pixel against the animation's colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "graphics/graphics.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "tests/support/test_support.h"
#include "tests/window/x11_session.h"

namespace {

namespace fs = std::filesystem;
using zatpuzzl::kCellHeight;
using zatpuzzl::kCells;
using zatpuzzl::kCellWidth;
using zatpuzzl::kColumns;
using zatpuzzl::kGridBottom;
using zatpuzzl::kGridRight;
using zatpuzzl::kTileHeight;
using zatpuzzl::kTileWidth;
using Clock = std::chrono::steady_clock;

// ---- The content: a title and one loose animation ---------------------------------------

constexpr int kFrames = 8;
const std::string kBase = "DEMO";
const std::string kContainer = "DEMO.ZAT";
const std::string kTitle = "TITLE";

// Colour-table entries of the animation (6-bit values). Entry 0, the grid colour, is not
// black, so that the grid is told apart from the black around the picture.
constexpr int kTileEntry = 16;    // + cell: the flat colour of each tile, the same in every frame
constexpr int kFrameEntry = 100;  // + frame: what lies outside the tiles, different each frame
constexpr std::array<std::uint8_t, 3> kGridColour = {8, 16, 24};
constexpr std::array<std::uint8_t, 3> kCursorColour = {63, 63, 0};
constexpr std::array<std::array<std::uint8_t, 3>, kCells> kTileColours = {{
    {63, 0, 0},
    {0, 63, 0},
    {0, 0, 63},
    {63, 0, 63},
    {0, 63, 63},
    {63, 32, 0},
    {32, 0, 63},
    {0, 32, 16},
    {48, 48, 48},
    {20, 40, 0},
    {63, 40, 40},
    {40, 20, 10},
}};

graphics::Palette768 AnimationPalette() {
    graphics::Palette768 p{};
    const auto set = [&p](int entry, std::array<std::uint8_t, 3> rgb) {
        for (int i = 0; i < 3; ++i) p[std::size_t(entry * 3 + i)] = rgb[std::size_t(i)];
    };
    set(0, kGridColour);
    set(255, kCursorColour);
    for (int c = 0; c < kCells; ++c) set(kTileEntry + c, kTileColours[std::size_t(c)]);
    for (int f = 1; f <= kFrames; ++f)
        set(kFrameEntry + f, {std::uint8_t(f * 7), std::uint8_t(63 - f * 7), 20});
    return p;
}

// How a 6-bit colour-table value shows on an 8-bit screen.
std::uint32_t Shown(std::array<std::uint8_t, 3> rgb) {
    const auto widen = [](std::uint8_t v) { return std::uint32_t((v << 2) | (v >> 4)); };
    return (widen(rgb[0]) << 16) | (widen(rgb[1]) << 8) | widen(rgb[2]);
}

int CellAtPixel(int x, int y) {
    if (x > kGridRight || y > kGridBottom || x % kCellWidth == 0 || y % kCellHeight == 0) return -1;
    return (y / kCellHeight) * kColumns + x / kCellWidth;
}

// The frames are drawn on the headless backend and packed as the game's own packer packs
// them; the frame files go again.
void MakeAnimation() {
    graphics::SetMode320x200();
    graphics::SetPalette(AnimationPalette(), 0, 255);
    auto pixels = platform::Pixels();
    for (int f = 1; f <= kFrames; ++f) {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const int cell = CellAtPixel(x, y);
                pixels[std::size_t(y * 320 + x)] =
                    std::uint8_t(cell < 0 ? kFrameEntry + f : kTileEntry + cell);
            }
        char name[32];
        std::snprintf(name, sizeof name, "%s%05d.PCX", kBase.c_str(), f);
        ASSERT_EQ(graphics::SavePcx(0, 0, 319, 199, name), 1);
    }
    zat2::PackFrames(kBase, 5);
    for (int f = 1; f <= kFrames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%05d.PCX", kBase.c_str(), f);
        platform::DeleteFile(name);
    }
}

// A white title picture: the fade-in is over when the window shows pure white.
void MakeTitle() {
    graphics::SetMode320x200();
    graphics::FillScreen(1);
    ASSERT_EQ(graphics::SavePcx(0, 0, 319, 199, "title.img"), 1);
    std::string pal = "JASC-PAL\r\n0100\r\n256\r\n";
    for (int i = 0; i < 256; ++i) pal += i == 1 ? "255 255 255\r\n" : "0 0 0\r\n";
    testsupport::WriteText(platform::WorkingDirectory() / "title.pal", pal);
}

// ---- Reading the window -----------------------------------------------------------------

// Where a screen of width x height pixels lies in the window: the largest 4:3 area,
// centred, each screen pixel sampled at its middle.
struct Area {
    const windowtest::Shot& shot;
    int width, height;
    double left = 0, top = 0, sx = 1, sy = 1;
    Area(const windowtest::Shot& s, int w, int h) : shot(s), width(w), height(h) {
        double aw = s.width, ah = s.height;
        if (s.width * 3 > s.height * 4)
            aw = s.height * 4 / 3;
        else
            ah = s.width * 3 / 4;
        left = (s.width - aw) / 2;
        top = (s.height - ah) / 2;
        sx = aw / w;
        sy = ah / h;
    }
    std::uint32_t at(int x, int y) const {
        return shot.at(int(std::floor(left + (x + 0.5) * sx)),
                       int(std::floor(top + (y + 0.5) * sy)));
    }
};

// One text cell of the 80 x 30 menu screen: the character whose glyph its ink draws, and
// the ink's colour. A blank cell reads as ' '; ink of two colours or of no glyph as '?'.
struct Cell {
    char ch = ' ';
    std::uint32_t ink = 0;
};

Cell ReadCell(const Area& screen, int row, int column) {
    std::array<std::uint8_t, 16> bits{};
    Cell cell;
    bool any = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint32_t p = screen.at((column - 1) * 8 + x, (row - 1) * 16 + y);
            if (p == 0) continue;
            if (any && p != cell.ink) return {'?', p};
            any = true;
            cell.ink = p;
            bits[std::size_t(y)] |= std::uint8_t(0x80 >> x);
        }
    if (!any) return {};
    for (int ch = 1; ch < 256; ++ch) {
        const auto glyph = platform::Glyph8x16(std::uint8_t(ch));
        if (std::equal(glyph.begin(), glyph.end(), bits.begin())) {
            cell.ch = char(ch);
            return cell;
        }
    }
    cell.ch = '?';
    return cell;
}

std::string ReadRow(const windowtest::Shot& shot, int row) {
    const Area screen(shot, 640, 480);
    std::string text;
    for (int c = 1; c <= 80; ++c) text += ReadCell(screen, row, c).ch;
    return text;
}

// The menu as it should stand, character by character and colour by colour; what differs.
std::string MenuProblems(const windowtest::Shot& shot) {
    struct Piece {
        int row, column, colour;
        std::string text;
    };
    const std::vector<Piece> menu = {
        {1, 1, 15, "Welcome to ZAT puzzle!"},
        {1, 24, 14, std::string(1, char(2))},
        {1, 26, 8, std::string(1, char(2))},
        {3, 1, 9, "Please choose the puzzle type you would like to play.."},
        {5, 1, 9, "1) Type 1: Mix-Match Version"},
        {6, 1, 9, "2) Type 2: Row\\Column-Slider Version"},
        {8, 1, 9, "Any value other than above will quit."},
    };
    std::array<std::array<Cell, 81>, 31> expected{};
    for (const Piece& p : menu)
        for (std::size_t i = 0; i < p.text.size(); ++i)
            if (p.text[i] != ' ')
                expected[std::size_t(p.row)][std::size_t(p.column) + i] = {
                    p.text[i], platform::TextColourRgb(p.colour)};
    const Area screen(shot, 640, 480);
    std::ostringstream out;
    int wrong = 0;
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= 80; ++c) {
            const Cell want = expected[std::size_t(r)][std::size_t(c)];
            const Cell seen = ReadCell(screen, r, c);
            if (seen.ch == want.ch && seen.ink == want.ink) continue;
            if (++wrong <= 5)
                out << "row " << r << " column " << c << " shows '" << seen.ch << "' in "
                    << std::hex << seen.ink << ", not '" << want.ch << "' in " << want.ink
                    << std::dec << "; ";
        }
    if (wrong > 5) out << wrong << " cells differ";
    return out.str();
}

// Colours painted over the grid lines in order, each a rectangle's outline.
struct Outline {
    int x1, y1, x2, y2;
    std::uint32_t rgb;
};

Outline CellOutline(int col, int row, std::uint32_t rgb) {
    return {col * kCellWidth, row * kCellHeight, (col + 1) * kCellWidth, (row + 1) * kCellHeight,
            rgb};
}

// The board as the window shows it: the tile in each cell (by its colour, -1 for none or a
// cell not filled by one flat tile), and what differs from the expected picture outside
// the tiles, where everything is the grid colour but the outlines given.
struct BoardView {
    std::array<int, kCells> tiles{};
    std::string problems;
};

BoardView ReadBoard(const windowtest::Shot& shot, const std::vector<Outline>& outlines) {
    const Area screen(shot, 320, 200);
    BoardView view;
    std::ostringstream out;
    for (int c = 0; c < kCells; ++c) {
        const int left = zatpuzzl::TileX(c % kColumns), top = zatpuzzl::TileY(c / kColumns);
        const std::uint32_t first = screen.at(left, top);
        int tile = -1;
        for (int k = 0; k < kCells; ++k)
            if (first == Shown(kTileColours[std::size_t(k)])) tile = k;
        for (int y = top; y < top + kTileHeight && tile >= 0; ++y)
            for (int x = left; x < left + kTileWidth && tile >= 0; ++x)
                if (screen.at(x, y) != first) tile = -1;
        view.tiles[std::size_t(c)] = tile;
        if (tile < 0) out << "cell " << c << " holds no flat tile; ";
    }
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (CellAtPixel(x, y) >= 0) continue;
            std::uint32_t want = Shown(kGridColour);
            for (const Outline& o : outlines) {
                const bool onSide = ((x == o.x1 || x == o.x2) && y >= o.y1 && y <= o.y2) ||
                                    ((y == o.y1 || y == o.y2) && x >= o.x1 && x <= o.x2);
                if (onSide) want = o.rgb;
            }
            const std::uint32_t seen = screen.at(x, y);
            if (seen != want && ++wrong <= 5)
                out << "(" << x << "," << y << ") shows " << std::hex << seen << ", not " << want
                    << std::dec << "; ";
        }
    if (wrong > 5) out << wrong << " pixels outside the tiles differ";
    view.problems = out.str();
    return view;
}

bool IsPermutation(std::array<int, kCells> tiles) {
    std::sort(tiles.begin(), tiles.end());
    for (int k = 0; k < kCells; ++k)
        if (tiles[std::size_t(k)] != k) return false;
    return true;
}

// ---- The run ----------------------------------------------------------------------------

class WholeGameTest : public testsupport::HeadlessTest {
  protected:
    windowtest::X11Session x;
    unsigned long window = 0;
    std::optional<int> endedEarly;
    fs::path err;

    // Screenshots until `done` says the window shows what is awaited (an empty answer), or
    // the time is up; the last screenshot, and in `why` the last answer.
    std::optional<windowtest::Shot> AwaitShot(
        double seconds, const std::function<std::string(const windowtest::Shot&)>& done,
        std::string& why) {
        std::optional<windowtest::Shot> shot;
        const auto start = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
            shot = x.Screenshot(window);
            if (shot) {
                why = done(*shot);
                if (why.empty()) return shot;
            }
            // Doubles as the pause between screenshots; a program that ended is an answer.
            if ((endedEarly = x.WaitForExit(0.15))) {
                why = "the program ended with code " + std::to_string(*endedEarly) + ": " +
                      testsupport::ReadText(err);
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // Awaits `text` on the menu screen from `column` of `row` on.
    std::optional<windowtest::Shot> AwaitText(double seconds, int row, int column,
                                              const std::string& text, std::string& why) {
        return AwaitShot(
            seconds,
            [&](const windowtest::Shot& s) {
                const std::string seen = ReadRow(s, row);
                if (seen.compare(std::size_t(column - 1), text.size(), text) == 0)
                    return std::string();
                return "row " + std::to_string(row) + " reads \"" + seen + "\"";
            },
            why);
    }
};

// A puzzle code on the command line: the loose animation it names is registered (its title
// asked), then its board comes with the tiles where the code puts them; Esc leads to the
// menu. A code naming an animation that is not there ends at once with exit code 1.
TEST_F(WholeGameTest, APuzzleCodeOpensItsBoardInARealWindow) {
    if (!x.available()) GTEST_SKIP() << x.whyNot();
    graphics::DetectAdapter();
    MakeTitle();
    MakeAnimation();
    ASSERT_TRUE(x.Start()) << "the virtual display did not start";
    testsupport::TempDir logs;
    err = logs / "stderr.txt";

    ASSERT_TRUE(x.Launch(ZATPUZZLE_BINARY, dir(), err, {"--puzzle", "1-ORBITS-1023456789AB"}));
    const auto missing = x.WaitForExit(60);
    ASSERT_TRUE(missing.has_value()) << "the program did not end";
    EXPECT_EQ(*missing, 1);
    EXPECT_NE(testsupport::ReadText(err).find(
                  "This puzzle needs the animation ORBITS, which is not here"),
              std::string::npos)
        << testsupport::ReadText(err);

    ASSERT_TRUE(x.Launch(ZATPUZZLE_BINARY, dir(), err, {"--puzzle", "1-demo-1B3456789A02"}));
    window = x.WaitForWindow("ZAT puzzle", 30);
    ASSERT_NE(window, 0u) << testsupport::ReadText(err);
    std::string why;
    ASSERT_TRUE(AwaitText(60, 22, 25, "what would you like to call it?", why)) << why;
    ASSERT_TRUE(x.Type(window, kTitle));
    ASSERT_TRUE(x.Key(window, "Return"));
    std::array<int, kCells> shown{};
    const Outline cursor = CellOutline(0, 0, Shown(kCursorColour));
    ASSERT_TRUE(AwaitShot(180,
                          [&](const windowtest::Shot& s) {
                              const BoardView view = ReadBoard(s, {cursor});
                              shown = view.tiles;
                              return view.problems;
                          },
                          why))
        << why;
    EXPECT_EQ(shown, (std::array<int, kCells>{1, 11, 3, 4, 5, 6, 7, 8, 9, 10, 0, 2}));
    EXPECT_NE(x.Title(window).find("par "), std::string::npos) << x.Title(window);
    ASSERT_TRUE(x.Key(window, "Escape"));
    ASSERT_TRUE(AwaitShot(30, MenuProblems, why)) << why;
    ASSERT_TRUE(x.Key(window, "3 Return"));
    ASSERT_TRUE(AwaitText(30, 1, 1, "Thank you for playing!", why)) << why;
    x.Key(window, "space");
    const auto code = x.WaitForExit(60);
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, 0) << testsupport::ReadText(err);
}

TEST_F(WholeGameTest, RegisterCutPlayAndLeaveInARealWindow) {
    if (!x.available()) GTEST_SKIP() << x.whyNot();
    graphics::DetectAdapter();
    MakeTitle();
    MakeAnimation();
    ASSERT_TRUE(platform::FileExists(kContainer));
    ASSERT_TRUE(x.Start()) << "the virtual display did not start";
    const fs::path work = dir();
    // The program's messages go beside the working directory, not into it.
    testsupport::TempDir logs;
    err = logs / "stderr.txt";
    ASSERT_TRUE(x.Launch(ZATPUZZLE_BINARY, work, err));
    window = x.WaitForWindow("ZAT puzzle", 30);
    ASSERT_NE(window, 0u) << testsupport::ReadText(err);
    std::string why;

    // Title: keys during the fade-in are discarded, so the key waits until it is all white.
    const auto titleUp = [](const windowtest::Shot& s) {
        const Area screen(s, 320, 200);
        return screen.at(0, 0) == 0xFFFFFF && screen.at(319, 199) == 0xFFFFFF
                   ? std::string()
                   : "the title is not fully faded in";
    };
    ASSERT_TRUE(AwaitShot(60, titleUp, why)) << why;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The title stays until a key arrives after its wait began; one that came too early
    // is simply sent again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(x.Key(window, "space"));
        const auto gone = [&](const windowtest::Shot& s) {
            return titleUp(s).empty() ? std::string("the title is still up") : std::string();
        };
        if (AwaitShot(10, gone, why)) break;
        ASSERT_FALSE(endedEarly) << why;
    }
    const auto menu = AwaitShot(30, MenuProblems, why);
    ASSERT_TRUE(menu) << why;
    EXPECT_EQ(menu->width * 3, menu->height * 4);

    // Type 1; the chooser lists the loose container.
    ASSERT_TRUE(x.Key(window, "1 Return"));
    ASSERT_TRUE(AwaitText(30, 3, 5, " 1) " + kContainer, why)) << why;
    ASSERT_TRUE(x.Key(window, "1 Return"));
    ASSERT_TRUE(AwaitText(30, 22, 25, "what would you like to call it?", why)) << why;
    ASSERT_TRUE(x.Type(window, kTitle));
    ASSERT_TRUE(x.Key(window, "Return"));

    // Tile cutting, then the board: after the first pass the cursor stands on cell (0, 0).
    const std::uint32_t cursor = Shown(kCursorColour);
    std::array<int, kCells> before{};
    // The board as awaited: these outlines over the grid, every cell a flat tile.
    const auto boardUp = [](std::vector<Outline> outlines, std::array<int, kCells>* tiles) {
        return [outlines, tiles](const windowtest::Shot& s) {
            const BoardView view = ReadBoard(s, outlines);
            *tiles = view.tiles;
            return view.problems;
        };
    };
    ASSERT_TRUE(AwaitShot(180, boardUp({CellOutline(0, 0, cursor)}, &before), why)) << why;
    EXPECT_TRUE(IsPermutation(before)) << "every tile in one cell";

    // Space marks cell (0, 0), Right and Space exchange it with (1, 0). The mark is taken
    // off before the exchange, and with it the side the cursor on (1, 0) shared with it.
    ASSERT_TRUE(x.Key(window, "space Right space"));
    std::array<int, kCells> after{};
    const Outline cursorRight = CellOutline(1, 0, cursor);
    const Outline markOff = CellOutline(0, 0, Shown(kGridColour));
    ASSERT_TRUE(AwaitShot(30, boardUp({cursorRight, markOff}, &after), why)) << why;
    std::array<int, kCells> swapped = before;
    std::swap(swapped[0], swapped[1]);
    EXPECT_EQ(after, swapped);
    // The window title counts the exchange (the clock may have passed a second).
    const std::string dash = " \u2014 ";
    EXPECT_EQ(
        x.Title(window).rfind(
            "ZAT puzzle" + dash + kTitle + dash + "Type 1" + dash + "1 move" + dash + "0:0", 0),
        0u)
        << x.Title(window);

    // Esc gives up; the menu comes back, and "3" leaves through the exit screen.
    ASSERT_TRUE(x.Key(window, "Escape"));
    ASSERT_TRUE(AwaitShot(30, MenuProblems, why)) << why;
    ASSERT_TRUE(x.Key(window, "3 Return"));
    auto thanks = AwaitText(30, 1, 1, "Thank you for playing!", why);
    ASSERT_TRUE(thanks) << why;
    EXPECT_EQ(ReadCell(Area(*thanks, 640, 480), 1, 1).ink, platform::TextColourRgb(2));
    // A key ends the exit screen's pause (unless the pause is over by the time it comes).
    x.Key(window, "space");
    const auto code = x.WaitForExit(60);
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, 0) << testsupport::ReadText(err);

    // What the run left behind: the set file, the list file, the directory with the
    // container and its 12 tiles, and no frame file.
    EXPECT_EQ(testsupport::ReadText(work / (kBase + ".set")), kTitle + "\r\n" + kBase + "\r\n");
    std::set<std::string> top, inside;
    const auto lower = [](std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (const auto& e : fs::directory_iterator(work)) top.insert(e.path().filename().string());
    EXPECT_EQ(top,
              (std::set<std::string>{"DEMO", "DEMO.set", "temp.txt", "title.img", "title.pal"}));
    EXPECT_NE(testsupport::ReadText(work / "temp.txt").find(kContainer), std::string::npos);
    for (const auto& e : fs::directory_iterator(work / kBase))
        inside.insert(lower(e.path().filename().string()));
    std::set<std::string> expected{"demo.zat"};
    for (int k = 0; k < kCells; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "t%02d.zat", k);
        expected.insert(name);
    }
    EXPECT_EQ(inside, expected);

    // Each tile container is sound and holds its cell's flat colour in every frame.
    graphics::SetMode320x200();
    for (int k = 0; k < kCells; ++k) {
        SCOPED_TRACE("tile " + std::to_string(k));
        char name[16];
        std::snprintf(name, sizeof name, "%s\\t%02d", kBase.c_str(), k);
        const auto path = platform::ResolveName(std::string(name) + ".zat");
        ASSERT_TRUE(path.has_value());
        const auto bytes = testsupport::ReadBytes(*path);
        ASSERT_GT(bytes.size(), 789u);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(text.substr(0, 6), "DLZATS");
        char trailer[16];
        std::snprintf(trailer, sizeof trailer, "<ENDZAT%08d", kFrames);
        EXPECT_EQ(text.substr(text.size() - 15), trailer);
        ASSERT_EQ(zat2::PlayerOpen(0, 0, 0, name), 1);
        EXPECT_EQ(zat2::PlayerFrameCount(0), kFrames);
        for (int f = 1; f <= kFrames; ++f) {
            const auto pixels = platform::Pixels();
            int off = 0;
            for (int y = 0; y < kTileHeight; ++y)
                for (int x0 = 0; x0 < kTileWidth; ++x0)
                    off += pixels[std::size_t(y * 320 + x0)] != kTileEntry + k;
            EXPECT_EQ(off, 0) << "frame " << f;
            zat2::PlayerNext(0);
        }
        zat2::PlayerClose(0);
    }
}

}  // namespace
