// What both games share, as one table over the two: every pass steps all tiles and lasts a
// tenth of a second from its start, typed-ahead keys are taken one per pass, Esc closes every
// slot, and a board solved from the start ends after one pass.
#include <algorithm>

#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/games.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/keyboard.h"
#include "tests/games/games_fixture.h"

namespace gamestest {
namespace {

constexpr int kFrames = 4;
constexpr std::uint64_t kSeed = 7;

struct Game {
    const char* name;
    void (*play)(Board&, const zatpuzzl::Animation&);
    // Keys that move something but solve nothing on the seed's board.
    std::vector<std::string> someKeys;
};

const Game kGames[] = {
    {"Mix-Match", zatpuzzl::PlaySwapGame, {kRight, kSpace, kDown}},
    {"Row/Column slider", zatpuzzl::PlaySliderGame, {kDown, kSpace, kRight}},
};

class PassLoopTest : public GamesTest {
  protected:
    void SetUp() override { MakeAnimation(kFrames); }
};

TEST_F(PassLoopTest, EveryPassStepsAllTilesAndLastsATenthFromItsStart) {
    // The clock moves while the tiles are decoded: a pass that waited its tenth after the
    // decoding instead of from its start would come out longer.
    watcher().fileWorkSeconds = 0.04;
    WatchFileWork();
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.name);
        SetUpShuffledBoard(kSeed);
        for (int i = 0; i < 6; ++i) backend().Script({kNoKey});
        backend().Script({kEsc});
        game.play(board, kAnimation);

        ASSERT_EQ(polls.size(), 7u);
        // Each pass decoded its tiles after the clock had moved on from the pass's start.
        for (std::size_t i = 1; i < polls.size(); ++i)
            EXPECT_TRUE(std::any_of(fileWork.begin(), fileWork.end(),
                                    [&](const Moment& m) {
                                        return m.time > polls[i - 1].time + 0.039 &&
                                               m.time < polls[i].time;
                                    }))
                << "pass " << i + 1;
        for (std::size_t i = 0; i < polls.size(); ++i) {
            SCOPED_TRACE(i);
            // Pass i + 1 has stepped every tile from frame 1 on i + 1 times, looping at the end.
            EXPECT_EQ(polls[i].tileFrame, int(i + 1) % kFrames + 1);
            // From one poll to the next: the tenth of the pass and the millisecond the
            // headless poll takes, however long the decoding inside it was.
            if (i > 0) {
                EXPECT_NEAR(polls[i].time - polls[i - 1].time, 0.101, 1e-9);
            }
        }
    }
}

TEST_F(PassLoopTest, KeysTypedAheadAreTakenOnePerPass) {
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.name);
        SetUpShuffledBoard(kSeed);
        for (const std::string& k : game.someKeys) platform::PushKey(k);
        backend().Script({kNoKey, kEsc});
        game.play(board, kAnimation);

        // One pass for each waiting key, then the scripted ones; the boards seen at the
        // polls are those of the same keys handed over one at a time.
        ASSERT_EQ(polls.size(), game.someKeys.size() + 2);
        const std::vector<Moment> typedAhead = polls;
        SetUpShuffledBoard(kSeed);
        for (const std::string& k : game.someKeys) backend().Script({k});
        backend().Script({kNoKey, kEsc});
        game.play(board, kAnimation);
        ASSERT_EQ(polls.size(), typedAhead.size());
        for (std::size_t i = 0; i < polls.size(); ++i) {
            EXPECT_EQ(polls[i].board, typedAhead[i].board) << "poll " << i;
            EXPECT_EQ(polls[i].pixels, typedAhead[i].pixels) << "poll " << i;
        }
    }
}

TEST_F(PassLoopTest, EscInTheMiddleClosesEverySlotAndLeavesTheBoard) {
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.name);
        SetUpShuffledBoard(kSeed);
        for (const std::string& k : game.someKeys) backend().Script({k});
        backend().Script({kEsc});
        game.play(board, kAnimation);

        EXPECT_EQ(platform::OpenFileCount(), 0);
        EXPECT_TRUE(std::none_of(passes.begin(), passes.end(),
                                 [](const Moment& m) { return m.fullFrame > 0; }));
        // The board is left as the game had it and the screen keeps the tiles until the
        // mode changes.
        EXPECT_EQ(polls.back().board, board);
        EXPECT_GT(polls.back().tileFrame, 0);
    }
}

TEST_F(PassLoopTest, ABoardSolvedFromTheStartEndsAfterOnePass) {
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.name);
        SetUpShuffledBoard(kSeed);
        SolveBoardDirectly();
        backend().Script({game.someKeys.front()});
        PressDuringFinale(2);
        game.play(board, kAnimation);

        const auto gamePolls = std::count_if(polls.begin(), polls.end(),
                                             [](const Moment& m) { return m.fullFrame == 0; });
        EXPECT_EQ(gamePolls, 1);
        EXPECT_TRUE(backend().ScriptDone());
        EXPECT_TRUE(std::any_of(polls.begin(), polls.end(),
                                [](const Moment& m) { return m.fullFrame > 0; }));
        EXPECT_EQ(platform::OpenFileCount(), 0);
    }
}

}  // namespace
}  // namespace gamestest
