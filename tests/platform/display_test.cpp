// The emulated adapter: DAC port sequences, mode sets, the retrace clock.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/host/render.h"
#include "platform/keyboard.h"
#include "tests/support/test_support.h"

namespace {

using platform::InPort;
using platform::OutPort;

class DisplayTest : public testsupport::HeadlessTest {};

struct PortOp {
    bool write;
    std::uint16_t port;
    std::uint8_t value;  // written, or expected when read
};

struct DacCase {
    const char* what;
    std::vector<PortOp> ops;
};

TEST_F(DisplayTest, DacPortSequences) {
    const std::vector<DacCase> cases = {
        {"write then read back one entry",
         {{true, 0x3C8, 5},
          {true, 0x3C9, 10},
          {true, 0x3C9, 20},
          {true, 0x3C9, 30},
          {true, 0x3C7, 5},
          {false, 0x3C9, 10},
          {false, 0x3C9, 20},
          {false, 0x3C9, 30}}},
        {"only the low six bits are kept",
         {{true, 0x3C8, 7},
          {true, 0x3C9, 0xFF},
          {true, 0x3C9, 64},
          {true, 0x3C9, 0x4A},
          {true, 0x3C7, 7},
          {false, 0x3C9, 63},
          {false, 0x3C9, 0},
          {false, 0x3C9, 10}}},
        {"the write index moves on after three components",
         {{true, 0x3C8, 1},
          {true, 0x3C9, 1},
          {true, 0x3C9, 2},
          {true, 0x3C9, 3},
          {true, 0x3C9, 4},
          {true, 0x3C9, 5},
          {true, 0x3C9, 6},
          {true, 0x3C7, 2},
          {false, 0x3C9, 4},
          {false, 0x3C9, 5},
          {false, 0x3C9, 6},
          {false, 0x3C8, 3}}},
        {"the read index moves on after three components",
         {{true, 0x3C8, 200},
          {true, 0x3C9, 9},
          {true, 0x3C9, 8},
          {true, 0x3C9, 7},
          {true, 0x3C9, 6},
          {true, 0x3C9, 5},
          {true, 0x3C9, 4},
          {true, 0x3C7, 200},
          {false, 0x3C9, 9},
          {false, 0x3C9, 8},
          {false, 0x3C9, 7},
          {false, 0x3C9, 6},
          {false, 0x3C9, 5},
          {false, 0x3C9, 4}}},
        {"index 255 wraps to 0",
         {{true, 0x3C8, 255},
          {true, 0x3C9, 1},
          {true, 0x3C9, 1},
          {true, 0x3C9, 1},
          {true, 0x3C9, 2},
          {true, 0x3C9, 3},
          {true, 0x3C9, 4},
          {true, 0x3C7, 0},
          {false, 0x3C9, 2},
          {false, 0x3C9, 3},
          {false, 0x3C9, 4}}},
        {"a new write index drops a half-written entry",
         {{true, 0x3C7, 9},
          {false, 0x3C9, 21},
          {true, 0x3C8, 9},
          {true, 0x3C9, 50},
          {true, 0x3C8, 9},
          {true, 0x3C9, 1},
          {true, 0x3C9, 2},
          {true, 0x3C9, 3},
          {true, 0x3C7, 9},
          {false, 0x3C9, 1},
          {false, 0x3C9, 2},
          {false, 0x3C9, 3}}},
        {"other ports do nothing",
         {{true, 0x3C7, 15},
          {true, 0x3DA, 1},
          {false, 0x3C9, 63},
          {false, 0x3C9, 63},
          {false, 0x3C9, 63},
          {false, 0x3C0, 0xFF}}},
    };
    for (const DacCase& c : cases) {
        SCOPED_TRACE(c.what);
        platform::SetVideoMode(platform::VideoMode::Graphics320x200);
        for (size_t i = 0; i < c.ops.size(); ++i) {
            const PortOp& op = c.ops[i];
            if (op.write) {
                OutPort(op.port, op.value);
            } else {
                EXPECT_EQ(InPort(op.port), op.value) << "read number " << i;
            }
        }
    }
}

TEST_F(DisplayTest, EveryModeSetClearsAndRestoresTheDefaultPalette) {
    platform::SetVideoMode(platform::VideoMode::Graphics640x480);
    OutPort(0x3C8, 0);
    for (int i = 0; i < 3; ++i) OutPort(0x3C9, 33);
    platform::Pixels()[1234] = 77;
    platform::SetVideoMode(platform::VideoMode::Graphics320x200);
    EXPECT_EQ(platform::DacTable(), platform::DefaultPalette());
    EXPECT_EQ(platform::Pixels().size(), 320u * 200u);
    for (auto p : platform::Pixels()) ASSERT_EQ(p, 0);
}

TEST_F(DisplayTest, DefaultPaletteHasTheStandardLandmarks) {
    const auto& p = platform::DefaultPalette();
    auto entry = [&p](int i) { return std::array<int, 3>{p[i * 3], p[i * 3 + 1], p[i * 3 + 2]}; };
    EXPECT_EQ(entry(0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(entry(1), (std::array<int, 3>{0, 0, 42}));
    EXPECT_EQ(entry(6), (std::array<int, 3>{42, 21, 0}));  // brown, not dark yellow
    EXPECT_EQ(entry(15), (std::array<int, 3>{63, 63, 63}));
    EXPECT_EQ(entry(16), (std::array<int, 3>{0, 0, 0}));  // the grey ramp
    EXPECT_EQ(entry(31), (std::array<int, 3>{63, 63, 63}));
    EXPECT_EQ(entry(32), (std::array<int, 3>{0, 0, 63}));   // the first hue: blue
    EXPECT_EQ(entry(40), (std::array<int, 3>{63, 0, 0}));   // red
    EXPECT_EQ(entry(104), (std::array<int, 3>{0, 0, 28}));  // the darker wheel
    EXPECT_EQ(entry(247), (std::array<int, 3>{11, 12, 16}));
    EXPECT_EQ(entry(248), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(DisplayTest, RetracesComeSeventyTimesASecondOnTheVirtualClock) {
    platform::WaitVerticalRetrace();  // line up with a retrace
    const double start = platform::Now();
    const auto realStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 104; ++i) platform::WaitVerticalRetrace();
    EXPECT_NEAR(platform::Now() - start, 104.0 / 70.0, 1e-9);
    EXPECT_NEAR(platform::Now() - start, 1.486, 0.0005);
    // The virtual clock takes no real time to move.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count(),
              0.5);
}

// At the program's start nothing has been shown: retrace waits cost nothing until the first
// light is on the display, and from then on every one is waited for, even when the screen
// goes black again.
TEST_F(DisplayTest, RetracesAreWaitedForFromTheFirstLightOn) {
    auto setEntry = [](int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        OutPort(platform::kDacWriteIndex, std::uint8_t(index));
        for (const std::uint8_t v : {r, g, b}) OutPort(platform::kDacData, v);
    };
    const struct {
        const char* what;
        std::function<void()> setUp;
        bool waits;
    } cases[] = {
        {"a black 256-colour screen", [] { platform::SetVideoMode(platform::VideoMode::Graphics320x200); }, false},
        {"pixels drawn in an entry that is black",
         [&] {
             platform::SetVideoMode(platform::VideoMode::Graphics320x200);
             setEntry(7, 0, 0, 0);
             platform::Pixels()[100] = 7;
         },
         false},
        {"a lit entry that no pixel uses",
         [&] {
             platform::SetVideoMode(platform::VideoMode::Graphics320x200);
             setEntry(9, 0, 0, 1);
         },
         false},
        {"one pixel in an entry of the faintest blue",
         [&] {
             platform::SetVideoMode(platform::VideoMode::Graphics320x200);
             setEntry(9, 0, 0, 1);
             platform::Pixels()[63999] = 9;
         },
         true},
        {"a lit picture, blanked", [&] {
             platform::SetVideoMode(platform::VideoMode::Graphics320x200);
             platform::Pixels()[0] = 15;
             platform::SetBlanked(true);
         },
         false},
        {"an empty text screen", [] { platform::SetVideoMode(platform::VideoMode::Menu640x480x16); }, false},
        {"a letter in black on black",
         [] {
             platform::SetVideoMode(platform::VideoMode::Menu640x480x16);
             platform::CellAt(1, 1) = {'A', 0x00};
         },
         false},
        {"a letter on the text screen",
         [] {
             platform::SetVideoMode(platform::VideoMode::Menu640x480x16);
             platform::CellAt(30, 80) = {'A', 0x07};
         },
         true},
        {"a blank cell on a blue ground",
         [] {
             platform::SetVideoMode(platform::VideoMode::Text80x25);
             platform::CellAt(1, 1) = {' ', 0x10};
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::SetBlanked(false);
        c.setUp();
        platform::SetFirstLightShown(false);
        const double start = platform::Now();
        for (int i = 0; i < 10; ++i) platform::WaitVerticalRetrace();
        if (c.waits) {
            EXPECT_GT(platform::Now() - start, 9.0 / 70.0);
        } else {
            EXPECT_EQ(platform::Now(), start);
        }
    }
    // Once lit, a screen gone black again is still waited for.
    platform::SetBlanked(false);
    platform::SetVideoMode(platform::VideoMode::Graphics320x200);
    platform::SetFirstLightShown(false);
    platform::Pixels()[0] = 15;
    platform::WaitVerticalRetrace();
    platform::Pixels()[0] = 0;
    const double start = platform::Now();
    for (int i = 0; i < 10; ++i) platform::WaitVerticalRetrace();
    EXPECT_NEAR(platform::Now() - start, 10.0 / 70.0, 1e-9);
}

TEST_F(DisplayTest, TextMemoryFollowsTheMode) {
    platform::SetVideoMode(platform::VideoMode::Menu640x480x16);
    EXPECT_EQ(platform::TextRows(), 30);
    EXPECT_EQ(platform::PixelWidth(), 0);
    EXPECT_TRUE(platform::Pixels().empty());
    platform::SetVideoMode(platform::VideoMode::Text80x25);
    EXPECT_EQ(platform::TextRows(), 25);
    EXPECT_EQ(platform::TextColumns(), 80);
}

TEST_F(DisplayTest, FontsHoldCodePage437Glyphs) {
    // Blank cells, and the full block lit in every row.
    for (auto row : platform::Glyph8x16(' ')) EXPECT_EQ(row, 0);
    for (auto row : platform::Glyph8x16(219)) EXPECT_EQ(row, 0xFF);
    for (auto row : platform::Glyph8x14(219)) EXPECT_EQ(row, 0xFF);
    // The double vertical line of the box characters: the same lit columns in every row.
    const auto line = platform::Glyph8x16(186);
    EXPECT_NE(line[0], 0);
    for (auto row : line) EXPECT_EQ(row, line[0]);
    // A letter has ink.
    int ink = 0;
    for (auto row : platform::Glyph8x14('A')) ink += __builtin_popcount(row);
    EXPECT_GT(ink, 10);
}

TEST_F(DisplayTest, BlankingShowsBlackUntilTheScreenComesBack) {
    platform::SetVideoMode(platform::VideoMode::Graphics320x200);
    std::fill(platform::Pixels().begin(), platform::Pixels().end(), std::uint8_t{15});
    platform::SetBlanked(true);
    auto off = backend().Screenshot();
    EXPECT_EQ(off.argb[100], 0xFF000000u);
    platform::SetBlanked(false);
    auto on = backend().Screenshot();
    EXPECT_EQ(on.argb[100], 0xFFFFFFFFu);
}

}  // namespace

// The window's scaling: every output pixel is the picture pixel under it (x * w / width,
// y * h / height), whether rows and columns repeat a whole number of times, unevenly, or
// shrink; rows past the output's width in a wider pitch stay as they were.
// A report stays in the window title at least four seconds: the game's titles asked for
// meanwhile wait, and the newest goes up at the first key poll after.
TEST_F(DisplayTest, AReportStaysInTheWindowTitleForFourSeconds) {
    struct Step {
        double at;  // virtual seconds from the start
        std::vector<std::string> reports;
        std::string title;  // asked for by the game, if any
        std::string shown;
    };
    const std::vector<Step> steps = {
        {0.0, {}, "Playing 0:00", "Playing 0:00"},
        {0.5, {"Added CLIP.zat"}, "", "Added CLIP.zat"},
        {1.0, {}, "Playing 0:01", "Added CLIP.zat"},
        {2.0, {}, "Playing 0:02", "Added CLIP.zat"},
        {4.4, {}, "", "Added CLIP.zat"},
        {4.6, {}, "", "Playing 0:02"},
        {5.0, {"Added A.zat", "B.zat is already there"}, "Playing 0:05", "Added A.zat"},
        {9.1, {}, "", "B.zat is already there"},
        {13.2, {}, "", "Playing 0:05"},
        {13.3, {}, "Playing 0:13", "Playing 0:13"},
        // With no title asked for, the report stays up.
        {14.0, {"Added C.zat"}, "", "Added C.zat"},
        {30.0, {}, "", "Added C.zat"},
    };
    const double start = backend().Now();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        backend().WaitUntil(start + s.at, false);
        for (const std::string& r : s.reports) platform::ShowWindowReport(r);
        if (!s.title.empty()) platform::SetWindowTitle(s.title);
        platform::PollKey();
        EXPECT_EQ(backend().title(), s.shown);
    }
}

TEST(ScalePicture, EveryPixelIsThePicturePixelUnderIt) {
    const struct {
        int w, h, width, height, pitch;
    } cases[] = {
        {320, 200, 960, 720, 960},  // the game's board in the default window
        {3, 2, 7, 5, 9},            // uneven repeats, a pitch wider than a row
        {640, 480, 400, 300, 400},  // smaller than the picture
        {1, 1, 4, 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        platform::Picture picture{c.w, c.h, {}};
        for (int i = 0; i < c.w * c.h; ++i) picture.argb.push_back(0xFF000000u | std::uint32_t(i));
        std::vector<std::uint32_t> out(std::size_t(c.pitch * c.height), 0xDEADBEEFu);
        platform::ScalePicture(picture, out.data(), c.width, c.height, c.pitch);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.pitch; ++x) {
                const std::uint32_t want =
                    x < c.width
                        ? picture.argb[std::size_t((y * c.h / c.height) * c.w + x * c.w / c.width)]
                        : 0xDEADBEEFu;
                ASSERT_EQ(out[std::size_t(y * c.pitch + x)], want) << "at " << x << "," << y;
            }
        }
    }
}

// The full-screen status line, as the window composes it: the picture scaled into the area,
// then the line over its bottom edge.
namespace statusline {

constexpr std::uint32_t kInk = 0xFFF0F0F0u;

// A board-like picture: every pixel a different mid colour, none as light as the text.
platform::Picture Board() {
    platform::Picture picture{320, 200, {}};
    for (int i = 0; i < 320 * 200; ++i)
        picture.argb.push_back(0xFF000000u | std::uint32_t(0x404040 + (i * 2654435761u) % 0x808080));
    return picture;
}

std::vector<std::uint32_t> Compose(const platform::Picture& picture, int width, int height,
                                   int pitch, bool fullScreen, const std::string& title) {
    std::vector<std::uint32_t> out(std::size_t(pitch) * std::size_t(height), 0xDEADBEEFu);
    platform::ScalePicture(picture, out.data(), width, height, pitch);
    platform::DrawStatusLine(out.data(), width, height, pitch,
                             platform::StatusLineText(fullScreen, title, "ZAT puzzle"));
    return out;
}

// Reads the strip's text back by matching every character cell against the whole font.
std::string ReadBack(const std::vector<std::uint32_t>& out, int pitch,
                     const platform::StatusLayout& layout) {
    std::string text;
    const int s = layout.scale;
    for (int i = 0; i < layout.characters; ++i) {
        char found = '?';
        // Printable characters first: a blank cell reads as a space, not as byte 0.
        for (int n = 0; n < 256; ++n) {
            const int ch = (n + 32) % 256;
            const auto glyph = platform::Glyph8x16(std::uint8_t(ch));
            bool same = true;
            for (int y = 0; y < 16 * s && same; ++y)
                for (int x = 0; x < 8 * s && same; ++x) {
                    const bool ink = glyph[std::size_t(y / s)] & (0x80 >> (x / s));
                    const std::uint32_t p =
                        out[std::size_t((layout.y + y) * pitch + layout.x + i * 8 * s + x)];
                    same = ink == (p == kInk);
                }
            if (same) {
                found = char(ch);
                break;
            }
        }
        text += found;
    }
    return text;
}

}  // namespace statusline

TEST(StatusLine, WhatTheTitleBarWouldShow) {
    const struct {
        bool fullScreen;
        std::string title, shown;
    } cases[] = {
        {false, "ZAT puzzle \u2014 Astro \u2014 Type 1 \u2014 12 moves, 0:07", ""},
        {true, "ZAT puzzle", ""},  // the name alone says nothing the picture lacks
        {true, "ZAT puzzle \u2014 Astro \u2014 Type 1 \u2014 12 moves, 0:07",
         "ZAT puzzle - Astro - Type 1 - 12 moves, 0:07"},
        {true, "Added Caf\u00e9", "Added Caf\x82"},
        {true, "Solved in 3 moves \u2026", "Solved in 3 moves ..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::StatusLineText(c.fullScreen, c.title, "ZAT puzzle"), c.shown)
            << c.title << (c.fullScreen ? " (full screen)" : " (windowed)");
}

TEST(StatusLine, FullScreenShowsTheTitleOverTheBottomEdgeAndAWindowNothing) {
    const std::string title = "ZAT puzzle \u2014 Astro 640 \u2014 Type 2 \u2014 41 moves, 1:05";
    const std::string text = "ZAT puzzle - Astro 640 - Type 2 - 41 moves, 1:05";
    const auto board = statusline::Board();
    const struct {
        int width, height, pitch, leastScale;
    } cases[] = {
        {1024, 768, 1024, 2},  // the test display's screen
        {1440, 1080, 1448, 3},  // a 1080p screen's 4:3 area, a pitch wider than a row
        {400, 300, 400, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto plain = statusline::Compose(board, c.width, c.height, c.pitch, false, title);
        std::vector<std::uint32_t> scaled(plain.size(), 0xDEADBEEFu);
        platform::ScalePicture(board, scaled.data(), c.width, c.height, c.pitch);
        EXPECT_TRUE(plain == scaled) << "a window with a title bar shows the picture alone";

        const auto full = statusline::Compose(board, c.width, c.height, c.pitch, true, title);
        const auto layout = platform::LayOutStatusLine(c.width, c.height, text.size());
        ASSERT_GE(layout.scale, c.leastScale);
        ASSERT_EQ(layout.characters, int(text.size()));
        EXPECT_EQ(statusline::ReadBack(full, c.pitch, layout), text);
        // A strip along the bottom edge, a small part of the picture: the rest untouched,
        // the picture under the strip darkened wherever the text is not.
        EXPECT_LE(c.height - layout.top, c.height / 12);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.pitch; ++x) {
                const std::size_t i = std::size_t(y * c.pitch + x);
                if (y < layout.top || x >= c.width) {
                    ASSERT_EQ(full[i], scaled[i]) << "at " << x << "," << y;
                } else if (full[i] != statusline::kInk) {
                    ASSERT_EQ(full[i] & 0xC0C0C0u, 0u) << "not dark at " << x << "," << y;
                }
            }
    }
}

TEST(StatusLine, ALineTooLongIsCutShortInsideTheArea) {
    const std::string title = "Added " + std::string(300, 'x');
    const auto board = statusline::Board();
    const int width = 320, height = 240, pitch = 330;
    const auto full = statusline::Compose(board, width, height, pitch, true, title);
    const auto layout = platform::LayOutStatusLine(width, height, title.size());
    ASSERT_EQ(layout.scale, 1);
    ASSERT_LT(layout.characters, int(title.size()));
    const std::string shown = statusline::ReadBack(full, pitch, layout);
    EXPECT_EQ(shown.substr(0, 6), "Added ");
    EXPECT_EQ(shown.substr(shown.size() - 3), "...") << "a cut line says it is cut";
    for (int y = 0; y < height; ++y)
        for (int x = width; x < pitch; ++x)
            ASSERT_EQ(full[std::size_t(y * pitch + x)], 0xDEADBEEFu) << "past the row's end";
}

// --- What changed between two pictures, and drawing only that ---

namespace changes {

using platform::PixelRect;

std::string Text(const std::optional<PixelRect>& r) {
    if (!r) return "all";
    return std::to_string(r->left) + "," + std::to_string(r->top) + " to " +
           std::to_string(r->right) + "," + std::to_string(r->bottom);
}

void Plot(int x, int y, std::uint8_t colour) {
    platform::Pixels()[std::size_t(y * platform::PixelWidth() + x)] = colour;
}

void SetEntry(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    OutPort(platform::kDacWriteIndex, std::uint8_t(index));
    for (std::uint8_t v : {r, g, b}) OutPort(platform::kDacData, v);
}

}  // namespace changes

// Each step changes the display and then takes it, as the window's side does: the screen
// taken says where it differs from the one before, or that it may differ anywhere, and
// always holds the whole picture as it is now.
TEST_F(DisplayTest, AScreenTakenSaysWhereItDiffersFromTheOneBefore) {
    using changes::Plot;
    using platform::PixelRect;
    platform::SetVideoMode(platform::VideoMode::Graphics640x480);
    const struct {
        const char* what;
        std::function<void()> change;
        bool taken;
        std::optional<PixelRect> changed;  // nothing: all of it
    } steps[] = {
        {"the first screen", [] {}, true, std::nullopt},
        {"nothing changed", [] {}, false, std::nullopt},
        {"one pixel", [] { Plot(5, 7, 9); }, true, PixelRect{5, 7, 6, 8}},
        {"the same pixel the same again", [] { Plot(5, 7, 9); }, false, std::nullopt},
        {"the four corners",
         [] { Plot(0, 0, 1), Plot(639, 0, 1), Plot(0, 479, 1), Plot(639, 479, 1); }, true,
         PixelRect{0, 0, 640, 480}},
        {"two apart: the rectangle holding both", [] { Plot(300, 20, 2), Plot(100, 300, 2); }, true,
         PixelRect{100, 20, 301, 301}},
        {"a row in the middle, its ends inside the row",
         [] {
             for (int x = 200; x < 440; ++x) Plot(x, 240, 3);
         },
         true, PixelRect{200, 240, 440, 241}},
        {"a colour of the table", [] { changes::SetEntry(3, 63, 0, 0); }, true, std::nullopt},
        {"a pixel after a colour", [] { Plot(639, 100, 4); }, true, PixelRect{639, 100, 640, 101}},
        {"blanked", [] { platform::SetBlanked(true); }, true, std::nullopt},
        {"shown again", [] { platform::SetBlanked(false); }, true, std::nullopt},
        {"another mode", [] { platform::SetVideoMode(platform::VideoMode::Graphics320x200); }, true,
         std::nullopt},
        {"a pixel in that mode", [] { Plot(319, 199, 5); }, true, PixelRect{319, 199, 320, 200}},
        {"the text mode", [] { platform::SetVideoMode(platform::VideoMode::Text80x25); }, true,
         std::nullopt},
        {"back to graphics", [] { platform::SetVideoMode(platform::VideoMode::Graphics320x200); },
         true, std::nullopt},
        {"a pixel there", [] { Plot(10, 10, 6); }, true, PixelRect{10, 10, 11, 11}},
    };
    platform::ScreenWatch watch;
    platform::Screen screen;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        ASSERT_EQ(watch.Take(screen), s.taken);
        if (!s.taken) continue;
        EXPECT_EQ(changes::Text(screen.changed), changes::Text(s.changed));
        if (screen.graphics) {
            const auto now = platform::Pixels();
            EXPECT_TRUE(
                std::equal(now.begin(), now.end(), screen.pixels.begin(), screen.pixels.end()))
                << "the screen taken is the picture as it is";
        }
    }
}

TEST_F(DisplayTest, AChangeOnlyNotedIsNotTakenForTheOnlyChangeSinceTheLastScreen) {
    platform::SetVideoMode(platform::VideoMode::Graphics320x200);
    platform::ScreenWatch watch;
    platform::Screen screen;
    ASSERT_TRUE(watch.Take(screen));
    changes::Plot(1, 1, 7);
    ASSERT_TRUE(watch.Changed());
    changes::Plot(2, 2, 7);
    ASSERT_TRUE(watch.Take(screen));
    EXPECT_EQ(changes::Text(screen.changed), "all") << "pixel 1,1 changed too";
}

// A screen kept up to date in place, and a copy of it brought up to date from it, hold the
// display as it is after every change, whatever changed.
TEST_F(DisplayTest, AScreenKeptUpToDateInPlaceHoldsTheDisplayAsItIs) {
    using changes::Plot;
    platform::SetVideoMode(platform::VideoMode::Graphics640x480);
    platform::ScreenWatch watch;
    platform::Screen kept, copy;
    const std::function<void()> steps[] = {
        [] {
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) Plot(x, y, std::uint8_t(x + y));
        },
        [] { Plot(0, 0, 99); },
        [] { Plot(639, 479, 98), Plot(300, 2, 97); },
        [] {
            for (int y = 100; y < 200; ++y)
                for (int x = 10; x < 630; ++x) Plot(x, y, 3);
        },
        [] {
            changes::SetEntry(3, 1, 2, 3);
            Plot(5, 470, 4);
        },
        [] {
            platform::SetBlanked(true);
            Plot(6, 6, 6);
        },
        [] { platform::SetBlanked(false); },
        [] {
            platform::SetVideoMode(platform::VideoMode::Graphics320x200);
            Plot(319, 0, 1);
        },
        [] { Plot(0, 199, 2); },
        [] { platform::SetVideoMode(platform::VideoMode::Text80x25); },
        [] {
            platform::SetVideoMode(platform::VideoMode::Graphics640x480);
            Plot(1, 1, 1);
        },
        [] { Plot(2, 2, 2); },
        // A change looked at and never given, then another.
        [&watch] { Plot(100, 100, 7), watch.Look(), Plot(3, 3, 3); },
        [] { Plot(4, 4, 4); },
    };
    int step = 0;
    for (const auto& change : steps) {
        SCOPED_TRACE(step++);
        change();
        ASSERT_TRUE(watch.Look());
        watch.Give(kept, true);
        platform::CopyChanges(kept, copy);
        for (const platform::Screen* screen : {&kept, &copy}) {
            ASSERT_EQ(screen->graphics, platform::IsGraphicsMode());
            EXPECT_EQ(screen->blanked, platform::IsBlanked());
            if (!screen->graphics) continue;
            EXPECT_EQ(screen->width, platform::PixelWidth());
            EXPECT_TRUE(screen->dac == platform::DacTable());
            const auto now = platform::Pixels();
            ASSERT_TRUE(
                std::equal(now.begin(), now.end(), screen->pixels.begin(), screen->pixels.end()));
        }
    }
}

// A picture kept up to date by drawing only what changed is the picture drawn whole, and
// what is said to have changed holds every pixel that looks different: only the pixels
// that changed when the colours stayed, those whose colour changed when the table did.
TEST_F(DisplayTest, APicturePaintedOnlyWhereItChangedIsThePicturePaintedWhole) {
    using changes::Plot;
    using platform::PixelRect;
    platform::SetVideoMode(platform::VideoMode::Graphics640x480);
    for (int i = 0; i < 256; ++i)
        changes::SetEntry(i, std::uint8_t(i % 64), std::uint8_t(i / 4), 9);
    const struct {
        const char* what;
        std::function<void()> change;
        std::optional<PixelRect> changed;  // nothing: all of it
    } steps[] = {
        {"the first picture", [] {}, std::nullopt},
        {"a rectangle of pixels",
         [] {
             for (int y = 0; y < 200; ++y)
                 for (int x = 0; x < 320; ++x) Plot(x, y, std::uint8_t(1 + (x ^ y) % 200));
         },
         PixelRect{0, 0, 320, 200}},
        {"a corner", [] { Plot(639, 479, 201); }, PixelRect{639, 479, 640, 480}},
        {"two apart", [] { Plot(600, 3, 202), Plot(2, 470, 203); }, PixelRect{2, 3, 601, 471}},
        {"the colour of those two",
         [] { changes::SetEntry(202, 0, 63, 0), changes::SetEntry(203, 0, 63, 1); },
         PixelRect{2, 3, 601, 471}},
        {"a colour no pixel has", [] { changes::SetEntry(250, 1, 2, 3); }, PixelRect{}},
        {"blanked", [] { platform::SetBlanked(true); }, PixelRect{0, 0, 640, 480}},
        {"shown again with a pixel",
         [] {
             platform::SetBlanked(false);
             Plot(320, 240, 5);
         },
         PixelRect{0, 0, 640, 480}},
        {"another mode", [] { platform::SetVideoMode(platform::VideoMode::Graphics320x200); },
         std::nullopt},
        {"a pixel there", [] { Plot(7, 9, 3); }, PixelRect{7, 9, 8, 10}},
        {"the colour table that comes with a mode",
         [] { platform::SetVideoMode(platform::VideoMode::Graphics320x200); },
         PixelRect{7, 9, 8, 10}},
    };
    platform::ScreenWatch watch;
    platform::ScreenPainter painter;
    platform::Screen screen;
    platform::Picture picture;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        ASSERT_TRUE(watch.Take(screen));
        const platform::Picture before = picture;
        const auto painted = painter.PaintChanges(screen, picture);
        EXPECT_EQ(changes::Text(painted), changes::Text(s.changed));
        const platform::Picture whole = platform::RenderNow();
        ASSERT_EQ(picture.width, whole.width);
        ASSERT_EQ(picture.height, whole.height);
        ASSERT_TRUE(picture.argb == whole.argb);
        if (!painted || before.argb.size() != picture.argb.size()) continue;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const std::size_t i = std::size_t(y * picture.width + x);
                if (before.argb[i] != picture.argb[i])
                    ASSERT_TRUE(x >= painted->left && x < painted->right && y >= painted->top &&
                                y < painted->bottom)
                        << x << "," << y << " changed outside what is said to have";
            }
    }
}

// Scaling only the part that shows what changed, over the picture scaled before, gives the
// new picture scaled whole; and the part holds nothing that shows anything else.
TEST(ScalePicture, APartScaledOverTheOldPictureIsTheNewPictureScaled) {
    using platform::PixelRect;
    const struct {
        int w, h, width, height, pitch;
        PixelRect changed;
    } cases[] = {
        {640, 480, 960, 720, 960, {0, 0, 320, 236}},  // the cut's picture and progress line
        {640, 480, 960, 720, 960, {639, 479, 640, 480}},
        {320, 200, 1000, 750, 1004, {13, 17, 14, 18}},  // uneven repeats, a wider pitch
        {640, 480, 400, 300, 400, {1, 1, 2, 2}},  // smaller than the picture: may show nowhere
        {640, 480, 400, 300, 400, {100, 50, 411, 333}},
        {3, 2, 7, 5, 9, {0, 0, 3, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " +
                     std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                     changes::Text(c.changed));
        platform::Picture before{c.w, c.h, {}}, after{c.w, c.h, {}};
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const std::uint32_t v = 0xFF000000u | std::uint32_t(y * c.w + x);
                const bool inside = x >= c.changed.left && x < c.changed.right &&
                                    y >= c.changed.top && y < c.changed.bottom;
                before.argb.push_back(v);
                after.argb.push_back(inside ? v | 0x800000u : v);
            }
        std::vector<std::uint32_t> out(std::size_t(c.pitch * c.height), 0xDEADBEEFu);
        platform::ScalePicture(before, out.data(), c.width, c.height, c.pitch);
        const PixelRect part = platform::ScaledPart(after, c.width, c.height, c.changed);
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x) {
                const int px = x * c.w / c.width, py = y * c.h / c.height;
                ASSERT_TRUE(px >= c.changed.left && px < c.changed.right && py >= c.changed.top &&
                            py < c.changed.bottom)
                    << x << "," << y << " shows nothing that changed";
            }
        if (!part.Empty())
            platform::ScalePicturePart(after, out.data() + part.top * c.pitch + part.left, c.width,
                                       c.height, c.pitch, part);
        std::vector<std::uint32_t> want(out.size(), 0xDEADBEEFu);
        platform::ScalePicture(after, want.data(), c.width, c.height, c.pitch);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], want[i])
                << "at " << i % std::size_t(c.pitch) << "," << i / std::size_t(c.pitch);
    }
}
