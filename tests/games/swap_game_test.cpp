// The Mix-Match game: the cursor and the mark on the grid lines, and the exchanges.
#include <algorithm>
#include <utility>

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

struct CursorCase {
    const char* name;
    std::vector<std::string> keys;
    GridPicture grid;                          // after the last key
    std::vector<std::pair<int, int>> swapped;  // cells exchanged, in order
    int marked = -1;  // the cell whose tile carries the mark's corners, if any
};

const std::vector<CursorCase>& CursorCases() {
    static const std::vector<CursorCase> cases = {
        {"first pass shows the cursor top left", {kNoKey}, GridPicture().Cell(0, 0, 255), {}},
        {"cursor walks", {kRight, kDown, kRight}, GridPicture().Cell(2, 1, 255), {}},
        {"edge arrows at the top left change nothing",
         {kLeft, kUp, kLeft},
         GridPicture().Cell(0, 0, 255),
         {}},
        {"edge arrows at the bottom right change nothing",
         {kRight, kRight, kRight, kDown, kDown, kRight, kDown, kRight},
         GridPicture().Cell(3, 2, 255),
         {}},
        // As arrows, "M" "P" "M" would end on (2, 1), and "K" "H" from (1, 1) on (0, 0).
        {"plain M and P are no arrows", {"M", "P", "M"}, GridPicture().Cell(0, 0, 255), {}},
        {"plain K and H are no arrows",
         {kRight, kDown, "K", "H"},
         GridPicture().Cell(1, 1, 255),
         {}},
        // The mark has corners over the tile as well, so it is not taken for the cursor.
        {"one Space marks the cell", {kRight, kSpace}, GridPicture().Cell(1, 0, 255), {}, 1},
        {"the mark stays as the cursor moves on",
         {kRight, kSpace, kDown, kRight},
         GridPicture().Cell(1, 0, 255).Cell(2, 1, 255),
         {},
         1},
        // The second Space wipes the first cell's outline, which is the cursor's own.
        {"the same cell twice exchanges nothing and hides the cursor",
         {kSpace, kSpace},
         GridPicture(),
         {{0, 0}}},
        {"the cursor stays hidden until it moves",
         {kSpace, kSpace, kNoKey, kRight},
         GridPicture().Cell(1, 0, 255),
         {{0, 0}}},
        // The wiped outline of the first cell takes the line it shares with the second.
        {"neighbours lose their shared line",
         {kSpace, kRight, kSpace},
         GridPicture().Cell(1, 0, 255).Cell(0, 0, 0),
         {{0, 1}}},
        {"vertical neighbours lose their shared line",
         {kDown, kSpace, kUp, kSpace},
         GridPicture().Cell(0, 0, 255).Cell(0, 1, 0),
         {{4, 0}}},
        {"distant cells exchange",
         {kSpace, kRight, kRight, kDown, kSpace},
         GridPicture().Cell(2, 1, 255),
         {{0, 6}}},
        // The cursor passes over the mark at (1, 0) and leaves it; the mark stays whole.
        {"the mark survives the cursor crossing it",
         {kRight, kSpace, kRight, kLeft, kLeft},
         GridPicture().Cell(0, 0, 255).Cell(1, 0, 255),
         {},
         1},
        {"the marked cell can be chosen after the cursor left it",
         {kRight, kSpace, kRight, kLeft, kLeft, kSpace},
         GridPicture().Cell(0, 0, 255).Cell(1, 0, 0),
         {{1, 0}}},
        {"Esc as the only key", {}, GridPicture(), {}},
    };
    return cases;
}

class SwapGameTest : public GamesTest {
  protected:
    void SetUp() override {
        MakeAnimation(kFrames);
        SetUpShuffledBoard(kSeed);
    }
};

TEST_F(SwapGameTest, CursorMarkAndExchangeOnTheGridLines) {
    for (const CursorCase& c : CursorCases()) {
        SCOPED_TRACE(c.name);
        SetUpShuffledBoard(kSeed);
        const Board start = board;
        for (const std::string& k : c.keys) backend().Script({k});
        backend().Script({kEsc});
        zatpuzzl::PlaySwapGame(board, kAnimation);

        // One pass per key, the Esc pass last: its poll sees every earlier key's drawing.
        ASSERT_EQ(polls.size(), c.keys.size() + 1);
        const Moment& seen = polls.back();
        EXPECT_EQ(c.grid.Differences(seen.pixels), "");
        Board expected = start;
        for (const auto& [a, b] : c.swapped)
            std::swap(expected[std::size_t(a)], expected[std::size_t(b)]);
        EXPECT_EQ(seen.board, expected);
        EXPECT_GT(seen.tileFrame, 0) << "a cell shows another tile than the board names";
        for (int cell = 0; cell < zatpuzzl::kCells; ++cell)
            EXPECT_EQ(TileIn(seen.pixels, cell).marked, cell == c.marked) << "cell " << cell;
        EXPECT_EQ(platform::OpenFileCount(), 0);
    }
}

}  // namespace
}  // namespace gamestest
