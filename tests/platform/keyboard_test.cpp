// The key buffer, the pause a key ends, and the headless clock's scripted keys.
#include "platform/keyboard.h"
#include "platform/clock.h"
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
