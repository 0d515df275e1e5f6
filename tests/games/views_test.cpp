// The goal picture (Tab) and the help (F1) in both games: what they show, and the board
// they give back pixel for pixel; and a held key that leaves no backlog behind.
#include <algorithm>

#include "ZATPUZZL/palette/palette.h"
#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/games.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/keyboard.h"
#include "tests/games/games_fixture.h"

namespace gamestest {
namespace {

constexpr int kFrames = 5;
constexpr std::uint64_t kSeed = 7;

const std::string kTab = "\t";
const std::string kF1{'\0', 59};

struct Game {
    const char* name;
    void (*play)(Board&, const zatpuzzl::Animation&);
    // Keys that leave a cursor and a mark, or a highlight, on the grid lines.
    std::vector<std::string> before;
};

const Game kGames[] = {
    {"Mix-Match", zatpuzzl::PlaySwapGame, {kSpace, kRight, kDown}},
    {"Row/Column slider", zatpuzzl::PlaySliderGame, {kDown, kSpace, kRight, kLeft, kUp}},
};

class ViewsTest : public GamesTest {
  protected:
    void SetUp() override { MakeAnimation(kFrames); }

    std::vector<Moment> Play(const Game& game, const std::vector<std::string>& keys) {
        SetUpShuffledBoard(kSeed);
        for (const std::string& k : keys) backend().Script({k});
        backend().Script({kEsc});
        game.play(board, kAnimation);
        EXPECT_EQ(polls.size(), keys.size() + 1);
        EXPECT_EQ(platform::OpenFileCount(), 0);
        return polls;
    }
};

// The goal plays in step with the tiles: closed after k passes, the board is what it would
// have been had the goal never been shown, tiles, cursor, mark and highlight alike.
TEST_F(ViewsTest, TheGoalPictureGivesTheBoardBackAsIfItHadNeverShown) {
    struct Dismiss {
        const char* what;
        std::string key;
    };
    const Dismiss dismissals[] = {
        {"Tab", kTab}, {"any key", "q"}, {"Esc", kEsc}, {"Space", kSpace}};
    for (const Game& game : kGames) {
        for (const Dismiss& d : dismissals) {
            SCOPED_TRACE(std::string(game.name) + ", closed by " + d.what);
            std::vector<std::string> withGoal = game.before;
            const std::size_t opened = withGoal.size();
            withGoal.push_back(kTab);
            withGoal.insert(withGoal.end(), 7, kNoKey);
            const std::size_t closed = withGoal.size();
            withGoal.push_back(d.key);
            withGoal.insert(withGoal.end(), 2, kNoKey);
            const std::vector<Moment> goal = Play(game, withGoal);

            std::vector<std::string> without = withGoal;
            std::fill(without.begin() + long(opened), without.begin() + long(closed) + 1, kNoKey);
            const std::vector<Moment> plain = Play(game, without);

            ASSERT_EQ(goal.size(), plain.size());
            for (std::size_t i = opened + 1; i <= closed; ++i) {
                // The whole animation, one frame on from the tiles' at each pass.
                EXPECT_EQ(goal[i].fullFrame, plain[i].tileFrame) << "poll " << i;
                EXPECT_GT(goal[i].fullFrame, 0) << "poll " << i;
            }
            for (std::size_t i = closed + 1; i < goal.size(); ++i) {
                EXPECT_TRUE(goal[i].pixels == plain[i].pixels) << "poll " << i;
                EXPECT_EQ(goal[i].dac, plain[i].dac) << "poll " << i;
                EXPECT_EQ(goal[i].board, plain[i].board) << "poll " << i;
            }
            EXPECT_GT(goal.back().tileFrame, 0);
        }
    }
}

// The help stands over the board, which stands still beneath it: once it is closed the game
// goes on as if the passes it was up had not been.
TEST_F(ViewsTest, TheHelpGivesBackWhatItCoveredPixelForPixel) {
    for (const Game& game : kGames) {
        for (const std::string& dismiss : {kF1, std::string("x"), kTab}) {
            SCOPED_TRACE(std::string(game.name) + ", closed by " + testing::PrintToString(dismiss));
            std::vector<std::string> withHelp = game.before;
            const std::size_t opened = withHelp.size();
            withHelp.push_back(kF1);
            withHelp.insert(withHelp.end(), 4, kNoKey);
            const std::size_t closed = withHelp.size();
            withHelp.push_back(dismiss);
            withHelp.insert(withHelp.end(), 2, kNoKey);
            const std::vector<Moment> help = Play(game, withHelp);

            // The same game without the help's passes.
            std::vector<std::string> without = withHelp;
            without.erase(without.begin() + long(opened), without.begin() + long(closed) + 1);
            without.insert(without.begin() + long(opened), kNoKey);
            const std::vector<Moment> plain = Play(game, without);

            // Over the board: white on black in the animation's own colours.
            const int ink = zatpuzzl::NearestColour(63, 63, 63);
            const int paper = zatpuzzl::NearestColour(0, 0, 0);
            const auto& shown = help[opened + 1].pixels;
            const auto inked = std::count(shown.begin(), shown.end(), std::uint8_t(ink));
            const auto papered = std::count(shown.begin(), shown.end(), std::uint8_t(paper));
            EXPECT_GT(inked, 1000);
            EXPECT_GT(papered, 20000);
            EXPECT_EQ(help[opened + 1].fullFrame, 0);
            for (std::size_t i = opened + 1; i <= closed; ++i)
                EXPECT_TRUE(help[i].pixels == shown) << "the help stands still, poll " << i;

            const std::size_t shift = closed - opened;
            for (std::size_t i = closed + 1; i < help.size(); ++i) {
                EXPECT_TRUE(help[i].pixels == plain[i - shift].pixels) << "poll " << i;
                EXPECT_EQ(help[i].board, plain[i - shift].board) << "poll " << i;
            }
        }
    }
}

// Space held for 1.5 s in the slider: a shift each pass while the key repeats, none after
// it is let go.
TEST_F(ViewsTest, AHeldKeyStopsWhenItIsLetGo) {
    SetUpShuffledBoard(kSeed);
    const double start = platform::Now();
    backend().HoldKey(kSpace, 1.5);
    onPoll = [&] {
        if (platform::Now() - start > 3.0 && !platform::KeyWaiting()) platform::PushKey(kEsc);
    };
    zatpuzzl::PlaySliderGame(board, kAnimation);
    onPoll = nullptr;

    double lastShift = 0;
    int shifts = 0;
    for (std::size_t i = 1; i < polls.size(); ++i)
        if (polls[i].board != polls[i - 1].board) {
            ++shifts;
            lastShift = polls[i].time - start;
        }
    EXPECT_LT(lastShift, 1.5 + 0.25) << "shifts went on after the key was let go";
    EXPECT_GE(shifts, 9);
    EXPECT_LE(shifts, 12);
}

}  // namespace
}  // namespace gamestest
