// The framed panel, its blanking and the centred message line, cell by cell.
#include <string>
#include <vector>

#include "ZATPUZZL/shell/panel.h"
#include "platform/console.h"
#include "platform/display.h"
#include "tests/support/test_support.h"

namespace {

using zatpuzzl::BlankPanel;
using zatpuzzl::DrawPanel;
using zatpuzzl::ShowMessageLine;

// Double-line box characters of code page 437: the four corners, then the horizontal and the
// vertical line. They lie above 127, so they are cast to char here just as ScreenRow casts the
// cells it reads, and both sides compare alike.
constexpr char kTL = char(201), kTR = char(187), kBL = char(200), kBR = char(188);
constexpr char kH = char(205), kV = char(186);

// One stretch of equal cells: how many, which character, which colour.
struct Run {
    int count;
    char ch;
    int colour;
};

// The colour is the foreground alone, which lets a whole row be compared with one equality.
struct Cell {
    char ch;
    int colour;
    bool operator==(const Cell&) const = default;
};

std::vector<Cell> Expand(const std::vector<Run>& runs) {
    std::vector<Cell> cells;
    for (const Run& r : runs)
        for (int i = 0; i < r.count; ++i) cells.push_back({r.ch, r.colour});
    return cells;
}

std::vector<Cell> ScreenRow(int row) {
    std::vector<Cell> cells;
    // Console rows and columns count from 1, not 0.
    for (int c = 1; c <= 80; ++c) {
        const platform::TextCell& cell = platform::CellAt(row, c);
        cells.push_back({char(cell.ch), cell.attr & 15});
    }
    return cells;
}

using testsupport::RowText;

// The run lengths must add up to the 80 columns of a screen row: 3 + 1 + 1 + 70 + 1 + 1 + 3. The
// corners stand in columns 4 and 77.
const std::vector<Cell> kTopBorder = Expand(
    {{3, ' ', 15}, {1, kTL, 15}, {1, kH, 7}, {70, kH, 8}, {1, kH, 7}, {1, kTR, 15}, {3, ' ', 15}});
const std::vector<Cell> kBottomBorder = Expand(
    {{3, ' ', 15}, {1, kBL, 15}, {1, kH, 7}, {70, kH, 8}, {1, kH, 7}, {1, kBR, 15}, {3, ' ', 15}});

// The side lines share columns 4 and 77 with the corners, which leaves columns 5 to 76 as the
// interior.
std::vector<Cell> SideRow(int colour) {
    return Expand(
        {{3, ' ', colour}, {1, kV, colour}, {72, ' ', colour}, {1, kV, colour}, {3, ' ', colour}});
}

class PanelTest : public testsupport::HeadlessTest {
  protected:
    void SetUp() override { platform::ConsoleMenuScreen(); }

    // Fills the whole screen with a character in colour 4, so that every untouched cell shows.
    static void Scribble(char ch) {
        // Covers the screen's 30 rows, so that a write outside the panel is noticed as well.
        for (int r = 1; r <= 30; ++r)
            for (int c = 1; c <= 80; ++c) platform::CellAt(r, c) = {std::uint8_t(ch), 4};
    }
};

struct PanelCase {
    int h;
    // Colour of the side line on each interior row, from row 3 on.
    std::vector<int> sideColours;
};

// The top border is on row 2, the interior takes rows 3 to h + 2 and the bottom border is on row h
// + 3. The first and last interior rows have colour 7 and those between them 8, so heights 1 and 2
// have no darker row at all. For h = 25 the bottom border is on row 28.
TEST_F(PanelTest, DrawPanelFramesTheInteriorWithLightGreyNextToTheCorners) {
    const std::vector<PanelCase> cases = {
        {1, {7}},
        {2, {7, 7}},
        {3, {7, 8, 7}},
        {25, {7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7}},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE("h = " + std::to_string(c.h));
        Scribble('x');
        DrawPanel(c.h);
        EXPECT_EQ(RowText(1), std::string(80, 'x'));
        EXPECT_EQ(ScreenRow(2), kTopBorder);
        for (size_t i = 0; i < c.sideColours.size(); ++i)
            EXPECT_EQ(ScreenRow(3 + int(i)), SideRow(c.sideColours[i])) << "row " << 3 + i;
        EXPECT_EQ(ScreenRow(c.h + 3), kBottomBorder);
        // The row below the frame stays as it was, though the cursor is left at its start.
        EXPECT_EQ(RowText(c.h + 4), std::string(80, 'x'));
        EXPECT_EQ(platform::ConsoleRow(), c.h + 4);
        EXPECT_EQ(platform::ConsoleColumn(), 1);
        EXPECT_EQ(platform::ConsoleForeground(), 15);
    }
}

TEST_F(PanelTest, BlankPanelClearsOnlyTheInterior) {
    Scribble('x');
    BlankPanel(25);
    for (int r = 1; r <= 30; ++r) {
        // A height of 25 gives interior rows 3 to 27, the same rows that DrawPanel frames.
        const bool interiorRow = r >= 3 && r <= 27;
        for (int c = 1; c <= 80; ++c) {
            const bool interior = interiorRow && c >= 5 && c <= 76;
            EXPECT_EQ(char(platform::CellAt(r, c).ch), interior ? ' ' : 'x') << r << "," << c;
        }
    }
}

struct MessageCase {
    std::string text;
    int firstColumn;  // where the text starts
};

// The text starts at column 40 less half its length, rounded down: 2 characters start at 39, 5 at
// 38 and 33 at 24. The row is blanked from column 5 to 76 only, so the frame beside a message
// survives.
TEST_F(PanelTest, ShowMessageLineBlanksTheRowAndCentresOnColumnForty) {
    const std::vector<MessageCase> cases = {
        {"   7   ", 37},                            // an echoed one-character answer
        {"ab", 39},                                 // even length
        {"abcde", 38},                              // odd length: 40 - (5 - 1) / 2
        {"This animation has not been set..", 24},  // 33 characters
        {std::string(41, 'T'), 20},                 // the longest text a caller passes
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.text);
        Scribble('x');
        ShowMessageLine(12, c.text);
        // Column of the last character, counted inclusively: "ab" from 39 ends at 40.
        const int last = c.firstColumn + int(c.text.size()) - 1;
        for (int col = 1; col <= 80; ++col) {
            const platform::TextCell& cell = platform::CellAt(12, col);
            if (col >= c.firstColumn && col <= last) {
                EXPECT_EQ(char(cell.ch), c.text[size_t(col - c.firstColumn)]) << col;
                EXPECT_EQ(cell.attr & 15, 8) << col;
            } else if (col >= 5 && col <= 76) {
                EXPECT_EQ(char(cell.ch), ' ') << col;
            } else {
                EXPECT_EQ(char(cell.ch), 'x') << col;
            }
        }
        EXPECT_EQ(RowText(11), std::string(80, 'x'));
        EXPECT_EQ(RowText(13), std::string(80, 'x'));
        EXPECT_EQ(platform::ConsoleForeground(), 8);
        // The cursor moves on to the row below the message, without writing there.
        EXPECT_EQ(platform::ConsoleRow(), 13);
    }
}

// Centring 100 characters would give column 40 - 50 = -10, so the start is held at 1. The 20
// characters past column 80 are dropped instead of wrapping onto row 13.
TEST_F(PanelTest, AMessageWiderThanTheScreenStartsAtColumnOneAndStaysOnItsRow) {
    Scribble('x');
    std::string text;
    // Running through the alphabet makes the row show which part of the text it holds: column 1
    // must be an A.
    for (int i = 0; i < 100; ++i) text += char('A' + i % 26);
    ShowMessageLine(12, text);
    EXPECT_EQ(RowText(12), text.substr(0, 80));
    EXPECT_EQ(RowText(13), std::string(80, 'x'));
}

}  // namespace
