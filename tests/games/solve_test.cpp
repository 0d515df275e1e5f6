// Both games played to the end on a known shuffle, by keys worked out from the board, and
// followed by the completion sequence.
#include <algorithm>
#include <functional>

#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/games.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/keyboard.h"
#include "tests/games/games_fixture.h"

namespace gamestest {
namespace {

constexpr int kFrames = 4;

struct SolveCase {
    const char* name;
    std::uint64_t seed;
    std::function<std::vector<std::string>(Board)> solution;
    void (*play)(Board&, const zatpuzzl::Animation&);
};

using SolveTest = GamesTest;

TEST_F(SolveTest, AShuffledBoardSolvedByKeysEndsInTheFinale) {
    const SolveCase cases[] = {
        {"Mix-Match", 5, SwapGameSolution, zatpuzzl::PlaySwapGame},
        {"Mix-Match, another shuffle", 2024, SwapGameSolution, zatpuzzl::PlaySwapGame},
        {"Row/Column slider", 5, SliderGameSolution, zatpuzzl::PlaySliderGame},
        {"Row/Column slider, another shuffle", 2024, SliderGameSolution, zatpuzzl::PlaySliderGame},
    };
    MakeAnimation(kFrames);
    keepPixels = false;
    for (const SolveCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpShuffledBoard(c.seed);
        ASSERT_FALSE(std::is_sorted(board.begin(), board.end()));
        const std::vector<std::string> keys = c.solution(board);
        for (const std::string& k : keys) backend().Script({k});
        PressDuringFinale(2);
        c.play(board, kAnimation);

        // One pass per key, the solving Space last; the tiles play in step in the cells the
        // board names all the way.
        std::vector<Moment> game;
        std::copy_if(polls.begin(), polls.end(), std::back_inserter(game),
                     [](const Moment& m) { return m.fullFrame == 0; });
        ASSERT_EQ(game.size(), keys.size());
        for (std::size_t i = 0; i < game.size(); ++i)
            ASSERT_GT(game[i].tileFrame, 0) << "pass " << i + 1;
        EXPECT_TRUE(std::is_sorted(board.begin(), board.end()));

        // The full animation goes on one frame after the tiles' last one.
        const auto finale = std::find_if(polls.begin(), polls.end(),
                                         [](const Moment& m) { return m.fullFrame > 0; });
        ASSERT_NE(finale, polls.end());
        EXPECT_EQ(finale->fullFrame, game.back().tileFrame % kFrames + 1);

        EXPECT_TRUE(backend().ScriptDone());
        EXPECT_FALSE(platform::KeyWaiting());
        EXPECT_EQ(platform::OpenFileCount(), 0);
        const auto pixels = platform::Pixels();
        EXPECT_TRUE(
            std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0; }));
    }
}

}  // namespace
}  // namespace gamestest
