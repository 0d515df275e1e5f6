// Par and hints: Type 1 against the cycles counted by hand, Type 2 against a breadth-first
// search from the solved board and against boards made by a known number of shifts; each
// hint lowers par by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "ZATPUZZL/puzzle/par.h"

namespace {

using namespace zatpuzzl;

Board Solved() {
    Board b{};
    for (int k = 0; k < kCells; ++k) b[std::size_t(k)] = std::int16_t(k);
    return b;
}

Board RandomBoard(std::mt19937& rng) {
    Board b = Solved();
    std::shuffle(b.begin(), b.end(), rng);
    return b;
}

std::vector<Shift> AllShifts() {
    std::vector<Shift> all;
    for (int c = 0; c < kColumns; ++c)
        all.push_back({true, c, true}), all.push_back({true, c, false});
    for (int r = 0; r < kRows; ++r)
        all.push_back({false, r, true}), all.push_back({false, r, false});
    return all;
}

Board Exchanged(Board b, const Exchange& e) {
    std::swap(b[std::size_t(CellNumber(e.col1, e.row1))],
              b[std::size_t(CellNumber(e.col2, e.row2))]);
    return b;
}

TEST(SwapPar, IsTwelveLessTheCycles) {
    // Hand-counted boards: solved, one exchange, a 3-cycle plus a 2-cycle, one 12-cycle.
    struct Case {
        Board board;
        int par;
    } cases[] = {
        {Solved(), 0},
        {{1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1},
        {{1, 2, 0, 4, 3, 5, 6, 7, 8, 9, 10, 11}, 3},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}, 11},
    };
    for (const Case& c : cases) EXPECT_EQ(SwapPar(c.board), c.par);
}

TEST(SwapPar, HintsOnRandomBoardsEachLowerParByOneAndBringATileHome) {
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        Board b = RandomBoard(rng);
        for (int par = SwapPar(b); par > 0; --par) {
            const auto hint = SwapHint(b);
            ASSERT_TRUE(hint);
            const Board after = Exchanged(b, *hint);
            const int homeBefore = int(
                std::count_if(b.begin(), b.end(), [&, k = 0](auto t) mutable { return t == k++; }));
            const int homeAfter = int(std::count_if(
                after.begin(), after.end(), [&, k = 0](auto t) mutable { return t == k++; }));
            EXPECT_GT(homeAfter, homeBefore);
            EXPECT_EQ(SwapPar(after), par - 1);
            b = after;
        }
        EXPECT_EQ(b, Solved());
        EXPECT_FALSE(SwapHint(b));
    }
}

TEST(SliderPar, MatchesABreadthFirstSearchToDepthSix) {
    // Every board within six shifts of the solved one, with its distance.
    std::map<Board, int> depth{{Solved(), 0}};
    std::vector<Board> layer{Solved()};
    for (int d = 1; d <= 6; ++d) {
        std::vector<Board> next;
        for (const Board& b : layer)
            for (const Shift& s : AllShifts()) {
                const Board n = Shifted(b, s);
                if (depth.emplace(n, d).second) next.push_back(n);
            }
        layer = std::move(next);
    }
    // Test a spread of them: all up to depth 3, then every 37th.
    int checked = 0;
    int index = 0;
    for (const auto& [board, d] : depth) {
        if (d > 3 && index++ % 37 != 0) continue;
        const auto solution = SliderSolution(board);
        ASSERT_TRUE(solution);
        ASSERT_EQ(int(solution->size()), d);
        Board b = board;
        for (const Shift& s : *solution) b = Shifted(b, s);
        ASSERT_EQ(b, Solved());
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

TEST(SliderPar, BoardsOfKRandomShiftsHaveParAtMostKAndHintsLowerIt) {
    std::mt19937 rng(11);
    const auto all = AllShifts();
    for (int k = 1; k <= 20; ++k) {
        Board b = Solved();
        for (int i = 0; i < k; ++i) b = Shifted(b, all[rng() % all.size()]);
        const auto par = Par(2, b);
        ASSERT_TRUE(par);
        EXPECT_LE(*par, k);
        // A hint is the first shift of a shortest solution: par falls by one each time.
        for (int p = *par; p > 0; --p) {
            const auto solution = SliderSolution(b);
            ASSERT_TRUE(solution);
            ASSERT_EQ(int(solution->size()), p);
            b = Shifted(b, solution->front());
            EXPECT_EQ(Par(2, b), p - 1);
        }
        EXPECT_EQ(b, Solved());
    }
}

TEST(SliderPar, ARandomArrangementIsSolvedOrGivenUpWithinTheBudget) {
    std::mt19937 rng(3);
    for (int i = 0; i < 20; ++i) {
        const Board b = RandomBoard(rng);
        const auto solution = SliderSolution(b);
        ASSERT_TRUE(solution);
        Board after = b;
        for (const Shift& s : *solution) after = Shifted(after, s);
        EXPECT_EQ(after, Solved());
        // A budget far too small gives no par rather than a wrong one.
        if (solution->size() > 3) {
            EXPECT_FALSE(SliderSolution(b, 10));
        }
    }
}

}  // namespace
