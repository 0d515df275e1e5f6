/*
 * Makes test animations whose pixel values tell the frame and the tile, reads those values back
 * from the screen, and works out the keys that solve a board. MakeAnimation draws with FullPixel;
 * TileIn and FullFrameShown undo the same numbering, so that Look can sum up a screen as a Moment.
 * Hooks set in the constructor call Look at key polls and at waits other than the retrace, filling
 * polls and passes while the game runs, and the set-up methods empty those lists again.
 * MakeAnimation has to run before the others, as it makes the files in kAnimDir and stores the
 * frame count Look goes by.
 */
#include "tests/games/games_fixture.h"

#include <algorithm>
#include <deque>
#include <map>
#include <sstream>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/main.h"
#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/puzzle/pass.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "platform/keyboard.h"
#include "tools/solve/solve_keys.h"

namespace gamestest {

using zatpuzzl::kCellHeight;
using zatpuzzl::kCells;
using zatpuzzl::kCellWidth;
using zatpuzzl::kColumns;
using zatpuzzl::kGridBottom;
using zatpuzzl::kGridRight;
using zatpuzzl::kRows;

// An extended key is two bytes, a zero and then the scan code. The braces build the string from
// characters, because a plain literal would end at the zero.
const std::string kRight{'\0', platform::kScanRight};
const std::string kLeft{'\0', platform::kScanLeft};
const std::string kUp{'\0', platform::kScanUp};
const std::string kDown{'\0', platform::kScanDown};

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Zeros go in front up to `width`, so Padded(3, 5) is "00003"; a value already wider is left
// whole, as max keeps the count of zeros from going negative.
std::string Padded(int value, int width) {
    std::string text = std::to_string(value);
    return std::string(std::size_t(std::max(0, width - int(text.size()))), '0') + text;
}

// The cell whose tile covers (x, y), or -1 on the grid lines and beyond.
int CellAt(int x, int y) {
    if (x >= kGridRight || y >= kGridBottom) return -1;
    if (x % kCellWidth == 0 || y % kCellHeight == 0) return -1;
    return zatpuzzl::CellNumber(x / kCellWidth, y / kCellHeight);
}

// There is no bounds check: the vector has to hold a whole screen of 64000 bytes, and x and y have
// to lie on it.
std::uint8_t At(const std::vector<std::uint8_t>& pixels, int x, int y) {
    return pixels[std::size_t(y * kWidth + x)];
}

}  // namespace

// A tile is one flat value, 1 + 12 * (frame - 1) + cell: cell 5 of frame 2 is 18. Whatever lies
// outside the tiles, beyond the grid too, is kGridLineColour + frame, so those pixels give the
// frame as well. TileIn and FullFrameShown depend on this numbering and must change with it.
std::uint8_t FullPixel(int frame, int x, int y) {
    const int cell = CellAt(x, y);
    if (cell < 0) return std::uint8_t(kGridLineColour + frame);
    return std::uint8_t(1 + kCells * (frame - 1) + cell);
}

// The three parts stay within 0 to 63, the range of a VGA colour. They depend on i modulo 64, so
// entries 64 apart look alike; the tests tell tiles apart by pixel value, not by colour.
graphics::Palette768 AnimationPalette() {
    graphics::Palette768 p{};
    for (std::size_t i = 0; i < 256; ++i) {
        p[i * 3] = std::uint8_t(i * 5 % 64);
        p[i * 3 + 1] = std::uint8_t(i * 11 % 64);
        p[i * 3 + 2] = std::uint8_t(63 - i % 64);
    }
    return p;
}

// The colours expected at fade step k, rounded down. At k = 0 nothing changes; 63 becomes 56 at k
// = 25 and 1 at k = 250, where parts below 43 reach 0.
std::array<std::uint8_t, 768> Faded(const graphics::Palette768& saved, int k) {
    std::array<std::uint8_t, 768> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::uint8_t(saved[i] * (256 - k) / 256);
    return out;
}

// Reads the tile value from the middle of the cell and then demands it of the other pixels, apart
// from cursor marks in the corners. An empty view comes back for a tile that is not whole, such as
// one half drawn or with text over it.
TileView TileIn(const std::vector<std::uint8_t>& pixels, int cell) {
    const int left = zatpuzzl::TileX(cell % kColumns);
    const int top = zatpuzzl::TileY(cell / kColumns);
    const int right = left + zatpuzzl::kTileWidth - 1, bottom = top + zatpuzzl::kTileHeight - 1;
    constexpr int k = zatpuzzl::kMarkCorner;
    // Whether a border pixel belongs to a corner mark: it lies on an edge, within k pixels of an
    // end of that edge.
    auto corner = [&](int x, int y) {
        return ((y == top || y == bottom) && (x - left < k || right - x < k)) ||
               ((x == left || x == right) && (y - top < k || bottom - y < k));
    };
    const std::uint8_t v =
        At(pixels, left + zatpuzzl::kTileWidth / 2, top + zatpuzzl::kTileHeight / 2);
    int corners = 0, marks = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const std::uint8_t p = At(pixels, x, y);
            if (corner(x, y)) {
                ++corners;
                if (p == zatpuzzl::kCursorColour) {
                    ++marks;
                    continue;
                }
            }
            // A corner pixel without the cursor colour falls through to here and has to match the
            // tile like the rest.
            if (p != v) return {};
        }
    // The marks are either all there or not there at all; some without the others means a cursor
    // half drawn.
    if (marks != 0 && marks != corners) return {};
    // Values of 1 to 192 stand for 16 frames of 12 tiles, so an animation with more frames could
    // not be read back here.
    if (v < 1 || v > kCells * 16) return {};
    // FullPixel backwards: 18 gives tile 17 % 12 = 5 and frame 17 / 12 + 1 = 2.
    return {(v - 1) % kCells, (v - 1) / kCells + 1, marks != 0};
}

int FullFrameShown(const std::vector<std::uint8_t>& pixels, int frames, bool* banner) {
    if (banner) *banner = false;
    if (pixels.size() != std::size_t(kWidth * kHeight)) return 0;
    // The top left pixel is on a grid line, so it alone names the frame that the rest of the
    // screen is then held against.
    const int f = pixels[0] - kGridLineColour;
    if (f < 1 || f > frames) return 0;
    bool covered = false;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t v = At(pixels, x, y);
            if (v == FullPixel(f, x, y)) continue;
            // Differences pass as a banner from kBannerTop down, and there just in the values 0
            // and 255; another one means the frame is not whole.
            if (y < kBannerTop || (v != 0 && v != 255)) return 0;
            covered = true;
        }
    if (banner) *banner = covered;
    return f;
}

// Outlines are kept in the order they are added and painted in that order by Differences, so where
// two share a side the later colour wins. Returning the picture lets calls be chained.
GridPicture& GridPicture::Outline(int x1, int y1, int x2, int y2, int colour) {
    outlines_.push_back({x1, y1, x2, y2, colour});
    return *this;
}

// The outline runs along the grid lines on both sides of the cell, so neighbouring cells share a
// line.
GridPicture& GridPicture::Cell(int col, int row, int colour) {
    return Outline(col * kCellWidth, row * kCellHeight, (col + 1) * kCellWidth,
                   (row + 1) * kCellHeight, colour);
}

GridPicture& GridPicture::Column(int col, int colour) {
    return Outline(col * kCellWidth, 0, (col + 1) * kCellWidth, kGridBottom, colour);
}

GridPicture& GridPicture::Row(int row, int colour) {
    return Outline(0, row * kCellHeight, kGridRight, (row + 1) * kCellHeight, colour);
}

// Grid pixels under no outline are expected to be 0. The result is empty when the picture matches;
// otherwise it names the first eight pixels that differ and, beyond eight, the total, which keeps
// a failure message short.
std::string GridPicture::Differences(const std::vector<std::uint8_t>& pixels) const {
    std::map<std::pair<int, int>, int> expected;
    for (const auto& p : GridLinePixels()) expected[p] = 0;
    for (const auto& [x1, y1, x2, y2, colour] : outlines_)
        for (auto& [p, c] : expected) {
            const auto [x, y] = p;
            const bool onSide = ((x == x1 || x == x2) && y >= y1 && y <= y2) ||
                                ((y == y1 || y == y2) && x >= x1 && x <= x2);
            if (onSide) c = colour;
        }
    std::ostringstream out;
    int count = 0;
    for (const auto& [p, c] : expected) {
        const int seen = At(pixels, p.first, p.second);
        if (seen == c) continue;
        if (++count <= 8)
            out << "(" << p.first << "," << p.second << ") is " << seen << ", not " << c << "; ";
    }
    if (count > 8) out << count << " pixels differ";
    return out.str();
}

// Both ends are included, because the lines at kGridRight and kGridBottom close the grid.
std::vector<std::pair<int, int>> GridLinePixels() {
    std::vector<std::pair<int, int>> line;
    for (int y = 0; y <= kGridBottom; ++y)
        for (int x = 0; x <= kGridRight; ++x)
            if (x % kCellWidth == 0 || y % kCellHeight == 0) line.push_back({x, y});
    return line;
}

// ---- Solving by keys -------------------------------------------------------------------

namespace {

using zatsolve::WalkCursor;

// The slider's moves: 0 to 3 shift a column down, 4 to 6 a row right.
constexpr int kMoves = kColumns + kRows;

Board Apply(Board board, int move) {
    return move < kColumns ? ColumnShifted(board, move) : RowShifted(board, move - kColumns);
}

// Where the content of cell `cell` goes under `move`.
int Destination(int move, int cell) {
    // This has to agree with ColumnShifted and RowShifted: the solver plans with Destination and
    // then moves the tiles with Apply.
    int col = cell % kColumns, row = cell / kColumns;
    if (move < kColumns) {
        if (col == move) row = (row + 1) % kRows;
    } else if (row == move - kColumns) {
        col = (col + 1) % kColumns;
    }
    return zatpuzzl::CellNumber(col, row);
}

// A move undone: the same shift once less than a full turn.
std::vector<int> Inverse(const std::vector<int>& moves) {
    // Going backwards undoes the last move first. A column is back after 3 shifts and a row after
    // 4, so the inverse of {0, 4} is {4, 4, 4, 0, 0}.
    std::vector<int> back;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        const int turns = *it < kColumns ? kRows : kColumns;
        for (int i = 1; i < turns; ++i) back.push_back(*it);
    }
    return back;
}

// For each cell, the cell its content ends up in after the moves in turn. A single move 4 gives 0
// to 1, 1 to 2, 2 to 3 and 3 to 0.
std::array<int, kCells> CellPermutation(const std::vector<int>& moves) {
    std::array<int, kCells> where{};
    for (int c = 0; c < kCells; ++c) {
        where[std::size_t(c)] = c;
        for (int m : moves) where[std::size_t(c)] = Destination(m, where[std::size_t(c)]);
    }
    return where;
}

// A row and a column shift and their undoing: the tiles of three cells go round and every
// other stays. Returns the moves and the three cells x -> y -> z -> x.
std::vector<int> ThreeCycle(std::array<int, 3>& cells) {
    // Two columns or two rows do not touch each other, so their sequence moves nothing. A column
    // and a row cross in one cell, and that leaves three cells moved. The first hit is a = 0, b =
    // 4, the moves 0 4 0 0 4 4 4, which take cell 0 to 3, 3 to 8 and 8 to 0.
    for (int a = 0; a < kMoves; ++a)
        for (int b = 0; b < kMoves; ++b) {
            // a b a' b'
            std::vector<int> seq{a, b};
            for (int m : Inverse({a})) seq.push_back(m);
            for (int m : Inverse({b})) seq.push_back(m);
            const auto where = CellPermutation(seq);
            std::vector<int> moved;
            for (int c = 0; c < kCells; ++c)
                if (where[std::size_t(c)] != c) moved.push_back(c);
            if (moved.size() != 3) continue;
            const int x = moved[0];
            const int y = where[std::size_t(x)];
            cells = {x, y, where[std::size_t(y)]};
            return seq;
        }
    return {};
}

// The shortest moves that bring the contents of cells `from` to cells `to`.
std::vector<int> Bring(std::array<int, 3> from, std::array<int, 3> to) {
    // A breadth-first search over where the three contents are, at most 12 * 11 * 10 = 1320
    // states. Each state keeps the one it was first reached from and the move that led there, so
    // the path is a shortest one.
    std::map<std::array<int, 3>, std::pair<std::array<int, 3>, int>> cameFrom;
    std::deque<std::array<int, 3>> queue{from};
    cameFrom[from] = {from, -1};
    while (!queue.empty()) {
        const auto at = queue.front();
        queue.pop_front();
        if (at == to) break;
        for (int m = 0; m < kMoves; ++m) {
            const std::array<int, 3> next{Destination(m, at[0]), Destination(m, at[1]),
                                          Destination(m, at[2])};
            if (cameFrom.count(next)) continue;
            cameFrom[next] = {at, m};
            queue.push_back(next);
        }
    }
    std::vector<int> moves;
    // Followed from the goal back to the start, hence the reverse below. Equal `from` and `to`
    // give no moves, and a goal never reached would make at() throw.
    for (auto at = to; at != from; at = cameFrom.at(at).first)
        moves.push_back(cameFrom.at(at).second);
    std::reverse(moves.begin(), moves.end());
    return moves;
}

// Counts the pairs that stand in the wrong order; an odd count means an odd number of exchanges
// away from solved.
bool OddPermutation(const Board& board) {
    int inversions = 0;
    for (int i = 0; i < kCells; ++i)
        for (int j = i + 1; j < kCells; ++j)
            if (board[std::size_t(i)] > board[std::size_t(j)]) ++inversions;
    return inversions % 2 == 1;
}

// The shifts that solve a board: one row shift (an odd permutation) if the board needs
// it, then three-cycles that each bring one tile home and move no home tile.
std::vector<int> SliderMoves(Board board) {
    std::vector<int> moves;
    const auto solved = [&] { return std::is_sorted(board.begin(), board.end()); };
    // The game ends the moment the board is solved, which may come half way through a
    // sequence (a column shift can undo a three-cycle of that column).
    const auto apply = [&](const std::vector<int>& seq) {
        for (int m : seq) {
            if (solved()) return;
            board = Apply(board, m);
            moves.push_back(m);
        }
    };
    // A row shift is a cycle of four, which is odd, while column shifts and three-cycles are even.
    // Without this step an odd board could end with two tiles exchanged, which no three-cycle puts
    // right.
    if (OddPermutation(board)) apply({kColumns});
    std::array<int, 3> cycle{};
    const std::vector<int> threeCycle = ThreeCycle(cycle);
    for (;;) {
        std::vector<int> misplaced;
        for (int c = 0; c < kCells; ++c)
            if (board[std::size_t(c)] != c) misplaced.push_back(c);
        if (misplaced.empty()) break;
        // Tile t lies in cell a and belongs in cell t, which is therefore misplaced too. The board
        // is even here, so a third misplaced cell b exists: two alone would be a single exchange,
        // which is odd.
        const int a = misplaced[0];
        const int t = board[std::size_t(a)];
        const int b = *std::find_if(misplaced.begin(), misplaced.end(),
                                    [&](int c) { return c != a && c != t; });
        // The cells a, t and b are brought onto the cycle, turned, and taken back by the inverse.
        // The net effect is that tile t goes from a to its home, the content of t goes to b and
        // that of b to a; the other cells end as they were.
        const std::vector<int> there = Bring({a, t, b}, cycle);
        apply(there);
        apply(threeCycle);
        apply(Inverse(there));
    }
    return moves;
}

}  // namespace

std::vector<std::string> SwapGameSolution(Board board) {
    return zatsolve::SwapSolution(board);
}

// Follows the cursor from the top left cell and the line now selected, and adds arrows just where
// a move needs another line. The moves 0, 0, 4 become Left, Space, Space, Up, Space.
std::vector<std::string> SliderGameSolution(Board board) {
    std::vector<std::string> keys;
    int col = 0, row = 0;
    enum { kNothing, kColumn, kRow } selected = kNothing;
    for (int move : SliderMoves(board)) {
        // A column that is still selected under the cursor needs no arrows, so repeated shifts
        // cost one Space each. In a middle column, Left and Right select it and bring the cursor
        // back.
        if (move < kColumns && !(selected == kColumn && col == move)) {
            // Left and Right select the cursor column even where the cursor cannot move.
            if (col == move && col == kColumns - 1)
                keys.push_back(kRight);
            else if (col == move && col == 0)
                keys.push_back(kLeft);
            else if (col == move)
                keys.insert(keys.end(), {kLeft, kRight});
            for (; col < move; ++col) keys.push_back(kRight);
            for (; col > move; --col) keys.push_back(kLeft);
            selected = kColumn;
        }
        // Negative for a column move, which is why the test below looks at `move` first.
        const int r = move - kColumns;
        if (move >= kColumns && !(selected == kRow && row == r)) {
            if (row == r && row == kRows - 1)
                keys.push_back(kDown);
            else if (row == r && row == 0)
                keys.push_back(kUp);
            else if (row == r)
                keys.insert(keys.end(), {kUp, kDown});
            for (; row < r; ++row) keys.push_back(kDown);
            for (; row > r; --row) keys.push_back(kUp);
            selected = kRow;
        }
        keys.push_back(kSpace);
    }
    return keys;
}

// Reads from `board` and writes to the copy, so no tile is overwritten before it has moved; the
// bottom one wraps to the top.
Board ColumnShifted(Board board, int col) {
    Board out = board;
    for (int row = 0; row < kRows; ++row)
        out[std::size_t(zatpuzzl::CellNumber(col, (row + 1) % kRows))] =
            board[std::size_t(zatpuzzl::CellNumber(col, row))];
    return out;
}

// The same to the right, with the last column wrapping to the first.
Board RowShifted(Board board, int row) {
    Board out = board;
    for (int col = 0; col < kColumns; ++col)
        out[std::size_t(zatpuzzl::CellNumber((col + 1) % kColumns, row))] =
            board[std::size_t(zatpuzzl::CellNumber(col, row))];
    return out;
}

// ---- The fixture -------------------------------------------------------------------------

GamesTest::GamesTest() {
    graphics::DetectAdapter();
    backend().SetTimeLimit(600);
    // The Moment is stored before onPoll runs, so a test's onPoll finds the present screen in
    // polls.back().
    backend().SetPollHook([this](platform::HeadlessBackend&) {
        polls.push_back(Look(keepPixels));
        if (onPoll) onPoll();
    });
    backend().SetWaitHook([this](platform::HeadlessBackend&, bool retrace) {
        if (retrace) return;
        Moment m = Look(keepPixels);
        // The order of the tests matters: the count goes up just on passes that show a whole frame
        // of the full animation on a lit display. The key is pushed once, when the count equals
        // pressAt_.
        if (m.fullFrame > 0 && !m.blanked && ++finalePasses_ == pressAt_)
            platform::PushKey(pressKey_);
        passes.push_back(std::move(m));
    });
}

GamesTest::~GamesTest() {
    zatpuzzl::ResetForTesting();
    // The fixture's own backend serves the rest of the tear-down.
    platform::SetBackend(&HeadlessTest::backend());
}

// These moments carry no pixels, whatever keepPixels says. Tests merge them with polls by time to
// see what was shown between polls.
void GamesTest::WatchFileWork() {
    fileWork.clear();
    watcher_.onFileWork = [this] { fileWork.push_back(Look(false)); };
}

// Works on a copy of the screen. The frame numbers are read in the 320x200 mode alone; elsewhere
// they keep their defaults.
Moment GamesTest::Look(bool withPixels) const {
    Moment m;
    m.time = platform::Now();
    const auto live = platform::Pixels();
    std::vector<std::uint8_t> pixels(live.begin(), live.end());
    m.dac = platform::DacTable();
    m.board = zatpuzzl::BoardOnScreen();
    m.blanked = platform::IsBlanked();
    m.openFiles = platform::OpenFileCount();
    if (platform::CurrentVideoMode() == platform::VideoMode::Graphics320x200) {
        m.fullFrame = FullFrameShown(pixels, frames_, &m.banner);
        m.tileFrame = TileIn(pixels, 0).frame;
        // tileFrame stays above 0 only if all 12 cells show the tile the board has there, on the
        // same frame as cell 0. One cell that is wrong or not whole makes it 0.
        for (int c = 0; c < kCells; ++c) {
            const TileView view = TileIn(pixels, c);
            if (view.tile != m.board[std::size_t(c)] || view.frame != m.tileFrame) m.tileFrame = 0;
        }
    }
    if (withPixels) m.pixels = std::move(pixels);
    return m;
}

void GamesTest::MakeAnimation(int frames) {
    // Kept for Look, which takes no frame number above this as the full animation.
    frames_ = frames;
    graphics::SetMode320x200();
    graphics::SetPalette(AnimationPalette(), 0, 255);
    if (!platform::DirectoryExists(kAnimDir))
        platform::Check(platform::MakeDirectory(kAnimDir), "make", kAnimDir);
    // The frames are drawn on the live screen, since SavePcx is given just a rectangle and a file
    // name; mode and palette are therefore set first.
    auto pixels = platform::Pixels();
    const std::string base = kAnimDir + "\\";
    for (int f = 1; f <= frames; ++f) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[std::size_t(y * kWidth + x)] = FullPixel(f, x, y);
        graphics::SavePcx(0, 0, kWidth - 1, kHeight - 1, base + "PIC" + Padded(f, 5) + ".pcx");
        for (int cell = 0; cell < kCells; ++cell) {
            const int left = zatpuzzl::TileX(cell % kColumns);
            const int top = zatpuzzl::TileY(cell / kColumns);
            graphics::SavePcx(left, top, left + zatpuzzl::kTileWidth - 1,
                              top + zatpuzzl::kTileHeight - 1,
                              base + "t" + Padded(cell, 2) + Padded(f, 5) + ".pcx");
        }
    }
    // The packer is given the base name and 5, the number of digits in the frame numbers: tile 3
    // of frame 2 is t0300002.pcx. The single pictures are deleted after the packing, which needs
    // them.
    zat2::PackFrames(base + "PIC", 5);
    for (int cell = 0; cell < kCells; ++cell) zat2::PackFrames(base + "t" + Padded(cell, 2), 5);
    for (int f = 1; f <= frames; ++f) {
        platform::DeleteFile(base + "PIC" + Padded(f, 5) + ".pcx");
        for (int cell = 0; cell < kCells; ++cell)
            platform::DeleteFile(base + "t" + Padded(cell, 2) + Padded(f, 5) + ".pcx");
    }
    // What the hooks saw during the making is no part of the test.
    polls.clear();
    passes.clear();
}

// The seed is fixed before the board is set up, so that a test gets the same shuffle each time.
void GamesTest::SetUpShuffledBoard(std::uint64_t seed) {
    graphics::SetMode320x200();
    platform::FixRandomSeed(seed);
    zatpuzzl::SetUpBoard(board, kAnimDir);
    polls.clear();
    passes.clear();
    fileWork.clear();
}

// Fills the cells in order, exchanging each with the one that holds its tile. Earlier cells
// already have theirs, so the tile is found at `cell` or later and nothing put home is moved
// again.
void GamesTest::SolveBoardDirectly() {
    for (int cell = 0; cell < kCells; ++cell) {
        const auto& b = board;
        const int from = int(std::find(b.begin(), b.end(), cell) - b.begin());
        zatpuzzl::SwapCells(board, cell % kColumns, cell / kColumns, from % kColumns,
                            from / kColumns);
    }
}

// Call it before the playback starts. Passes count from 1 and the count starts afresh here, so it
// can be set again for another run; n = 0 gives no key.
void GamesTest::PressDuringFinale(int n, const std::string& key) {
    finalePasses_ = 0;
    pressAt_ = n;
    pressKey_ = key;
}

}  // namespace gamestest
