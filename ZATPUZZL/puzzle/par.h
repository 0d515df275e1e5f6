// Par: the fewest moves that solve a board, and hints that make one move of a shortest
// solution. Type 1 has an exact answer from the board's cycles; Type 2 is searched.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/moves.h"

namespace zatpuzzl {

// Type 1: twelve less the number of cycles of the arrangement (a tile at home is a cycle
// of its own), since each exchange can split one cycle in two and no more.
int SwapPar(const Board& board);
// An exchange that brings a tile home: the first cell not holding its own tile, and the
// cell its tile stands in. It lowers par by one. Nothing on a solved board.
std::optional<Exchange> SwapHint(const Board& board);

// One move of Type 2: a column shifted by one cell down (`forward`) or up, or a row right
// (`forward`) or left, the tile falling off one end coming in at the other.
struct Shift {
    bool column = true;
    int index = 0;  // the column 0 to 3, or the row 0 to 2
    bool forward = true;
    bool operator==(const Shift&) const = default;
};
Board Shifted(Board board, const Shift& shift);
// The exchanges SwapCells makes for a shift, in order.
std::vector<Exchange> ShiftExchanges(const Shift& shift);

// How many positions a search may look at before it gives up: about a second on one core
// (every board the shuffle makes needs far fewer; see bench/).
inline constexpr std::uint64_t kSliderSearchBudget = 1'000'000;

// A shortest sequence of shifts that solves the board (empty when it is solved), or nothing
// when the search used up `budget` positions first. The lower bounds come from pattern
// databases built on the first call.
std::optional<std::vector<Shift>> SliderSolution(const Board& board,
                                                 std::uint64_t budget = kSliderSearchBudget);

// The par of a board of either type; nothing when Type 2's search ran out of budget.
std::optional<int> Par(int type, const Board& board);

// Builds the pattern databases now if they are not yet; their size in bytes.
std::size_t PreparePatternDatabases();

}  // namespace zatpuzzl
