// The mouse: window points mapped to the mode shown in the window's 4:3 area, the queue
// the backends fill, scripted clicks and drags, and held keys that leave no backlog.
#include "platform/mouse.h"

#include <optional>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "tests/support/test_support.h"

namespace {

using platform::ModePoint;
using platform::MouseButton;
using platform::MouseEvent;
using Kind = platform::MouseEvent::Kind;

TEST(WindowToModeTest, ThePictureAreaIsTheLargest4To3AreaCentred) {
    struct Case {
        const char* what;
        int windowW, windowH, modeW, modeH, x, y;
        bool clamp;
        std::optional<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {"exact 4:3, top left", 960, 720, 320, 200, 0, 0, false, {{0, 0}}},
        {"exact 4:3, bottom right", 960, 720, 320, 200, 959, 719, false, {{319, 199}}},
        {"exact 4:3, the middle", 960, 720, 320, 200, 480, 360, false, {{160, 100}}},
        // Three window pixels across and 3.6 down to a pixel of the 320 x 200 mode.
        {"a pixel's last window pixel", 960, 720, 320, 200, 2, 3, false, {{0, 0}}},
        {"the next pixel's first", 960, 720, 320, 200, 3, 4, false, {{1, 1}}},
        {"wide window: bars left and right", 1280, 720, 320, 200, 160, 0, false, {{0, 0}}},
        {"wide window: left of the picture", 1280, 720, 320, 200, 159, 10, false, std::nullopt},
        {"wide window: right of the picture", 1280, 720, 320, 200, 1120, 10, false, std::nullopt},
        {"wide window: last column", 1280, 720, 320, 200, 1119, 719, false, {{319, 199}}},
        {"tall window: bars above and below", 640, 1000, 640, 480, 0, 260, false, {{0, 0}}},
        {"tall window: above the picture", 640, 1000, 640, 480, 0, 259, false, std::nullopt},
        {"tall window: below the picture", 640, 1000, 640, 480, 639, 740, false, std::nullopt},
        {"outside, clamped to the nearest edge", 1280, 720, 320, 200, 5, 900, true, {{0, 199}}},
        {"text screen of 80 x 30 cells", 960, 720, 640, 480, 959, 719, false, {{639, 479}}},
        {"a window too small to show anything", 0, 0, 320, 200, 0, 0, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto at =
            platform::WindowToMode(c.windowW, c.windowH, c.modeW, c.modeH, c.x, c.y, c.clamp);
        ASSERT_EQ(at.has_value(), c.expected.has_value());
        if (at) {
            EXPECT_EQ(at->x, c.expected->first);
            EXPECT_EQ(at->y, c.expected->second);
        }
    }
}

class MouseTest : public testsupport::HeadlessTest {};

TEST_F(MouseTest, MovesInARowMergeAndAFullQueueStillTakesTheRelease) {
    platform::PushMouse({Kind::Press, MouseButton::Right, 1, 2});
    platform::PushMouse({Kind::Move, MouseButton::Left, 3, 4});
    platform::PushMouse({Kind::Move, MouseButton::Left, 5, 6});
    platform::PushMouse({Kind::Release, MouseButton::Right, 7, 8});
    MouseEvent e;
    ASSERT_TRUE(platform::PollMouse(e));
    EXPECT_EQ(e.kind, Kind::Press);
    EXPECT_EQ(e.button, MouseButton::Right);
    ASSERT_TRUE(platform::PollMouse(e));
    EXPECT_EQ(e.kind, Kind::Move);
    EXPECT_EQ(e.x, 5);
    ASSERT_TRUE(platform::PollMouse(e));
    EXPECT_EQ(e.kind, Kind::Release);
    EXPECT_FALSE(platform::PollMouse(e));

    for (int i = 0; i < 200; ++i) platform::PushMouse({Kind::Press, MouseButton::Left, i, 0});
    platform::PushMouse({Kind::Release, MouseButton::Left, 9, 9});
    int count = 0;
    MouseEvent last;
    while (platform::PollMouse(last)) ++count;
    EXPECT_LE(count, 64);
    EXPECT_EQ(last.kind, Kind::Release);
}

TEST_F(MouseTest, ScriptedClicksAndDragsComeAsOneStepWhenNothingWaits) {
    backend().Script({"a"});
    backend().ScriptClick(10, 20, MouseButton::Right);
    backend().ScriptDrag({{1, 1}, {50, 1}, {100, 2}});
    MouseEvent e;
    EXPECT_EQ(platform::PollKey(), "a");
    EXPECT_FALSE(platform::PollMouse(e)) << "the click waits for the key to be taken";
    platform::PollKey();
    ASSERT_TRUE(platform::PollMouse(e));
    EXPECT_EQ(e.kind, Kind::Press);
    EXPECT_EQ(e.button, MouseButton::Right);
    EXPECT_EQ(e.x, 10);
    EXPECT_EQ(e.y, 20);
    platform::PollKey();
    ASSERT_TRUE(platform::PollMouse(e));
    EXPECT_EQ(e.kind, Kind::Release);
    EXPECT_FALSE(backend().ScriptDone());
    platform::PollKey();
    std::vector<std::pair<Kind, int>> drag;
    while (platform::PollMouse(e)) drag.push_back({e.kind, e.x});
    const std::vector<std::pair<Kind, int>> expected = {
        {Kind::Press, 1}, {Kind::Move, 100}, {Kind::Release, 100}};
    EXPECT_EQ(drag, expected);
    EXPECT_TRUE(backend().ScriptDone());
}

TEST_F(MouseTest, DiscardingKeysDropsWaitingClicksToo) {
    platform::PushKey("x");
    platform::PushMouse({Kind::Press, MouseButton::Left, 1, 1});
    platform::DiscardKeys();
    MouseEvent e;
    EXPECT_FALSE(platform::PollMouse(e));
    EXPECT_FALSE(platform::KeyWaiting());
}

// A consumer that takes one key every tenth of a second, as a game pass does, while a key
// is held for 1.5 s and repeats 30 times a second after half a second.
TEST_F(MouseTest, AHeldKeyRepeatsOnlyIntoAnEmptyBufferAndLeavesNoBacklog) {
    const double start = platform::Now();
    backend().HoldKey(" ", 1.5);
    std::vector<double> taken;
    while (platform::Now() - start < 3.0) {
        if (platform::PollKey() == " ") taken.push_back(platform::Now() - start);
        platform::Delay(0.1);
    }
    ASSERT_FALSE(taken.empty());
    EXPECT_LT(taken.back(), 1.5 + 0.11) << "a key came after the key was let go";
    // The first press, then about one key a pass from 0.5 s on.
    EXPECT_GE(taken.size(), 10u);
    EXPECT_LE(taken.size(), 12u);
    // Typed keys still queue.
    for (const char* k : {"a", "b", "c"}) platform::PushKey(k);
    platform::PushRepeatedKey("d");
    EXPECT_EQ(platform::PollKey(), "a");
    EXPECT_EQ(platform::PollKey(), "b");
    EXPECT_EQ(platform::PollKey(), "c");
    EXPECT_EQ(platform::PollKey(), "");
    platform::PushRepeatedKey("d");
    EXPECT_EQ(platform::PollKey(), "d");
}

TEST_F(MouseTest, TheWindowTitleGoesToTheBackend) {
    platform::SetWindowTitle("ZAT puzzle \u2014 x");
    EXPECT_EQ(backend().title(), "ZAT puzzle \u2014 x");
    EXPECT_FALSE(platform::WindowMinimised());
    backend().SetMinimised(true);
    EXPECT_TRUE(platform::WindowMinimised());
}

}  // namespace
