// The board: the set-up and its shuffle against the same random numbers applied by hand,
// the invariant that every tile stands at the origin of its cell, and the order in which
// an exchange draws its two tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <random>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "tests/puzzle/puzzle_fixture.h"

namespace {

using namespace puzzletest;
using namespace zatpuzzl;

Board Identity() {
    Board b{};
    for (int k = 0; k < kCells; ++k) b[std::size_t(k)] = std::int16_t(k);
    return b;
}

// The shuffle the set-up must make from a seed: 50 exchanges of four draws each, column,
// row, column, row, applied in turn to the identity.
Board ShuffleBySeed(std::uint64_t seed) {
    platform::SeedRandom(seed);
    Board b = Identity();
    for (int i = 0; i < 50; ++i) {
        const int c1 = int(std::floor(4 * platform::Random()));
        const int r1 = int(std::floor(3 * platform::Random()));
        const int c2 = int(std::floor(4 * platform::Random()));
        const int r2 = int(std::floor(3 * platform::Random()));
        std::swap(b[std::size_t(r1 * 4 + c1)], b[std::size_t(r2 * 4 + c2)]);
    }
    return b;
}

class BoardTest : public PuzzleTest {
  protected:
    BoardTest() {
        MakeTileContainers("ANIM", 2);
        graphics::SetMode320x200();
    }

    Board board{};

    // Every cell shows frame 1 of the tile the board puts there, from the slot that stands
    // at the cell's origin; the board read back from the slots is the same.
    void ExpectBoardOnScreen() const {
        EXPECT_EQ(BoardOnScreen(), board);
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kColumns; ++col) {
                const int slot = board[std::size_t(CellNumber(col, row))];
                EXPECT_EQ(zat2::PlayerX(slot), TileX(col)) << "slot " << slot;
                EXPECT_EQ(zat2::PlayerY(slot), TileY(row)) << "slot " << slot;
                EXPECT_EQ(TileShownAt(TileX(col), TileY(row)), slot)
                    << "cell " << CellNumber(col, row);
            }
    }

    static bool IsPermutation(const Board& b) {
        Board sorted = b;
        std::sort(sorted.begin(), sorted.end());
        return sorted == Identity();
    }
};

class SetUpBoardSeeds : public BoardTest, public ::testing::WithParamInterface<std::uint64_t> {};

INSTANTIATE_TEST_SUITE_P(Seeds, SetUpBoardSeeds, ::testing::Values(1, 20240607, 0xC0FFEE));

TEST_P(SetUpBoardSeeds, TheBoardIsTheProductOfThe50ExchangesOfTheSeed) {
    const Board expected = ShuffleBySeed(GetParam());
    ASSERT_NE(expected, Identity());
    platform::FixRandomSeed(GetParam());
    graphics::FillScreen(7);

    SetUpBoard(board, "ANIM");
    EXPECT_EQ(board, expected);
    EXPECT_EQ(platform::OpenFileCount(), kCells) << "one open container per tile";
    ExpectBoardOnScreen();
    for (int k = 0; k < kCells; ++k) EXPECT_EQ(zat2::PlayerFrame(k), 1);

    // The grid lines and the strips right of and below the grid are cleared and stay so.
    const auto pixels = platform::Pixels();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool line = (x % kCellWidth == 0 && x <= kGridRight) ||
                              (y % kCellHeight == 0 && y <= kGridBottom);
            if (line || x > kGridRight || y > kGridBottom) {
                ASSERT_EQ(pixels[std::size_t(y * 320 + x)], 0) << x << "," << y;
            }
        }
    // The colour table holds the tiles' palette.
    std::vector<std::uint8_t> table(platform::DacTable().begin(), platform::DacTable().end());
    const graphics::Palette768 palette = TestPalette();
    EXPECT_EQ(table, std::vector<std::uint8_t>(palette.begin(), palette.end()));

    // Every set-up seeds again, so the same seed gives the same shuffle once more.
    for (int k = 0; k < kCells; ++k) zat2::PlayerClose(k);
    board = Identity();
    SetUpBoard(board, "ANIM");
    EXPECT_EQ(board, expected);
    EXPECT_EQ(platform::OpenFileCount(), kCells) << "no container is left open twice";
}

// Any sequence of exchanges, cells alike or not, keeps the board a permutation that matches
// the exchanges applied by hand, with every slot at the origin of its cell.
TEST_F(BoardTest, AnySequenceOfExchangesKeepsEveryTileAtTheOriginOfItsCell) {
    platform::FixRandomSeed(5);
    SetUpBoard(board, "ANIM");
    Board model = board;
    std::mt19937 pick(99);
    for (int i = 0; i < 300; ++i) {
        const int c1 = int(pick() % 4), r1 = int(pick() % 3);
        // Every seventh exchange is a cell with itself.
        const int c2 = i % 7 == 0 ? c1 : int(pick() % 4);
        const int r2 = i % 7 == 0 ? r1 : int(pick() % 3);
        SwapCells(board, c1, r1, c2, r2);
        std::swap(model[std::size_t(CellNumber(c1, r1))], model[std::size_t(CellNumber(c2, r2))]);
        ASSERT_EQ(board, model) << "exchange " << i;
        ASSERT_TRUE(IsPermutation(board));
        for (int c = 0; c < kCells; ++c) {
            ASSERT_EQ(zat2::PlayerX(board[std::size_t(c)]), TileX(c % 4)) << "exchange " << i;
            ASSERT_EQ(zat2::PlayerY(board[std::size_t(c)]), TileY(c / 4)) << "exchange " << i;
        }
        if (i % 50 == 0) ExpectBoardOnScreen();
    }
    ExpectBoardOnScreen();
}

TEST_F(BoardTest, AnExchangeOfACellWithItselfDrawsItsTileAgainInPlace) {
    platform::FixRandomSeed(5);
    SetUpBoard(board, "ANIM");
    const Board before = board;
    graphics::FillScreen(0);
    SwapCells(board, 2, 1, 2, 1);
    EXPECT_EQ(board, before);
    EXPECT_EQ(TileShownAt(TileX(2), TileY(1)), board[6]);
    EXPECT_EQ(TileShownAt(TileX(1), TileY(1)), -1) << "no other tile is drawn";
}

TEST_F(BoardTest, ACellOutsideTheGridChangesNothing) {
    platform::FixRandomSeed(5);
    SetUpBoard(board, "ANIM");
    const Board before = board;
    for (const auto& [c1, r1, c2, r2] : std::vector<std::array<int, 4>>{
             {4, 0, 0, 0}, {0, 3, 1, 1}, {-1, 0, 2, 2}, {1, 1, 0, -1}, {3, 2, 32767, 2}}) {
        SwapCells(board, c1, r1, c2, r2);
        EXPECT_EQ(board, before) << c1 << "," << r1 << " with " << c2 << "," << r2;
    }
    ExpectBoardOnScreen();
}

// A tile container that is missing shows nothing, yet its slot still takes part in every
// exchange, so the board and the positions stay whole.
TEST_F(BoardTest, AMissingTileContainerStillHasItsPlaceOnTheBoard) {
    std::filesystem::remove(dir() / "ANIM" / "t05.ZAT");
    platform::FixRandomSeed(7);
    SetUpBoard(board, "ANIM");
    EXPECT_EQ(board, ShuffleBySeed(7));
    EXPECT_EQ(platform::OpenFileCount(), kCells - 1);
    for (int c = 0; c < kCells; ++c) {
        const int slot = board[std::size_t(c)];
        EXPECT_EQ(zat2::PlayerX(slot), TileX(c % 4));
        EXPECT_EQ(zat2::PlayerY(slot), TileY(c / 4));
        // The cell of the missing tile keeps whatever was drawn there last.
        if (slot != 5) {
            EXPECT_EQ(TileShownAt(TileX(c % 4), TileY(c / 4)), slot) << "cell " << c;
        }
    }
}

// Two slots that overlap on the screen show which was drawn last: the one now in the second
// cell named, for either order of naming.
struct DrawOrder {
    int col1, row1, col2, row2;
    int drawnLast;
};
void PrintTo(const DrawOrder& o, std::ostream* out) {
    *out << "(" << o.col1 << "," << o.row1 << ") with (" << o.col2 << "," << o.row2 << ")";
}

class SwapCellsOrder : public BoardTest, public ::testing::WithParamInterface<DrawOrder> {};

INSTANTIATE_TEST_SUITE_P(Orders, SwapCellsOrder,
                         ::testing::Values(DrawOrder{0, 0, 1, 0, 0}, DrawOrder{1, 0, 0, 0, 1}));

TEST_P(SwapCellsOrder, TheTileNowInTheFirstCellIsDrawnFirst) {
    const DrawOrder& o = GetParam();
    board = Identity();
    zat2::PlayerOpen(0, 10, 10, "ANIM\\t00");
    zat2::PlayerOpen(1, 30, 10, "ANIM\\t01");
    graphics::FillScreen(0);

    SwapCells(board, o.col1, o.row1, o.col2, o.row2);
    EXPECT_EQ(board[0], 1);
    EXPECT_EQ(board[1], 0);
    // The two slots took each other's places.
    EXPECT_EQ(zat2::PlayerX(0), 30);
    EXPECT_EQ(zat2::PlayerX(1), 10);
    // Where they overlap, the tile drawn last is on top.
    const int drawnLast = o.drawnLast;
    const auto pixels = platform::Pixels();
    for (int x = 30; x < 10 + kTileWidth; ++x)
        ASSERT_EQ(pixels[std::size_t(10 * 320 + x)],
                  TilePixel(drawnLast, 1, x - zat2::PlayerX(drawnLast), 0))
            << "x " << x;
}

}  // namespace
