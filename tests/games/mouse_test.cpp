// Both games under the mouse, in tables: clicks and drags on tiles, on the grid lines,
// between two cells and beyond the grid, with the board and the grid lines they leave.
#include <variant>

#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/games.h"
#include "platform/files/files.h"
#include "platform/keyboard.h"
#include "tests/games/games_fixture.h"

namespace gamestest {
namespace {

using platform::ModePoint;
using platform::MouseButton;

// Plays one scripted case after another through a whole game and compares the screen and board it
// leaves with what the case's row foretells. A row holds the input, the outlines expected on the
// grid lines and a function that turns the starting board into the expected one. SetUp makes the
// animation once for each test; Run then deals the board afresh for each row, scripts the input
// with a closing Esc, lets the game run until it returns and judges by the last recorded poll.
// Both tests take this path and differ in their table and in the game function they hand to Run.
constexpr int kFrames = 3;
// The tables name cells and lines, not tiles, so another seed would serve as long as no case
// happens to solve the board it deals.
constexpr std::uint64_t kSeed = 11;

// Two characters, a NUL and then the scan code. The braces list them one by one; made from a C
// string, the text would end at the NUL and equal kNoKey.
const std::string kShiftSpace{'\0', platform::kScanSpace};

struct Click {
    int x, y;
    MouseButton button = MouseButton::Left;
};
struct DragPath {
    std::vector<ModePoint> points;
    MouseButton button = MouseButton::Left;
};
// One pass's input: a key, a click or a drag.
using Input = std::variant<std::string, Click, DragPath>;

struct MouseCase {
    const char* name;
    std::vector<Input> input;
    GridPicture grid;  // after the last input
    // The board after the input, from the board before it.
    std::function<Board(Board)> expected;
};

Board Same(Board b) {
    return b;
}
// Exchanges the pairs in order. Cells count row by row, four to a row, so cell (col, row) is 4 row
// + col: (1, 1) is 5 and (3, 2) is 11.
std::function<Board(Board)> Swapped(std::vector<std::pair<int, int>> cells) {
    // Captured by copy, because the returned function outlives the parameter.
    return [cells](Board b) {
        for (const auto& [x, y] : cells) std::swap(b[std::size_t(x)], b[std::size_t(y)]);
        return b;
    };
}
// Shifts in order: a column (0 to 3) or row (4 to 6) moved `by` cells down or right,
// negative up or left.
std::function<Board(Board)> Shifted(std::vector<std::pair<int, int>> shifts) {
    return [shifts](Board b) {
        for (const auto& [line, by] : shifts) {
            // A column has three cells and a row four, so that many shifts bring the line back to
            // where it was.
            const int turns = line < 4 ? 3 : 4;
            // The helpers shift only down or right, so a negative count becomes the shifts that
            // complete the turn. In C++ -1 % 3 is -1, and (-1 + 3) % 3 = 2: a column moved up once
            // is moved down twice. For a row, -2 gives 2.
            for (int i = 0; i < ((by % turns) + turns) % turns; ++i)
                b = line < 4 ? ColumnShifted(b, line) : RowShifted(b, line - 4);
        }
        return b;
    };
}

class MouseGamesTest : public GamesTest {
  protected:
    void SetUp() override { MakeAnimation(kFrames); }

    // A drag of two points in one pass; of more, each further point a pass later, as a
    // hand moves.
    void ScriptDrag(const DragPath& drag) {
        if (drag.points.size() <= 2) return backend().ScriptDrag(drag.points, drag.button);
        using Kind = platform::MouseEvent::Kind;
        const auto& p = drag.points;
        backend().ScriptMouse({{Kind::Press, drag.button, p[0].x, p[0].y},
                               {Kind::Move, drag.button, p[1].x, p[1].y}});
        // The last point is left out here because it goes with the release below. Three points
        // make two passes and skip this loop; four make three passes.
        for (std::size_t i = 2; i + 1 < p.size(); ++i)
            backend().ScriptMouse({{Kind::Move, drag.button, p[i].x, p[i].y}});
        backend().ScriptMouse({{Kind::Move, drag.button, p.back().x, p.back().y},
                               {Kind::Release, drag.button, p.back().x, p.back().y}});
    }

    // Returns void, as the ASSERT macros require. A failed ASSERT leaves only this case, and the
    // caller's loop goes on to the next.
    void Run(const MouseCase& c, void (*play)(Board&, const zatpuzzl::Animation&)) {
        SCOPED_TRACE(c.name);
        SetUpShuffledBoard(kSeed);
        // Copied before play, which changes `board` in place.
        const Board start = board;
        for (const Input& in : c.input) {
            if (const auto* key = std::get_if<std::string>(&in)) backend().Script({*key});
            if (const auto* click = std::get_if<Click>(&in))
                backend().ScriptClick(click->x, click->y, click->button);
            if (const auto* drag = std::get_if<DragPath>(&in)) ScriptDrag(*drag);
        }
        // Esc comes last, since it ends the game and an unsolved board would otherwise keep it
        // waiting for input.
        backend().Script({kEsc});
        play(board, kAnimation);

        // A pass for each input (and each further point of a drag), one more where a
        // click or drag goes on after it acted (its release), then the Esc pass, whose poll
        // sees every input's drawing.
        ASSERT_TRUE(backend().ScriptDone());
        // This also makes sure that polls.back() below has an element to return.
        ASSERT_GE(polls.size(), c.input.size() + 1);
        // A single drag of three points reaches the bound: two passes for its points, one for the
        // release and one for Esc make 4 = 3 * 1 + 1.
        ASSERT_LE(polls.size(), 3 * c.input.size() + 1);
        const Moment& seen = polls.back();
        EXPECT_EQ(c.grid.Differences(seen.pixels), "");
        EXPECT_EQ(seen.board, c.expected(start));
        // The poll was recorded before Esc took effect, so this shows that leaving the game does
        // not change the board.
        EXPECT_EQ(board, seen.board);
        EXPECT_GT(seen.tileFrame, 0) << "a cell shows another tile than the board names";
        EXPECT_EQ(platform::OpenFileCount(), 0);
    }
};

// Cell (col, row) has its tile from x = 79 col + 1 to 79 col + 78 and y = 66 row + 1 to
// 66 row + 65; the grid lines are at x = 0, 79, 158, 237, 316 and y = 0, 66, 132, 198.
TEST_F(MouseGamesTest, MixMatchClicks) {
    // The cursor starts on cell (0, 0), so a click that does nothing leaves that outline. Outlines
    // are painted in order and the later one wins on shared lines: after the exchange of cells 5
    // and 6, their common edge at x = 158 is back in colour 0. In the case of the first and last
    // pixels, both clicks fall in cell 5, and the second takes the mark and cursor outline away;
    // had either missed, an outline in 255 would remain.
    const MouseCase cases[] = {
        {"a click on a tile moves the cursor there and marks it",
         {Click{120, 100}},
         GridPicture().Cell(1, 1, 255),
         Same},
        {"a second click exchanges the two",
         {Click{120, 100}, Click{10, 10}},
         GridPicture().Cell(0, 0, 255).Cell(1, 1, 0),
         Swapped({{5, 0}})},
        {"the tile's first and last pixels count",
         {Click{80, 67}, Click{157, 131}},
         GridPicture(),
         Same},
        {"a click under the cursor marks without moving it",
         {Click{1, 1}},
         GridPicture().Cell(0, 0, 255),
         Same},
        {"a click on a vertical grid line does nothing",
         {Click{79, 30}},
         GridPicture().Cell(0, 0, 255),
         Same},
        {"a click on a horizontal grid line does nothing",
         {Click{30, 66}},
         GridPicture().Cell(0, 0, 255),
         Same},
        {"a click where four cells meet does nothing",
         {Click{158, 132}},
         GridPicture().Cell(0, 0, 255),
         Same},
        {"a click right of the grid does nothing",
         {Click{318, 50}},
         GridPicture().Cell(0, 0, 255),
         Same},
        {"a click below the grid does nothing",
         {Click{50, 199}},
         GridPicture().Cell(0, 0, 255),
         Same},
        {"a right click does nothing",
         {Click{120, 100, MouseButton::Right}},
         GridPicture().Cell(0, 0, 255),
         Same},
        {"a drag counts where it was pressed",
         {DragPath{{{250, 150}, {10, 10}}}},
         GridPicture().Cell(3, 2, 255),
         Same},
        {"a click, then the arrows and Space",
         {Click{120, 100}, kRight, kSpace},
         GridPicture().Cell(2, 1, 255).Cell(1, 1, 0),
         Swapped({{5, 6}})},
        {"arrows and Space, then a click",
         {kDown, kSpace, Click{300, 180}},
         GridPicture().Cell(3, 2, 255).Cell(0, 1, 0),
         Swapped({{4, 11}})},
    };
    for (const MouseCase& c : cases) Run(c, zatpuzzl::PlaySwapGame);
}

TEST_F(MouseGamesTest, SliderClicksAndDrags) {
    // Column 0 is selected at the start. Drags count in whole cells of 79 across or 66 down from
    // the press: 10 to 89 is one cell, while 10 to 88 with 30 down is none and counts as a click.
    // 10 to 250 is 240, three cells and 3 over. In the drag out of the grid, 160 to 319 is 159,
    // two cells; stopping at the last grid line, 316, would give 156 and only one. Once a drag has
    // moved a column, going 150 to the right shifts no row.
    const MouseCase cases[] = {
        {"a left click selects the tile's column for Space",
         {Click{120, 100}, kSpace},
         GridPicture().Column(1, 255),
         Shifted({{1, 1}})},
        {"a right click selects the tile's row for Space",
         {Click{120, 100, MouseButton::Right}, kSpace},
         GridPicture().Row(1, 255),
         Shifted({{5, 1}})},
        {"a click on the selected column selects it again",
         {Click{10, 150}, kSpace},
         GridPicture().Column(0, 255),
         Shifted({{0, 1}})},
        {"a click on a grid line selects nothing",
         {kDown, Click{79, 100}, kSpace},
         GridPicture().Row(1, 255),
         Shifted({{5, 1}})},
        {"a click where four cells meet selects nothing",
         {Click{237, 132}, kSpace},
         GridPicture().Column(0, 255),
         Shifted({{0, 1}})},
        {"a click beyond the grid selects nothing",
         {Click{318, 199}, kSpace},
         GridPicture().Column(0, 255),
         Shifted({{0, 1}})},
        {"a drag right by one cell shifts the row right",
         {DragPath{{{10, 100}, {89, 100}}}},
         GridPicture().Row(1, 255),
         Shifted({{5, 1}})},
        {"a drag short of a cell is a click",
         {DragPath{{{10, 100}, {88, 130}}}},
         GridPicture().Column(0, 255),
         Same},
        {"a drag right by three cells shifts three times",
         {DragPath{{{10, 10}, {250, 12}}}},
         GridPicture().Row(0, 255),
         Shifted({{4, 3}})},
        {"a drag left by two cells shifts left twice",
         {DragPath{{{300, 180}, {140, 180}}}},
         GridPicture().Row(2, 255),
         Shifted({{6, -2}})},
        {"a drag down one cell shifts the column down",
         {DragPath{{{100, 10}, {100, 76}}}},
         GridPicture().Column(1, 255),
         Shifted({{1, 1}})},
        {"a drag up one cell shifts the column up",
         {DragPath{{{250, 150}, {250, 84}}}},
         GridPicture().Column(3, 255),
         Shifted({{3, -1}})},
        {"a drag there and back shifts both ways",
         {DragPath{{{10, 100}, {89, 100}, {10, 100}}}},
         GridPicture().Row(1, 255),
         Same},
        {"the first whole cell decides the way",
         {DragPath{{{100, 10}, {100, 76}, {250, 76}}}},
         GridPicture().Column(1, 255),
         Shifted({{1, 1}})},
        {"a drag from a grid line does nothing",
         {DragPath{{{79, 100}, {250, 100}}}},
         GridPicture().Column(0, 255),
         Same},
        {"a drag out of the grid goes on at the edge",
         {DragPath{{{160, 100}, {319, 100}}}},
         GridPicture().Row(1, 255),
         Shifted({{5, 2}})},
        {"a drag with the right button shifts as well",
         {DragPath{{{100, 150}, {100, 84}}, MouseButton::Right}},
         GridPicture().Column(1, 255),
         Shifted({{1, -1}})},
        {"Shift+Space shifts the column up",
         {kNoKey, kShiftSpace},
         GridPicture().Column(0, 255),
         Shifted({{0, -1}})},
        {"Shift+Space shifts the row left",
         {kDown, kShiftSpace, kShiftSpace},
         GridPicture().Row(1, 255),
         Shifted({{5, -2}})},
        {"Space and Shift+Space undo each other",
         {kRight, kSpace, kShiftSpace},
         GridPicture().Column(1, 255),
         Same},
    };
    for (const MouseCase& c : cases) Run(c, zatpuzzl::PlaySliderGame);
}

}  // namespace
}  // namespace gamestest
