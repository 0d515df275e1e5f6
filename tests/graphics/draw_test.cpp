// Rectangle outlines and text: which pixels they touch, how they combine with the screen, and
// clipping to the window.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/display.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kUntouched = 0xEE;

class DrawTest : public testsupport::HeadlessTest {
  protected:
    void SetUp() override {
        graphics::DetectAdapter();
        graphics::SetMode320x200();
    }

    static int W() { return platform::PixelWidth(); }
    static int H() { return platform::PixelHeight(); }
    static std::uint8_t& At(int x, int y) { return platform::Pixels()[size_t(y * W() + x)]; }
    static void Fill(std::uint8_t v) {
        std::fill(platform::Pixels().begin(), platform::Pixels().end(), v);
    }
    static void Scramble(unsigned seed) {
        std::mt19937 gen(seed);
        for (auto& p : platform::Pixels()) p = std::uint8_t(gen());
    }
    static Bytes Snapshot() { return Bytes(platform::Pixels().begin(), platform::Pixels().end()); }
};

// ---- DrawRect ------------------------------------------------------------------------------

struct RectCase {
    const char* what;
    int x1, y1, x2, y2;
};

const RectCase kRects[] = {
    {"ordinary", 10, 20, 40, 30},
    {"corners reversed", 40, 30, 10, 20},
    {"other diagonal", 40, 20, 10, 30},
    {"two pixels square", 5, 5, 6, 6},
    {"vertical line", 7, 50, 7, 9},
    {"horizontal line", 90, 3, 60, 3},
    {"one pixel", 100, 100, 100, 100},
    {"whole screen", 0, 0, 319, 199},
    {"off the top left", -10, -5, 12, 8},
    {"off the bottom right", 300, 190, 330, 210},
    {"larger than the screen", -1, -1, 320, 200},
    {"far outside", 30000, 30000, 32767, 32767},
    {"the whole int range", -2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647},
};

// Whether (x, y) lies on the outline of the rectangle, worked out from its edges alone.
bool OnOutline(const RectCase& r, int x, int y) {
    const int left = std::min(r.x1, r.x2), right = std::max(r.x1, r.x2);
    const int top = std::min(r.y1, r.y2), bottom = std::max(r.y1, r.y2);
    if (x < left || x > right || y < top || y > bottom) return false;
    return x == left || x == right || y == top || y == bottom;
}

TEST_F(DrawTest, DrawRectSetsExactlyTheOutline) {
    for (const RectCase& r : kRects) {
        SCOPED_TRACE(r.what);
        Fill(kUntouched);
        graphics::DrawRect(graphics::kDrawSet, 0x105, r.x1, r.y1, r.x2, r.y2);
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x)
                ASSERT_EQ(At(x, y), OnOutline(r, x, y) ? 0x05 : kUntouched) << x << ", " << y;
    }
}

TEST_F(DrawTest, DrawRectDrawsEveryOutlinePixelOnce) {
    // Exclusive-or shows how often a pixel was drawn: once leaves the colour, twice nothing.
    for (const RectCase& r : kRects) {
        SCOPED_TRACE(r.what);
        Fill(0);
        graphics::DrawRect(graphics::kDrawXor, 255, r.x1, r.y1, r.x2, r.y2);
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x)
                ASSERT_EQ(At(x, y), OnOutline(r, x, y) ? 255 : 0) << x << ", " << y;
    }
}

TEST_F(DrawTest, DrawRectInExclusiveOrTwiceLeavesTheScreenAsItWas) {
    for (const RectCase& r : kRects) {
        SCOPED_TRACE(r.what);
        Scramble(1);
        const Bytes before = Snapshot();
        graphics::DrawRect(graphics::kDrawXor, 255, r.x1, r.y1, r.x2, r.y2);
        bool visible = false;
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x) visible = visible || OnOutline(r, x, y);
        EXPECT_EQ(Snapshot() != before, visible);
        graphics::DrawRect(graphics::kDrawXor, 255, r.x1, r.y1, r.x2, r.y2);
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(DrawTest, DrawRectCombinesByMode) {
    struct Case {
        graphics::DrawMode mode;
        std::uint8_t want;  // from a screen of 0x5A drawn with 0x0F
    };
    const Case cases[] = {{0, 0x5A}, {1, 0x0F}, {2, 0x55}, {3, 0x5F}, {4, 0x0A}, {-1, 0x0A}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Fill(0x5A);
        graphics::DrawRect(c.mode, 0x0F, 1, 1, 5, 5);
        EXPECT_EQ(At(1, 1), c.want);
        EXPECT_EQ(At(5, 3), c.want);
        EXPECT_EQ(At(3, 3), 0x5A);
    }
}

TEST_F(DrawTest, DrawRectInTextModeTouchesNothing) {
    // The graphics layer in text mode while the display shows a 256-colour framebuffer, as
    // when a mode is set through the console behind the layer's back: the layer's own state
    // decides, so nothing is drawn.
    graphics::SetTextMode();
    platform::SetVideoMode(platform::VideoMode::Graphics320x200);
    Fill(kUntouched);
    graphics::DrawRect(graphics::kDrawSet, 1, 0, 0, 10, 10);
    EXPECT_EQ(graphics::DrawText(graphics::kDrawSet, 1, 2, "text", 0, 0), 1);
    EXPECT_TRUE(std::all_of(platform::Pixels().begin(), platform::Pixels().end(),
                            [](std::uint8_t p) { return p == kUntouched; }));
}

// ---- DrawText ------------------------------------------------------------------------------

// Whether glyph `ch` has a pixel set at (col, row) of its cell; bit 7 is the leftmost.
bool GlyphBit(char ch, int col, int row) {
    return (platform::Glyph8x14(std::uint8_t(ch))[size_t(row)] >> (7 - col)) & 1;
}

TEST_F(DrawTest, DrawTextCoversItsCellsExactly) {
    graphics::SetMode640x480();
    Fill(kUntouched);
    const std::string text = "Processing frame";
    ASSERT_EQ(graphics::DrawText(graphics::kDrawSet, 15, 1, text, 8, 228), 1);
    for (int y = 0; y < H(); ++y)
        for (int x = 0; x < W(); ++x) {
            const bool inside = x >= 8 && x <= 135 && y >= 228 && y <= 241;
            std::uint8_t want = kUntouched;
            if (inside) want = GlyphBit(text[size_t((x - 8) / 8)], (x - 8) % 8, y - 228) ? 15 : 1;
            ASSERT_EQ(At(x, y), want) << x << ", " << y;
        }
}

TEST_F(DrawTest, DrawTextTakesCharactersAboveAsciiAndLowColourBits) {
    Fill(kUntouched);
    const std::string text = "\xDB\x01\xB0";  // full block, smiley, light shade
    ASSERT_EQ(graphics::DrawText(graphics::kDrawSet, 0x10F, 0x201, text, 0, 0), 1);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(At(x, y), GlyphBit(text[size_t(x / 8)], x % 8, y) ? 0x0F : 0x01)
                << x << ", " << y;
    // A full block is ink everywhere the font fills it; the cell is not blank.
    EXPECT_EQ(At(3, 7), 0x0F);
}

TEST_F(DrawTest, DrawTextClipsAndCutsLongTexts) {
    graphics::SetMode640x480();
    struct Case {
        const char* what;
        std::string text;
        int x, y;
        int left, top, right, bottom;  // the pixels that must change, inclusive
    };
    const Case cases[] = {
        {"off the top left", "ABC", -4, -3, 0, 0, 19, 10},
        {"off the bottom right", "ABC", 630, 470, 630, 470, 639, 479},
        // 200 characters from x = -700 would reach 899; the first 160 end at 579.
        {"longer than 160 characters", std::string(200, '\xDB'), -700, 10, 0, 10, 579, 23},
        {"far outside", "ABC", -32000, 32000, 0, 0, -1, -1},
        {"at the ends of the int range", "ABC", 2147483647, 2147483647, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(kUntouched);
        ASSERT_EQ(graphics::DrawText(graphics::kDrawSet, 3, 4, c.text, c.x, c.y), 1);
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x) {
                const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                ASSERT_EQ(At(x, y) != kUntouched, inside) << x << ", " << y;
            }
    }
}

TEST_F(DrawTest, DrawTextByModeAndEmptyText) {
    Scramble(2);
    const Bytes before = Snapshot();
    EXPECT_EQ(graphics::DrawText(graphics::kDrawSet, 15, 0, "", 10, 10), 0);
    EXPECT_EQ(graphics::DrawText(graphics::kDrawNothing, 15, 0, "Mode 0", 10, 10), 1);
    EXPECT_EQ(Snapshot(), before);
    ASSERT_EQ(graphics::DrawText(graphics::kDrawXor, 255, 0, "Row\\Column", 10, 10), 1);
    EXPECT_NE(Snapshot(), before);
    ASSERT_EQ(graphics::DrawText(graphics::kDrawXor, 255, 0, "Row\\Column", 10, 10), 1);
    EXPECT_EQ(Snapshot(), before);
    // Background pixels take part in the operation: or with background 0x80 sets bit 7 in
    // every pixel of the cells.
    ASSERT_EQ(graphics::DrawText(graphics::kDrawOr, 0x01, 0x80, "x", 50, 50), 1);
    for (int y = 50; y < 64; ++y)
        for (int x = 50; x < 58; ++x) {
            const std::uint8_t old = before[size_t(y * W() + x)];
            const std::uint8_t drawn = GlyphBit('x', x - 50, y - 50) ? 0x01 : 0x80;
            ASSERT_EQ(At(x, y), std::uint8_t(old | drawn)) << x << ", " << y;
        }
}

}  // namespace
