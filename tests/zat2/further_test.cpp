// The further operations: a slot stepped back, whole-container playback with its delay and
// repeat count, and the saved screen.
#include <gtest/gtest.h>

#include <vector>

#include "ZAT2/ZAT2.h"
#include "ZAT2/frame_file.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "tests/zat2/zat2_fixture.h"

namespace {

using namespace zat2test;

constexpr int kW = 78;
constexpr int kH = 65;

class FurtherTest : public DisplayTest {
  protected:
    ~FurtherTest() override { zat2::PlayerClose(0); }
    static int Shown(int x = 0, int y = 0) { return ShownFrame(x, y, kW, kH, 12); }
};

TEST_F(FurtherTest, BackStepsOneFrameAndFromFrame1ToTheLast) {
    Write("a.zat", PatternContainer(12, kW, kH, TestPalette(1)));
    ASSERT_EQ(zat2::PlayerOpen(0, 0, 0, "a"), 1);
    zat2::PlayerNext(0);
    zat2::PlayerNext(0);
    ASSERT_EQ(zat2::PlayerFrame(0), 3);

    zat2::PlayerBack(0);
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(zat2::PlayerFrame(0), 2);
    zat2::PlayerNext(0);  // back and next return to the frame shown before
    EXPECT_EQ(Shown(), 3);
    zat2::PlayerBack(0);
    zat2::PlayerBack(0);
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(zat2::PlayerFrame(0), 1);

    zat2::PlayerBack(0);
    EXPECT_EQ(Shown(), 12);
    EXPECT_EQ(zat2::PlayerFrame(0), 12);
    zat2::PlayerNext(0);
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(zat2::PlayerFrame(0), 1);
}

TEST_F(FurtherTest, WidthHeightAndCenterValue) {
    Write("a.zat", PatternContainer(2, kW, kH, TestPalette(1)));
    ASSERT_EQ(zat2::PlayerOpen(0, 0, 0, "a"), 1);
    EXPECT_EQ(zat2::PlayerWidth(0), 78);
    EXPECT_EQ(zat2::PlayerHeight(0), 65);
    EXPECT_EQ(zat2::CenterValue(), -5000);
}

// Each wait of the playback comes after a frame was shown: what is on the screen then, when,
// and whether the colour table holds the container palette.
struct Seen {
    double at;
    int frame;
    bool table;
};

TEST_F(FurtherTest, PlayContainerHoldsEachFrameAndRepeats) {
    Write("ten.zat", PatternContainer(10, kW, kH, TestPalette(2)));
    const auto expected = ExpectedTable(TestPalette(2));
    std::vector<Seen> seen;
    backend().SetWaitHook([&](platform::HeadlessBackend& b, bool retrace) {
        if (retrace) return;  // the retrace waits of the spoiling write below
        seen.push_back({b.Now(), Shown(5, 6), CurrentTable() == expected});
        // Spoil the table halfway through the first pass: only the next pass loads it again.
        if (seen.size() == 5) graphics::SetPalette(platform::DefaultPalette(), 0, 255);
    });
    int x = 5, y = 6, repeats = 2;
    std::string name = "ten";
    zat2::PlayContainer(x, y, 0.1, repeats, name);
    backend().SetWaitHook(nullptr);

    EXPECT_EQ(repeats, 0);
    EXPECT_EQ(name, "ten.zat");
    ASSERT_EQ(seen.size(), 20u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].frame, int(i % 10) + 1);
        if (i > 0) {
            EXPECT_GE(seen[i].at - seen[i - 1].at, 0.1 - 1e-9);
        }
        EXPECT_EQ(seen[i].table, i < 5 || i >= 10);
    }
    EXPECT_EQ(platform::OpenFileCount(), 0);
    EXPECT_FALSE(Exists("zatframe.pcx"));
}

TEST_F(FurtherTest, PlayContainerHandsBackTheCentredPosition) {
    Write("full.zat", PatternContainer(2, 320, 200, TestPalette(1)));
    int x = zat2::CENTER, y = zat2::CENTER, repeats = 1;
    std::string name = "full.zat";
    zat2::PlayContainer(x, y, 0, repeats, name);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(ShownFrame(0, 0, 320, 200, 2), 2);
}

// The wait runs on the monotonic clock: a frame held across midnight, when the time of
// day starts again at 0, still ends on time.
TEST_F(FurtherTest, PlayContainerWaitEndsAcrossMidnight) {
    Write("m.zat", PatternContainer(5, kW, kH, TestPalette(1)));
    backend().SetTimeOfDay(86400.0 - 0.25);
    backend().SetTimeLimit(backend().Now() + 60.0);
    const double start = backend().Now();
    int x = 0, y = 0, repeats = 1;
    std::string name = "m";
    zat2::PlayContainer(x, y, 0.1, repeats, name);
    EXPECT_NEAR(backend().Now() - start, 0.5, 1e-6);
    EXPECT_EQ(Shown(), 5);
}

// A file that is no container shows nothing in each pass; the passes are used up at once,
// also when the count would play for ever, and a missing file is not created.
TEST_F(FurtherTest, PlayContainerOnWhatIsNoContainer) {
    Write("junk.zat", Text("DLZAT? not a container at all"));
    Write("bare.zat", Cat({Text("DLZATS"), Bytes(768, 1), Text("<ENDZAT00000000")}));
    const struct {
        const char* name;
        int repeats;
        int after;
    } cases[] = {{"junk", 3, 0}, {"junk", 1, 0},  {"junk", 0, -1}, {"junk", -4, -4},
                 {"gone", 2, 0}, {"gone", 0, -1}, {"bare", 5, 0},  {"bare", 0, -1}};
    const auto listing = Listing();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.repeats);
        PaintScreen(9);
        int x = 0, y = 0, repeats = c.repeats;
        std::string name = c.name;
        zat2::PlayContainer(x, y, 0.5, repeats, name);
        EXPECT_EQ(repeats, c.after);
        EXPECT_TRUE(std::all_of(platform::Pixels().begin(), platform::Pixels().end(),
                                [](std::uint8_t p) { return p == 9; }));
        EXPECT_EQ(Listing(), listing);
        EXPECT_EQ(platform::OpenFileCount(), 0);
    }
}

TEST_F(FurtherTest, SaveAndRestoreTheScreen) {
    for (int i = 0; i < 320 * 200; ++i) platform::Pixels()[std::size_t(i)] = std::uint8_t(i % 253);
    const std::vector<std::uint8_t> drawn(platform::Pixels().begin(), platform::Pixels().end());
    EXPECT_EQ(zat2::SaveScreen(), 1);
    EXPECT_TRUE(Exists("dlnzattd.dat"));

    PaintScreen(4);
    graphics::SetPalette(platform::DefaultPalette(), 0, 255);
    Write("a.zat", PatternContainer(1, kW, kH, TestPalette(7)));
    ASSERT_EQ(zat2::PlayerOpen(0, 0, 0, "a"), 1);  // changes the colour table
    const auto table = CurrentTable();

    zat2::RestoreScreen();
    EXPECT_EQ(std::vector<std::uint8_t>(platform::Pixels().begin(), platform::Pixels().end()),
              drawn);
    EXPECT_FALSE(Exists("dlnzattd.dat"));
    EXPECT_EQ(CurrentTable(), table);  // only the pixels come back
}

TEST_F(FurtherTest, SaveScreenInTextModeSavesNothing) {
    graphics::SetTextMode();
    EXPECT_EQ(zat2::SaveScreen(), -1);
    EXPECT_FALSE(Exists("dlnzattd.dat"));
    zat2::RestoreScreen();  // nothing saved: nothing drawn, nothing to remove
    EXPECT_TRUE(Listing().empty());
}

TEST(CenteredPositionTest, HalvesRoundToEvenWithin16Bits) {
    const struct {
        int largest, size, position;
    } cases[] = {{319, 78, 120},  {199, 65, 67}, {319, 320, 0},        {639, 320, 160},
                 {479, 200, 140}, {199, 64, 68}, {319, 322, -2},       {319, 323, -2},
                 {0, 3, -2},      {0, 1, 0},     {319, 70000, -32768}, {639, -70000, 32767}};
    for (const auto& c : cases)
        EXPECT_EQ(zat2::CenteredPosition(c.largest, c.size), c.position)
            << c.largest << " " << c.size;
}

}  // namespace
