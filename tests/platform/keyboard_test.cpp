// The key buffer, the pause a key ends, and the headless clock's scripted keys.
#include "platform/keyboard.h"
#include "platform/clock.h"
#include "platform/mouse.h"
#include "tests/support/test_support.h"

namespace {

class KeyboardTest : public testsupport::HeadlessTest {};

TEST_F(KeyboardTest, KeysComeOutInOrderAndThePollNeverWaits) {
    platform::PushKey("a");
    platform::PushKey(std::string("\0H", 2));
    const double before = platform::Now();
    EXPECT_EQ(platform::PollKey(), "a");
    EXPECT_EQ(platform::PollKey(), std::string("\0H", 2));
    EXPECT_EQ(platform::PollKey(), "");
    EXPECT_LT(platform::Now() - before, 0.01);
}

TEST_F(KeyboardTest, TheBufferHoldsFifteenKeys) {
    for (int i = 0; i < 20; ++i) platform::PushKey(std::string(1, char('a' + i)));
    std::string got;
    for (std::string k; !(k = platform::PollKey()).empty();) got += k;
    EXPECT_EQ(got, "abcdefghijklmno");
}

TEST_F(KeyboardTest, PauseEndsEarlyOnAKeyAndLeavesItWaiting) {
    const double start = platform::Now();
    platform::Pause(5.0);
    EXPECT_NEAR(platform::Now() - start, 5.0, 0.02);

    backend().SetPollHook([](platform::HeadlessBackend& b) {
        if (b.Now() > 101.0 && !platform::KeyWaiting()) platform::PushKey("k");
    });
    const double pausedAt = platform::Now();
    ASSERT_LT(pausedAt, 100.0);
    platform::Delay(100.0 - pausedAt);
    platform::Pause(5.0);
    EXPECT_NEAR(platform::Now(), 101.0, 0.02);
    backend().SetPollHook(nullptr);
    EXPECT_EQ(platform::PollKey(), "k");
}

TEST_F(KeyboardTest, ScriptedKeysArriveOneAtATime) {
    backend().ScriptText("12");
    backend().Script({std::string(1, '\x1B')});
    EXPECT_EQ(platform::WaitKey(), "1");
    EXPECT_EQ(platform::WaitKey(), "2");
    EXPECT_EQ(platform::WaitKey(), "\x1B");
    EXPECT_TRUE(backend().ScriptDone());
}

// A wait for any key takes a press of either button (a tap) as a key; a move or a release
// alone, as a drag ending over the wait leaves, does not end it.
TEST_F(KeyboardTest, APressAnswersTheWaitsForAnyKey) {
    using Kind = platform::MouseEvent::Kind;
    struct Case {
        const char* what;
        std::vector<platform::MouseEvent> events;
        bool ends;
    };
    const std::vector<Case> cases = {
        {"a left click",
         {{Kind::Press, platform::MouseButton::Left, 5, 5},
          {Kind::Release, platform::MouseButton::Left, 5, 5}},
         true},
        {"a right click", {{Kind::Press, platform::MouseButton::Right, 5, 5}}, true},
        {"a move and a release",
         {{Kind::Move, platform::MouseButton::Left, 5, 5},
          {Kind::Release, platform::MouseButton::Left, 5, 5}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // WaitKey: the click comes a second into the wait.
        const double start = platform::Now();
        backend().SetTimeLimit(start + 30.0);
        // Without a press, a key a second later ends it.
        bool sent = false, keyed = false;
        backend().SetPollHook([&](platform::HeadlessBackend& b) {
            if (!sent && b.Now() >= start + 1.0) {
                sent = true;
                for (const auto& e : c.events) platform::PushMouse(e);
            }
            if (!keyed && b.Now() >= start + 2.0) {
                keyed = true;
                platform::PushKey("k");
            }
        });
        EXPECT_EQ(platform::WaitKey(), c.ends ? "\r" : "k");
        EXPECT_NEAR(platform::Now() - start, c.ends ? 1.0 : 2.0, 0.02);
        EXPECT_FALSE(platform::MouseWaiting());

        // Pause: the same click ends a five-second pause a second in, and leaves no key.
        const double paused = platform::Now();
        sent = false;
        backend().SetPollHook([&](platform::HeadlessBackend& b) {
            if (sent || b.Now() < paused + 1.0) return;
            sent = true;
            for (const auto& e : c.events) platform::PushMouse(e);
        });
        platform::Pause(5.0);
        EXPECT_NEAR(platform::Now() - paused, c.ends ? 1.0 : 5.0, 0.02);
        EXPECT_FALSE(platform::KeyWaiting());
        backend().SetPollHook(nullptr);
        platform::DiscardMouse();
    }
}

TEST_F(KeyboardTest, ATimeLimitStopsAProgramThatWaitsForEver) {
    backend().SetTimeLimit(platform::Now() + 2.0);
    EXPECT_THROW(platform::WaitKey(), platform::HeadlessTimeout);
}

TEST_F(KeyboardTest, TimeOfDayWrapsAtMidnightWhileTheMonotonicClockGoesOn) {
    backend().SetTimeOfDay(86399.95);
    const double before = platform::Now();
    platform::Delay(0.1);
    EXPECT_LT(platform::Timer(), 1.0);
    EXPECT_NEAR(platform::Now() - before, 0.1, 1e-9);
}

}  // namespace
