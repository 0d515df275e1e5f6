// The Row/Column slider: the highlight on the grid lines, the shifts with their
// wrap-around, and the grid wiped by BlackenGrid.
#include <algorithm>

#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/puzzle/pass.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "tests/games/games_fixture.h"

namespace gamestest {
namespace {

// Plays the slider through scripted keys on the headless backend and compares what was recorded at
// each poll with independently worked-out boards and grid pictures. Since a poll shows the effect
// of the keys before it, the poll that takes Esc shows the final state. A table covers the single
// moves and edge stops, a second test follows the wrap-around shift by shift, and a third checks
// BlackenGrid without playing a game.
constexpr int kFrames = 3;
// The seed's board must not become sorted by any shift used below, since a solved board ends the
// game before the remaining keys are taken.
constexpr std::uint64_t kSeed = 11;

// With column true, index runs from 0 to 3 and the shift goes down; otherwise index is a row from
// 0 to 2 and the shift goes right.
struct Shift {
    bool column;
    int index;
};

struct HighlightCase {
    const char* name;
    std::vector<std::string> keys;
    GridPicture grid;  // after the last key
    // Listed in the order played, because crossing shifts do not commute: column 3 then row 2
    // takes the tile of cell 7 to 11 and on to 8, while the reverse order leaves it at 11.
    std::vector<Shift> shifts;
};

const std::vector<HighlightCase>& HighlightCases() {
    // Built once on the first call; being static, it outlives the returned reference.
    static const std::vector<HighlightCase> cases = {
        {"first pass highlights column 0", {kNoKey}, GridPicture().Column(0, 255), {}},
        {"Down on the first pass highlights a row at once", {kDown}, GridPicture().Row(1, 255), {}},
        {"Up at the top selects row 0 without moving", {kUp}, GridPicture().Row(0, 255), {}},
        {"Down at the bottom highlights row 2 again",
         {kDown, kDown, kDown},
         GridPicture().Row(2, 255),
         {}},
        {"Right at column 3 keeps column 3",
         {kRight, kRight, kRight, kRight},
         GridPicture().Column(3, 255),
         {}},
        {"Right with a row selected at column 3 switches to column 3",
         {kRight, kRight, kRight, kDown, kRight},
         GridPicture().Column(3, 255),
         {}},
        {"Left with a row selected at column 0 switches to column 0",
         {kDown, kLeft},
         GridPicture().Column(0, 255),
         {}},
        {"Up and Down leave the column", {kRight, kDown, kUp, kUp}, GridPicture().Row(0, 255), {}},
        // As arrows, "M" then "P" would select row 1, which Space would then shift.
        {"plain M and P are no arrows",
         {"M", "P", kSpace},
         GridPicture().Column(0, 255),
         {{true, 0}}},
        // As arrows, "K" would select column 1 and "H" row 0.
        {"plain K and H are no arrows",
         {kRight, kRight, kDown, "K", "H", kSpace},
         GridPicture().Row(1, 255),
         {{false, 1}}},
        {"Space before the first highlight does nothing",
         {kSpace},
         GridPicture().Column(0, 255),
         {}},
        {"Space after the first pass shifts column 0",
         {kSpace, kSpace},
         GridPicture().Column(0, 255),
         {{true, 0}}},
        {"a row shifts right", {kDown, kSpace}, GridPicture().Row(1, 255), {{false, 1}}},
        {"the last column and row shift",
         {kRight, kRight, kRight, kSpace, kDown, kDown, kSpace},
         GridPicture().Row(2, 255),
         {{true, 3}, {false, 2}}},
        {"a column shifted three times is restored",
         {kLeft, kSpace, kSpace, kSpace},
         GridPicture().Column(0, 255),
         {{true, 0}, {true, 0}, {true, 0}}},
        {"a row shifted four times is restored",
         {kUp, kSpace, kSpace, kSpace, kSpace},
         GridPicture().Row(0, 255),
         {{false, 0}, {false, 0}, {false, 0}, {false, 0}}},
    };
    return cases;
}

class SliderGameTest : public GamesTest {
  protected:
    // The wrap-around test plays on this board directly, while the table test deals the same one
    // again for every case.
    void SetUp() override {
        MakeAnimation(kFrames);
        SetUpShuffledBoard(kSeed);
    }
};

TEST_F(SliderGameTest, HighlightAndShifts) {
    for (const HighlightCase& c : HighlightCases()) {
        SCOPED_TRACE(c.name);
        // The game shifts the board in place, so each case needs a fresh deal, and the poll count
        // below must cover this case alone.
        SetUpShuffledBoard(kSeed);
        const Board start = board;
        for (const std::string& k : c.keys) backend().Script({k});
        backend().Script({kEsc});
        zatpuzzl::PlaySliderGame(board, kAnimation);

        ASSERT_EQ(polls.size(), c.keys.size() + 1);
        const Moment& seen = polls.back();
        // Only the last picture is compared, so a highlight left behind by an earlier key shows up
        // as a difference.
        EXPECT_EQ(c.grid.Differences(seen.pixels), "");
        Board expected = start;
        for (const Shift& s : c.shifts)
            expected = s.column ? ColumnShifted(expected, s.index) : RowShifted(expected, s.index);
        EXPECT_EQ(seen.board, expected);
        EXPECT_GT(seen.tileFrame, 0) << "a cell shows another tile than the board names";
        EXPECT_EQ(platform::OpenFileCount(), 0);
    }
}

TEST_F(SliderGameTest, ShiftsWrapAroundAndComeBackWhole) {
    // Column 1 three times, then row 2 four times; the poll after each Space sees it done.
    backend().Script(
        {kRight, kSpace, kSpace, kSpace, kDown, kDown, kSpace, kSpace, kSpace, kSpace, kEsc});
    const Board start = board;
    zatpuzzl::PlaySliderGame(board, kAnimation);
    ASSERT_EQ(polls.size(), 11u);

    // Tiles A, B, C of column 1 become C, A, B; then B, C, A; then A, B, C.
    const auto column = [](const Board& b) { return std::array<int, 3>{b[1], b[5], b[9]}; };
    const auto a = start[1], b = start[5], c = start[9];
    // Right is taken at poll 0 and the first Space at poll 1, so poll 2 is the first to see column
    // 1 shifted.
    EXPECT_EQ(column(polls[2].board), (std::array<int, 3>{c, a, b}));
    EXPECT_EQ(column(polls[3].board), (std::array<int, 3>{b, c, a}));
    // Comparing the whole board also shows that the other columns were left alone.
    EXPECT_EQ(polls[4].board, start);

    // Tiles of row 2 move right one cell per Space, the last coming in at the left.
    Board row = start;
    // The four Spaces for row 2 are keys 6 to 9, so their results appear at polls 7 to 10.
    for (int i = 7; i <= 10; ++i) {
        row = RowShifted(row, 2);
        EXPECT_EQ(polls[std::size_t(i)].board, row) << "after shift " << i - 6;
        EXPECT_GT(polls[std::size_t(i)].tileFrame, 0) << "after shift " << i - 6;
    }
    EXPECT_EQ(polls[10].board, start);
}

TEST_F(SliderGameTest, BlackenGridTouchesTheGridLinesAndNothingElse) {
    // A fill other than 0 makes both a missed grid pixel and a stray black one visible.
    graphics::FillScreen(7);
    zatpuzzl::BlackenGrid();

    const auto pixels = platform::Pixels();
    std::vector<std::uint8_t> expected(pixels.size(), 7);
    // Pixels lie row by row, 320 to a row: x 5, y 2 is index 645. A pixel listed twice where lines
    // cross does no harm.
    for (const auto& [x, y] : GridLinePixels()) expected[std::size_t(y * 320 + x)] = 0;
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), expected.begin()));
}

}  // namespace
}  // namespace gamestest
