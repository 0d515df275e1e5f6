// The player slots on the headless display: what each operation leaves on the screen, in
// the colour table and in the slot's fields.
#include <gtest/gtest.h>

#include "ZAT2/ZAT2.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "tests/zat2/zat2_fixture.h"

namespace {

using namespace zat2test;

// A 79 x 66 grid of these tiles fits the 320 x 200 screen four across and three down: 4 * 79 = 316
// and 3 * 66 = 198.
constexpr int kW = 78;
constexpr int kH = 65;

class SlotTest : public DisplayTest {
  protected:
    // The slots are addressed by number and outlive the fixture object, so each test resets them
    // here, before the base fixture is torn down. A test may therefore end with slots still open.
    ~SlotTest() override {
        zat2::ResetForTesting();
    }
    // Opens an n-frame container of tile-sized frames in slot 0 at (x, y).
    int OpenPattern(int n, int x = 10, int y = 20) {
        // The file gets its extension here and the open call leaves it out, so these tests also
        // rely on the name being completed. When the call returns 1, frame 1 is already on the
        // screen.
        Write("anim.zat", PatternContainer(n, kW, kH, TestPalette(3)));
        return zat2::PlayerOpen(0, x, y, "anim");
    }
    // The defaults must stay equal to those of OpenPattern. The result is 0 when none of frames 1
    // to 12 matches at that place.
    static int Shown(int x = 10, int y = 20) { return ShownFrame(x, y, kW, kH, 12); }
};

// Opening does the first show itself, so frame, place, size and colour table are all checked
// without a PlayerNext.
TEST_F(SlotTest, OpenShowsFrame1AndLoadsThePaletteDividedBy4) {
    const long retraces = backend().retraces();
    ASSERT_EQ(OpenPattern(3), 1);
    EXPECT_EQ(backend().retraces(), retraces);  // the table goes in at once, no retrace wait
    EXPECT_EQ(zat2::PlayerFrame(0), 1);
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(CurrentTable(), ExpectedTable(TestPalette(3)));
    EXPECT_EQ(zat2::PlayerX(0), 10);
    EXPECT_EQ(zat2::PlayerY(0), 20);
    EXPECT_EQ(zat2::PlayerWidth(0), kW);
    EXPECT_EQ(zat2::PlayerHeight(0), kH);
    // The container stays open in the slot; the scratch frame is gone.
    EXPECT_EQ(platform::OpenFileCount(), 1);
    EXPECT_FALSE(Exists("zatframe.pcx"));
}

TEST_F(SlotTest, NextWrapsToFrame1AndReloadsTheColourTable) {
    ASSERT_EQ(OpenPattern(3), 1);
    zat2::PlayerNext(0);
    EXPECT_EQ(Shown(), 2);
    zat2::PlayerNext(0);
    EXPECT_EQ(Shown(), 3);
    EXPECT_EQ(zat2::PlayerFrame(0), 3);

    const auto defaults = platform::DefaultPalette();
    // The table is spoiled just before the wrap, so the check after it passes only if showing
    // frame 1 again loads the container palette anew.
    graphics::SetPalette(defaults, 0, 255);
    zat2::PlayerNext(0);
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(zat2::PlayerFrame(0), 1);
    EXPECT_EQ(CurrentTable(), ExpectedTable(TestPalette(3)));
    zat2::PlayerNext(0);
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(zat2::PlayerFrame(0), 2);
}

// The targets cover a walk back (5 to 2), the frame already shown (2 to 2), steps forward, the
// last frame and the first.
TEST_F(SlotTest, SeekWalksBothWaysAndShowsTheTarget) {
    ASSERT_EQ(OpenPattern(6), 1);
    for (int i = 0; i < 4; ++i) zat2::PlayerNext(0);
    ASSERT_EQ(zat2::PlayerFrame(0), 5);

    const struct {
        int target;
        int frame;
    } steps[] = {{2, 2}, {2, 2}, {3, 3}, {6, 6}, {1, 1}, {4, 4}};
    for (const auto& s : steps) {
        // Without the blank screen, a seek to the current frame would pass on the pixels left from
        // before, even if it drew nothing.
        PaintScreen(0);
        zat2::PlayerSeek(0, s.target);
        EXPECT_EQ(zat2::PlayerFrame(0), s.frame) << "seek to " << s.target;
        EXPECT_EQ(Shown(), s.frame) << "seek to " << s.target;
    }
    // The walk ends where the next record starts, as after any show.
    zat2::PlayerNext(0);
    EXPECT_EQ(Shown(), 5);
}

TEST_F(SlotTest, MoveRedrawsTheSameFrameAtTheNewPlace) {
    ASSERT_EQ(OpenPattern(3), 1);
    zat2::PlayerNext(0);
    PaintScreen(0);
    zat2::PlayerMove(0, 10, 20);
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(zat2::PlayerFrame(0), 2);

    zat2::PlayerMove(0, 200, 100);
    // The tile covers x 200 to 277 and y 100 to 164, clear of the old one at 10 to 87 and 20 to
    // 84, so both can be recognised at once.
    EXPECT_EQ(Shown(200, 100), 2);
    EXPECT_EQ(Shown(), 2);  // the old place is not cleared
    EXPECT_EQ(zat2::PlayerX(0), 200);
    EXPECT_EQ(zat2::PlayerY(0), 100);
    zat2::PlayerNext(0);
    EXPECT_EQ(Shown(200, 100), 3);
}

TEST_F(SlotTest, MoveToCenterIsResolvedByTheRedrawnFrame) {
    // A 78 x 65 frame in the 320 x 200 mode is centred at (120, 67).
    const struct {
        int x, y, shownX, shownY;
    } cases[] = {
        {zat2::CENTER, zat2::CENTER, 120, 67},
        {zat2::CENTER, 30, 120, 30},
        {5, zat2::CENTER, 5, 67},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        ASSERT_EQ(OpenPattern(3), 1);
        zat2::PlayerNext(0);
        PaintScreen(0);
        // Each coordinate is resolved on its own, so the mixed cases keep the plain number and
        // centre only the other axis. Afterwards the slot reports the resolved place and no longer
        // the CENTER value.
        zat2::PlayerMove(0, c.x, c.y);
        EXPECT_EQ(zat2::PlayerX(0), c.shownX);
        EXPECT_EQ(zat2::PlayerY(0), c.shownY);
        EXPECT_EQ(Shown(c.shownX, c.shownY), 2);
        // The place stays resolved for the frames after it.
        zat2::PlayerNext(0);
        EXPECT_EQ(Shown(c.shownX, c.shownY), 3);
        zat2::PlayerClose(0);
    }
}

// The count is asked for between frames 2 and 3. The next step must still show 3, as if nothing
// had been asked.
TEST_F(SlotTest, FrameCountDoesNotDisturbTheWalk) {
    ASSERT_EQ(OpenPattern(4), 1);
    zat2::PlayerNext(0);
    EXPECT_EQ(zat2::PlayerFrameCount(0), 4);
    zat2::PlayerNext(0);
    EXPECT_EQ(Shown(), 3);
    EXPECT_EQ(zat2::PlayerFrame(0), 3);
}

TEST_F(SlotTest, CenterIsResolvedByTheFirstFrameRoundingHalvesToEven) {
    const struct {
        bool large;
        int width, height, x, y;
    } cases[] = {
        {false, 78, 65, 120, 67},    // 159.5 - 39 = 120.5 -> 120; 99.5 - 32.5 = 67
        {false, 76, 64, 122, 68},    // 121.5 -> 122; 67.5 -> 68
        {false, 79, 66, 120, 66},    // 120 stays; 66.5 -> 66
        {false, 320, 200, 0, 0},     // -0.5 -> 0
        {false, 323, 203, -2, -2},   // -1.5 -> -2
        {true, 320, 200, 160, 140},  // 159.5 -> 160; 139.5 -> 140
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // The mode must be set before the open, because frame 1 resolves the centre from the
        // current screen size. In 640 x 480, a width of 320 gives 319.5 - 160 = 159.5, which
        // rounds to 160.
        c.large ? graphics::SetMode640x480() : graphics::SetMode320x200();
        Write("c.zat", PatternContainer(2, c.width, c.height, TestPalette(1)));
        ASSERT_EQ(zat2::PlayerOpen(1, zat2::CENTER, zat2::CENTER, "c.zat"), 1);
        EXPECT_EQ(zat2::PlayerX(1), c.x);
        EXPECT_EQ(zat2::PlayerY(1), c.y);
        // Resolved once: the later frames keep the place.
        zat2::PlayerNext(1);
        EXPECT_EQ(zat2::PlayerX(1), c.x);
        // ShownFrame indexes the pixels without clipping. At (-2, -2) the first index would be -2
        // * 320 - 2 = -642, so the frame hanging over the edge is checked by its place alone.
        if (c.x >= 0 && c.y >= 0) {
            EXPECT_EQ(ShownFrame(c.x, c.y, c.width, c.height, 2), 2);
        }
        zat2::PlayerClose(1);
    }
}

// The two files carry different palettes, so the colour table at the end tells that the second one
// was really opened. The names also show that case is ignored in the lookup and that a backslash
// separates directories.
TEST_F(SlotTest, ANameWithoutADotGetsZat) {
    Write("plain.zat", PatternContainer(1, kW, kH, TestPalette(1)));
    Write("dir.x/inner", PatternContainer(1, kW, kH, TestPalette(2)));
    EXPECT_EQ(zat2::PlayerOpen(2, 0, 0, "PLAIN"), 1);
    // Slot 2 holds the only open file here, so its number is the one just below the next free
    // number. The name keeps the case the caller gave, with the extension added.
    EXPECT_EQ(platform::OpenFileName(platform::FreeFile() - 1), "PLAIN.zat");
    // A "." anywhere, even in the directory part, keeps the name as it is.
    EXPECT_EQ(zat2::PlayerOpen(3, 0, 0, "dir.x\\inner"), 1);
    EXPECT_EQ(CurrentTable(), ExpectedTable(TestPalette(2)));
}

// The signature differs from a container's only in its sixth byte, X in place of S. The painted
// screen and the known table would both show it if the open drew or loaded something.
TEST_F(SlotTest, AFileThatIsNoContainerGives0AndLeavesTheTableAlone) {
    graphics::SetPalette(platform::DefaultPalette(), 0, 255);
    const auto before = CurrentTable();
    Write("other.zat", Text("DLZATX and more bytes than a palette needs"));
    PaintScreen(7);

    EXPECT_EQ(zat2::PlayerOpen(4, 33, 44, "other"), 0);
    EXPECT_EQ(CurrentTable(), before);
    // A failed open still fills the slot: the frame number is 1 and the requested place is stored.
    EXPECT_EQ(zat2::PlayerFrame(4), 1);
    EXPECT_EQ(zat2::PlayerX(4), 33);
    EXPECT_EQ(zat2::PlayerY(4), 44);
    EXPECT_TRUE(std::all_of(platform::Pixels().begin(), platform::Pixels().end(),
                            [](std::uint8_t p) { return p == 7; }));
    EXPECT_EQ(platform::OpenFileCount(), 1);  // open in the slot until it is closed
    zat2::PlayerClose(4);
    EXPECT_EQ(platform::OpenFileCount(), 0);
}

// A missing container is not created: the directory gains nothing, no file stays open.
TEST_F(SlotTest, AMissingContainerGives0AndCreatesNothing) {
    const auto before = Listing();
    EXPECT_EQ(zat2::PlayerOpen(5, 0, 0, "missing"), 0);
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(platform::OpenFileCount(), 0);
    zat2::PlayerNext(5);  // nothing to play; nothing happens
    EXPECT_EQ(Listing(), before);
}

// If a reopen kept the earlier file, the count would stand at 301 after the loop instead of 1.
TEST_F(SlotTest, ReopeningASlotGivesUpItsOldFile) {
    ASSERT_EQ(OpenPattern(2), 1);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(zat2::PlayerOpen(0, 10, 20, "anim"), 1);
    EXPECT_EQ(platform::OpenFileCount(), 1);
}

// Closing gives up the file but not the fields, so frame 2 and the place (5, 6) can still be read
// afterwards.
TEST_F(SlotTest, ClosedSlotKeepsItsValues) {
    ASSERT_EQ(OpenPattern(3, 5, 6), 1);
    zat2::PlayerNext(0);
    zat2::PlayerClose(0);
    EXPECT_EQ(platform::OpenFileCount(), 0);
    EXPECT_EQ(zat2::PlayerFrame(0), 2);
    EXPECT_EQ(zat2::PlayerX(0), 5);
    EXPECT_EQ(zat2::PlayerY(0), 6);
    PaintScreen(0);
    zat2::PlayerNext(0);  // a closed slot shows nothing and opens nothing
    EXPECT_EQ(Shown(5, 6), 0);
    EXPECT_EQ(platform::OpenFileCount(), 0);
}

TEST_F(SlotTest, TwelveTilesPlayInStep) {
    for (int k = 0; k < 12; ++k) {
        // The tiles share one colour table, so all twelve containers use the same palette. The
        // names run from t00 to t11, and the upper-case extension must be found although the open
        // call names none.
        Write("T/t" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".ZAT",
              PatternContainer(3, kW, kH, TestPalette(1)));
    }
    for (int k = 0; k < 12; ++k) {
        const std::string name = "T\\t" + std::string(k < 10 ? "0" : "") + std::to_string(k);
        ASSERT_EQ(zat2::PlayerOpen(k, 79 * (k % 4) + 1, 66 * (k / 4) + 1, name), 1);
    }
    for (int pass = 0; pass < 4; ++pass) {
        // All slots step before one is checked, so a tile that drew over a neighbour or moved
        // another slot's walk would be noticed. The expected frame for passes 0 to 3 is 2, 3, 1,
        // 2, which includes one wrap.
        for (int k = 0; k < 12; ++k) zat2::PlayerNext(k);
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(Shown(79 * (k % 4) + 1, 66 * (k / 4) + 1), (pass + 1) % 3 + 1) << k;
    }
    EXPECT_EQ(platform::OpenFileCount(), 12);
}

}  // namespace
