// The completion sequence: the frame the full animation takes over at, the playback that a
// key ends, the fade, and what it leaves behind.
#include <algorithm>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/games.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/keyboard.h"
#include "tests/games/games_fixture.h"

namespace gamestest {
namespace {

class FinaleTest : public GamesTest {
  protected:
    // The tiles set up, stepped on `steps` frames as game passes would, and put home.
    void SolvedTilesAfter(int frames, int steps) {
        MakeAnimation(frames);
        SetUpShuffledBoard(3);
        for (int i = 0; i < steps; ++i)
            for (int slot = 0; slot < 12; ++slot) zat2::PlayerNext(slot);
        SolveBoardDirectly();
        polls.clear();
        passes.clear();
        fileWork.clear();
    }

    std::vector<Moment> FinalePasses() const {
        std::vector<Moment> out;
        std::copy_if(passes.begin(), passes.end(), std::back_inserter(out),
                     [](const Moment& m) { return m.fullFrame > 0; });
        return out;
    }
};

struct TargetCase {
    const char* name;
    int frames;
    int steps;  // tile frames stepped on from frame 1
    int target;
};

TEST_F(FinaleTest, TheFullAnimationTakesOverOneFrameOnWhole) {
    const TargetCase cases[] = {
        {"tiles on frame 1", 5, 0, 2},          {"tiles on frame N - 1", 5, 3, 5},
        {"tiles on the last frame N", 5, 4, 1}, {"tiles looped round to frame 2", 5, 6, 3},
        {"a one-frame animation", 1, 0, 1},     {"a one-frame animation stepped on", 1, 3, 1},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        SolvedTilesAfter(c.frames, c.steps);
        WatchFileWork();
        PressDuringFinale(3);
        zatpuzzl::PlayFinale(kAnimation.Container());

        // The tiles give way unseen: the first thing shown after the display went blank is
        // the whole target frame, and every key poll sees a whole frame.
        std::vector<Moment> seen = fileWork;
        seen.insert(seen.end(), polls.begin(), polls.end());
        std::stable_sort(seen.begin(), seen.end(),
                         [](const Moment& a, const Moment& b) { return a.time < b.time; });
        const auto blank =
            std::find_if(seen.begin(), seen.end(), [](const Moment& m) { return m.blanked; });
        ASSERT_NE(blank, seen.end());
        const auto shown =
            std::find_if(blank, seen.end(), [](const Moment& m) { return !m.blanked; });
        ASSERT_NE(shown, seen.end());
        EXPECT_EQ(shown->fullFrame, c.target);
        ASSERT_FALSE(polls.empty());
        for (const Moment& m : polls) EXPECT_GT(m.fullFrame, 0) << "at " << m.time;
        // It keeps playing from there, through the fade, one frame per pass.
        const std::vector<Moment> played = FinalePasses();
        ASSERT_EQ(played.size(), 3u + 11u);
        for (std::size_t j = 0; j < played.size(); ++j)
            EXPECT_EQ(played[j].fullFrame, (c.target - 1 + int(j) + 1) % c.frames + 1) << j;
    }
}

TEST_F(FinaleTest, PlaysUntilAKeyAndFadesFromTheSavedColours) {
    // Five frames, so the animation starts over (reloading its palette) during the fade.
    SolvedTilesAfter(5, 2);
    // Typed during the last passes of the game: they must not end the playback.
    platform::PushKey("a");
    platform::PushKey(kSpace);
    PressDuringFinale(4, "1");
    zatpuzzl::PlayFinale(kAnimation.Container());

    const std::vector<Moment> shown = FinalePasses();
    ASSERT_EQ(shown.size(), 4u + 11u);
    const graphics::Palette768 saved = AnimationPalette();
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(shown[j].dac, Faded(saved, 0)) << j;
    for (int step = 0; step < 11; ++step)
        EXPECT_EQ(shown[std::size_t(4 + step)].dac, Faded(saved, 25 * step)) << "step " << step;
    for (std::size_t j = 1; j < shown.size(); ++j)
        EXPECT_GE(shown[j].time - shown[j - 1].time, 0.1 - 1e-9) << j;

    // The key that ended the playback is used up; the colours are nearly black, not black.
    EXPECT_FALSE(platform::KeyWaiting());
    const auto last = Faded(saved, 250);
    EXPECT_EQ(platform::DacTable(), last);
    EXPECT_NE(std::count(last.begin(), last.end(), 1), 0);
    EXPECT_EQ(std::count(last.begin(), last.end(), 2), 0);
    const auto pixels = platform::Pixels();
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0; }));
    EXPECT_EQ(platform::OpenFileCount(), 0);
}

TEST_F(FinaleTest, MissingContainersStillEndAfterAKeyAndTheFade) {
    MakeAnimation(2);
    // Tile 0 gives no frame count, and the full animation is gone.
    platform::DeleteFile(kAnimDir + "\\t00.ZAT");
    platform::DeleteFile(kAnimDir + "\\" + kAnimFile);
    SetUpShuffledBoard(3);
    SolveBoardDirectly();
    backend().Script({kNoKey, kNoKey, "q"});
    zatpuzzl::PlayFinale(kAnimation.Container());

    EXPECT_TRUE(backend().ScriptDone());
    EXPECT_FALSE(platform::KeyWaiting());
    EXPECT_EQ(platform::DacTable(), Faded(AnimationPalette(), 250));
    const auto pixels = platform::Pixels();
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0; }));
    EXPECT_EQ(platform::OpenFileCount(), 0);
}

// A tap (a click of either button) ends the playback as a key does; it is used up there.
TEST_F(FinaleTest, AClickEndsThePlaybackAsAKeyDoes) {
    SolvedTilesAfter(3, 0);
    // Made during the last passes of the game: it must not end the playback.
    platform::PushMouse({platform::MouseEvent::Kind::Press, platform::MouseButton::Left, 9, 9});
    backend().Script({kNoKey, kNoKey});
    backend().ScriptClick(40, 40, platform::MouseButton::Right);
    zatpuzzl::PlayFinale(kAnimation.Container());

    EXPECT_TRUE(backend().ScriptDone());
    EXPECT_GE(FinalePasses().size(), 2u + 11u);
    EXPECT_FALSE(platform::MouseWaiting());
    EXPECT_FALSE(platform::KeyWaiting());
    EXPECT_EQ(platform::DacTable(), Faded(AnimationPalette(), 250));
}

}  // namespace
}  // namespace gamestest
