// Damaged containers in a slot: every way of damage ends in a pinned outcome, never in a
// read outside the file or a walk that does not end.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "ZAT2/ZAT2.h"
#include "platform/files/files.h"
#include "tests/zat2/zat2_fixture.h"

namespace {

using namespace zat2test;

// A frame number and the frame on the screen after a step (0: nothing was drawn).
struct Step {
    int frame;
    int shown;
    bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Step& s) {
    return out << "{frame " << s.frame << ", shown " << s.shown << "}";
}

struct Outcome {
    int open;
    int openShown;
    Step next[4];  // four PlayerNext calls after the open
    Step seek3;    // PlayerSeek to 3 right after the open
    Step back;     // PlayerBack right after the open
    Step back2;    // and once more
    int count;
};

const std::map<std::string, Outcome>& Expected() {
    static const std::map<std::string, Outcome> table = {
        {"sound", {1, 1, {{2, 2}, {3, 3}, {1, 1}, {2, 2}}, {3, 3}, {3, 3}, {2, 2}, 3}},
        // A broken second record: forwards it is the end of the container, backwards the
        // walk from the end reaches frame 3 and stops before the broken record.
        {"length past the end",
         {1, 1, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, {1, 1}, {3, 3}, {3, 3}, 3}},
        {"zero field inside", {1, 1, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, {1, 1}, {3, 3}, {3, 3}, 3}},
        {"fields disagree", {1, 1, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, {1, 1}, {3, 3}, {3, 3}, 3}},
        // A lying count only misnames the frames that a step back from frame 1 reaches.
        {"count too high", {1, 1, {{2, 2}, {3, 3}, {1, 1}, {2, 2}}, {3, 3}, {9, 3}, {8, 2}, 9}},
        {"count too low", {1, 1, {{2, 2}, {3, 3}, {1, 1}, {2, 2}}, {3, 3}, {1, 3}, {0, 2}, 1}},
        {"count not digits", {1, 1, {{2, 2}, {3, 3}, {1, 1}, {2, 2}}, {3, 3}, {1, 3}, {0, 2}, 0}},
        // Without the end marker the end of the file is the end of the frames, and the last
        // frame cannot be found from the end.
        {"no end marker", {1, 1, {{2, 2}, {3, 3}, {1, 1}, {2, 2}}, {3, 3}, {1, 1}, {1, 1}, 0}},
        {"cut in record 3", {1, 1, {{2, 2}, {1, 1}, {2, 2}, {1, 1}}, {1, 1}, {1, 1}, {1, 1}, 0}},
        {"cut in palette", {0, 0, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, {1, 0}, {1, 0}, {1, 0}, 0}},
        {"magic only", {0, 0, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, {1, 0}, {1, 0}, {1, 0}, 0}},
        {"empty file", {0, 0, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, {1, 0}, {1, 0}, {1, 0}, 0}},
        // Readers do not look into the frame bytes; the picture that is none draws nothing.
        {"frame 2 not a PCX", {1, 1, {{2, 0}, {3, 3}, {1, 1}, {2, 0}}, {3, 3}, {3, 3}, {2, 0}, 3}},
        // A container without a sound first record shows nothing and stays on frame 1.
        {"no frames", {1, 0, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, {1, 0}, {1, 0}, {1, 0}, 0}},
        {"record 1 broken", {1, 0, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, {1, 0}, {1, 0}, {1, 0}, 3}},
        {"bytes after the count",
         {1, 1, {{2, 2}, {3, 3}, {1, 1}, {2, 2}}, {3, 3}, {1, 1}, {1, 1}, 3}},
    };
    return table;
}

class BadInputTest : public DisplayTest {
  protected:
    ~BadInputTest() override { zat2::PlayerClose(0); }

    int Open() { return zat2::PlayerOpen(0, 30, 40, "bad"); }
    static Step Do(void (*step)(int)) {
        PaintScreen(0);
        step(0);
        return Now();
    }
    static Step Now() {
        return {zat2::PlayerFrame(0), ShownFrame(30, 40, kDamagedWidth, kDamagedHeight, 3)};
    }
};

TEST_F(BadInputTest, EveryDamageHasItsOutcome) {
    const auto cases = DamagedContainers();
    ASSERT_EQ(cases.size(), Expected().size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome& want = Expected().at(c.name);
        Write("bad.zat", c.bytes);

        PaintScreen(0);
        EXPECT_EQ(Open(), want.open);
        EXPECT_EQ(Now().shown, want.openShown);
        for (const Step& s : want.next) EXPECT_EQ(Do(zat2::PlayerNext), s);
        EXPECT_EQ(zat2::PlayerFrameCount(0), want.count);

        Open();
        PaintScreen(0);
        zat2::PlayerSeek(0, 3);
        EXPECT_EQ(Now(), want.seek3) << "seek";

        Open();
        EXPECT_EQ(Do(zat2::PlayerBack), want.back) << "back";
        EXPECT_EQ(Do(zat2::PlayerBack), want.back2) << "back again";

        EXPECT_FALSE(Exists("zatframe.pcx"));
        EXPECT_EQ(Read("bad.zat"), c.bytes);  // readers never write
        zat2::PlayerClose(0);
    }
}

// Seeks far outside the frames stop at the ends of the container.
TEST_F(BadInputTest, SeekBeyondEitherEndStops) {
    Write("bad.zat", DamagedContainers().front().bytes);
    const struct {
        int target;
        Step after;
    } cases[] = {{32767, {1, 1}}, {4, {1, 1}}, {0, {1, 1}}, {-32768, {1, 1}}, {3, {3, 3}}};
    for (const auto& c : cases) {
        ASSERT_EQ(Open(), 1);
        zat2::PlayerNext(0);
        PaintScreen(0);
        zat2::PlayerSeek(0, c.target);
        EXPECT_EQ(Now(), c.after) << c.target;
    }
}

// Damage anywhere: random bytes overwritten in the fields, the palette, the frames or the
// trailer, or the file cut at a random length. Whatever the slot does, it stays inside
// the file, never writes to it, and leaves no scratch file behind.
TEST_F(BadInputTest, RandomDamageStaysInsideTheFile) {
    const Bytes sound = DamagedContainers().front().bytes;
    std::mt19937 random(20261220);
    auto pick = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const std::string noise = "0123456789 <-+\xC0\x0A\x05";
    for (int round = 0; round < 300; ++round) {
        Bytes b = sound;
        if (round % 4 == 3) {
            b.resize(pick(b.size()));
        } else {
            for (int n = 0; n <= round % 5; ++n)
                b[pick(b.size())] = std::uint8_t(noise[pick(noise.size())]);
        }
        SCOPED_TRACE(round);
        Write("bad.zat", b);
        Open();
        for (int i = 0; i < 5; ++i) zat2::PlayerNext(0);
        zat2::PlayerSeek(0, int(pick(12)) - 3);
        zat2::PlayerBack(0);
        zat2::PlayerBack(0);
        zat2::PlayerMove(0, 31, 41);
        zat2::PlayerNext(0);
        const int count = zat2::PlayerFrameCount(0);
        EXPECT_GE(count, 0);
        EXPECT_LE(count, 32767);
        EXPECT_LE(platform::OpenFileCount(), 1);
        EXPECT_FALSE(Exists("zatframe.pcx"));
        EXPECT_EQ(Read("bad.zat"), b);
        zat2::PlayerClose(0);
    }
}

}  // namespace
