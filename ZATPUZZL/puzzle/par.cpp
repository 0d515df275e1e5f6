// Type 2's search is iterative deepening over the moves of the game (each column up or
// down, each row left or right, by one cell), bounded below by pattern databases: for a few
// sets of six tiles, the fewest moves that bring just those six home from wherever they
// stand, found once by a breadth-first search from the solved board. A set's count never
// exceeds the whole board's, so the largest of them is a bound that keeps the search exact.
#include "ZATPUZZL/puzzle/par.h"

#include <algorithm>
#include <array>
#include <memory>

namespace zatpuzzl {

int SwapPar(const Board& board) {
    std::array<bool, kCells> seen{};
    int cycles = 0;
    for (int start = 0; start < kCells; ++start) {
        if (seen[std::size_t(start)]) continue;
        ++cycles;
        for (int c = start; !seen[std::size_t(c)]; c = board[std::size_t(c)])
            seen[std::size_t(c)] = true;
    }
    return kCells - cycles;
}

std::optional<Exchange> SwapHint(const Board& board) {
    for (int cell = 0; cell < kCells; ++cell) {
        if (board[std::size_t(cell)] == cell) continue;
        for (int from = 0; from < kCells; ++from)
            if (board[std::size_t(from)] == cell)
                return Exchange{cell % kColumns, cell / kColumns, from % kColumns, from / kColumns};
    }
    return std::nullopt;
}

std::vector<Exchange> ShiftExchanges(const Shift& shift) {
    std::vector<Exchange> exchanges;
    if (shift.column) {
        const int col = shift.index;
        // Down: from the bottom up, A, B, C becomes C, A, B. Up: from the top down.
        if (shift.forward)
            for (int row = kRows - 2; row >= 0; --row)
                exchanges.push_back({col, row, col, row + 1});
        else
            for (int row = 0; row < kRows - 1; ++row) exchanges.push_back({col, row, col, row + 1});
    } else {
        const int row = shift.index;
        if (shift.forward)
            for (int col = kColumns - 2; col >= 0; --col)
                exchanges.push_back({col, row, col + 1, row});
        else
            for (int col = 0; col < kColumns - 1; ++col)
                exchanges.push_back({col, row, col + 1, row});
    }
    return exchanges;
}

Board Shifted(Board board, const Shift& shift) {
    for (const Exchange& e : ShiftExchanges(shift))
        std::swap(board[std::size_t(CellNumber(e.col1, e.row1))],
                  board[std::size_t(CellNumber(e.col2, e.row2))]);
    return board;
}

namespace {

constexpr int kMoves = 2 * (kColumns + kRows);
constexpr int kSetSize = 6;
constexpr std::size_t kPatterns = 12 * 12 * 12 * 12 * 12 * 12;
constexpr std::uint8_t kUnknown = 0xFF;

// The sets of tiles the databases follow: the top row with the left of the middle one, and
// the two left columns. The board turned half round, mirrored left to right or top to
// bottom is a board of the same game (each move becomes a move), so each database also
// bounds the tiles those turns bring onto its set: eight bounds from two databases.
constexpr std::array<std::array<int, kSetSize>, 2> kSets = {{
    {0, 1, 2, 3, 4, 5},
    {0, 4, 8, 1, 5, 9},
}};

// The cell a turn takes a cell to: none, half round, left to right, top to bottom.
constexpr int kTurns = 4;
constexpr int Turned(int turn, int cell) {
    const int col = cell % kColumns, row = cell / kColumns;
    switch (turn) {
        case 1:
            return kCells - 1 - cell;
        case 2:
            return CellNumber(kColumns - 1 - col, row);
        case 3:
            return CellNumber(col, kRows - 1 - row);
        default:
            return cell;
    }
}

using Cells = std::array<std::uint8_t, kCells>;

Shift MoveShift(int move) {
    if (move < 2 * kColumns) return {true, move / 2, move % 2 == 0};
    return {false, (move - 2 * kColumns) / 2, move % 2 == 0};
}

// moveTo[m][c]: the cell a tile in cell c stands in after move m.
const std::array<Cells, kMoves>& MoveTable() {
    static const auto table = [] {
        std::array<Cells, kMoves> t{};
        for (int m = 0; m < kMoves; ++m) {
            const Shift s = MoveShift(m);
            for (int cell = 0; cell < kCells; ++cell) {
                int col = cell % kColumns, row = cell / kColumns;
                if (s.column && col == s.index) row = (row + (s.forward ? 1 : kRows - 1)) % kRows;
                if (!s.column && row == s.index)
                    col = (col + (s.forward ? 1 : kColumns - 1)) % kColumns;
                t[std::size_t(m)][std::size_t(cell)] = std::uint8_t(CellNumber(col, row));
            }
        }
        return t;
    }();
    return table;
}

// The places of six tiles as one number, a base-12 digit each. Some numbers name no
// pattern (two tiles in one cell); the table is larger than it need be, and simpler to
// index.
std::uint32_t Rank(const std::uint8_t* places) {
    std::uint32_t index = 0;
    for (int i = 0; i < kSetSize; ++i) index = index * kCells + places[i];
    return index;
}

void Unrank(std::uint32_t index, std::uint8_t* places) {
    for (int i = kSetSize - 1; i >= 0; --i) {
        places[i] = std::uint8_t(index % kCells);
        index /= kCells;
    }
}

using Database = std::vector<std::uint8_t>;

Database Build(const std::array<int, kSetSize>& set) {
    const auto& moveTo = MoveTable();
    Database depth(kPatterns, kUnknown);
    std::vector<std::uint32_t> queue;
    queue.reserve(12 * 11 * 10 * 9 * 8 * 7);
    std::array<std::uint8_t, kSetSize> home{};
    for (int i = 0; i < kSetSize; ++i) home[std::size_t(i)] = std::uint8_t(set[std::size_t(i)]);
    const std::uint32_t start = Rank(home.data());
    depth[start] = 0;
    queue.push_back(start);
    for (std::size_t next = 0; next < queue.size(); ++next) {
        std::array<std::uint8_t, kSetSize> places{}, moved{};
        Unrank(queue[next], places.data());
        const std::uint8_t d = depth[queue[next]];
        for (int m = 0; m < kMoves; ++m) {
            for (int i = 0; i < kSetSize; ++i)
                moved[std::size_t(i)] = moveTo[std::size_t(m)][places[std::size_t(i)]];
            const std::uint32_t r = Rank(moved.data());
            if (depth[r] != kUnknown) continue;
            depth[r] = std::uint8_t(d + 1);
            queue.push_back(r);
        }
    }
    return depth;
}

const std::vector<Database>& Databases() {
    static const auto databases = [] {
        std::vector<Database> all;
        for (const auto& set : kSets) all.push_back(Build(set));
        return all;
    }();
    return databases;
}

struct Search {
    const std::array<Cells, kMoves>& moveTo = MoveTable();
    const std::vector<Database>& databases = Databases();
    std::uint64_t budget = 0;
    std::uint64_t looked = 0;
    int bound = 0;
    int nextBound = 0;
    std::vector<int> path;

    // place[t] is the cell tile t stands in.
    // Turned, tile t stands where tile Turned(t) stood, turned.
    int Bound(const Cells& place) const {
        int h = 0;
        for (std::size_t k = 0; k < kSets.size(); ++k)
            for (int turn = 0; turn < kTurns; ++turn) {
                std::array<std::uint8_t, kSetSize> places{};
                for (int i = 0; i < kSetSize; ++i)
                    places[std::size_t(i)] = std::uint8_t(
                        Turned(turn, place[std::size_t(Turned(turn, kSets[k][std::size_t(i)]))]));
                h = std::max<int>(h, databases[k][Rank(places.data())]);
            }
        return h;
    }

    // Moves that commute are made in one order only (columns left to right, rows top to
    // bottom), a column never twice running (twice down is once up), and a row at most twice
    // running and then rightwards (twice left is twice right, three times once the other way).
    static bool Allowed(int previous, int run, int move) {
        if (previous < 0) return true;
        const Shift a = MoveShift(previous), b = MoveShift(move);
        if (a.column != b.column) return true;
        if (a.index != b.index) return b.index > a.index;
        return !a.column && a.forward && b.forward && run == 1;
    }

    // True when a solution within the bound was found; `path` then holds it.
    bool Deepen(const Cells& place, int g, int previous, int run) {
        if (++looked > budget) return false;
        const int h = Bound(place);
        if (h == 0) return true;
        if (g + h > bound) {
            nextBound = std::min(nextBound, g + h);
            return false;
        }
        for (int m = 0; m < kMoves; ++m) {
            if (!Allowed(previous, run, m)) continue;
            Cells moved{};
            for (int t = 0; t < kCells; ++t)
                moved[std::size_t(t)] = moveTo[std::size_t(m)][place[std::size_t(t)]];
            path.push_back(m);
            if (Deepen(moved, g + 1, m, m == previous ? run + 1 : 1)) return true;
            path.pop_back();
            if (looked > budget) return false;
        }
        return false;
    }
};

}  // namespace

std::optional<std::vector<Shift>> SliderSolution(const Board& board, std::uint64_t budget) {
    Search search;
    search.budget = budget;
    Cells place{};
    for (int cell = 0; cell < kCells; ++cell)
        place[std::size_t(board[std::size_t(cell)])] = std::uint8_t(cell);
    search.bound = search.Bound(place);
    for (;;) {
        search.nextBound = 1 << 20;
        search.path.clear();
        if (search.Deepen(place, 0, -1, 0)) break;
        if (search.looked > budget) return std::nullopt;
        search.bound = search.nextBound;
    }
    std::vector<Shift> shifts;
    for (int m : search.path) shifts.push_back(MoveShift(m));
    return shifts;
}

std::optional<int> Par(int type, const Board& board) {
    if (type == 1) return SwapPar(board);
    const auto solution = SliderSolution(board);
    if (!solution) return std::nullopt;
    return int(solution->size());
}

std::size_t PreparePatternDatabases() {
    std::size_t bytes = 0;
    for (const Database& d : Databases()) bytes += d.size();
    return bytes;
}

}  // namespace zatpuzzl
