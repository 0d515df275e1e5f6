// The text console: printing, wrapping, scrolling and colours.
#include "platform/console.h"
#include "platform/display.h"
#include "tests/support/test_support.h"

namespace {

// Drives the text console and reads the result back from its character cells, its cursor and, in
// one test, the drawn pixels. Cursor, colour and cells belong to the console and carry over from
// call to call, so SetUp switches to the menu screen before each test. Rows and columns count from
// 1, with 80 columns to a row.
class ConsoleTest : public testsupport::HeadlessTest {
  protected:
    void SetUp() override { platform::ConsoleMenuScreen(); }
    std::string Row(int row) {
        std::string s;
        for (int c = 1; c <= 80; ++c) s += char(platform::CellAt(row, c).ch);
        return s;
    }
};

TEST_F(ConsoleTest, PrintsAtTheCursorInTheForegroundColour) {
    platform::ConsoleLocate(3, 10);
    platform::ConsoleColour(9);
    // Without a line break the cursor stops just after the text: column 10 plus two characters is
    // 12.
    platform::ConsolePrint("Hi", false);
    EXPECT_EQ(platform::CellAt(3, 10).ch, 'H');
    EXPECT_EQ(platform::CellAt(3, 11).ch, 'i');
    // The low four bits of the attribute are the foreground colour.
    EXPECT_EQ(platform::CellAt(3, 10).attr & 15, 9);
    EXPECT_EQ(platform::ConsoleRow(), 3);
    EXPECT_EQ(platform::ConsoleColumn(), 12);
    platform::ConsolePrint("", true);
    EXPECT_EQ(platform::ConsoleRow(), 4);
    EXPECT_EQ(platform::ConsoleColumn(), 1);
}

TEST_F(ConsoleTest, AFullRowWithALineBreakMovesOneRow) {
    platform::ConsoleLocate(2, 1);
    // Eighty characters fill row 2 exactly. The wrap and the line break together must move one
    // row, to 3, or a blank row would follow each full line.
    platform::ConsolePrint(std::string(80, '='), true);
    EXPECT_EQ(platform::ConsoleRow(), 3);
    // One character too many: 80 fill row 3 and the last wraps to row 4, column 1.
    platform::ConsolePrint(std::string(81, '#'), false);
    EXPECT_EQ(Row(3), std::string(80, '#'));
    EXPECT_EQ(platform::CellAt(4, 1).ch, '#');
    EXPECT_EQ(platform::ConsoleRow(), 4);
}

TEST_F(ConsoleTest, TheBottomRowScrollsTheScreenUp) {
    platform::ConsoleLocate(1, 1);
    platform::ConsolePrint("top", true);
    platform::ConsoleLocate(30, 1);
    // The break on row 30 moves everything up one row: "last" ends on row 29, row 30 is blank and
    // "top" is gone from row 1.
    platform::ConsolePrint("last", true);
    EXPECT_EQ(platform::ConsoleRow(), 30);
    EXPECT_EQ(Row(29).substr(0, 4), "last");
    EXPECT_EQ(Row(30), std::string(80, ' '));
    EXPECT_NE(Row(1).substr(0, 3), "top");
}

TEST_F(ConsoleTest, ClearBlanksAndHomesTheCursor) {
    platform::ConsoleLocate(5, 5);
    platform::ConsolePrint("x", false);
    platform::ConsoleClear();
    EXPECT_EQ(platform::CellAt(5, 5).ch, ' ');
    EXPECT_EQ(platform::ConsoleRow(), 1);
    EXPECT_EQ(platform::ConsoleColumn(), 1);
}

TEST_F(ConsoleTest, TheMenuScreenHasThirtyRowsAndTheTextModeTwentyFive) {
    EXPECT_EQ(platform::TextRows(), 30);
    platform::ConsoleTextMode();
    EXPECT_EQ(platform::TextRows(), 25);
    // A row past the end is held to the last one, here 25.
    platform::ConsoleLocate(40, 1);
    EXPECT_EQ(platform::ConsoleRow(), 25);
}

TEST_F(ConsoleTest, TextIsDrawnWithTheGlyphsAndColours) {
    platform::ConsoleLocate(1, 1);
    platform::ConsoleColour(14);
    platform::ConsolePrint(std::string(1, char(219)), false);  // full block
    auto shot = backend().Screenshot();
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    EXPECT_EQ(shot.argb[0], 0xFF000000u | platform::TextColourRgb(14));
    // A cell is 8 by 16 pixels (640 / 80 and 480 / 30), so row 15, column 7 is the last pixel of
    // the first cell.
    EXPECT_EQ(shot.argb[size_t(15 * 640 + 7)], 0xFFFFFF55u);  // yellow to the cell's corner
    EXPECT_EQ(shot.argb[size_t(8)], 0xFF000000u);             // the next cell is blank
}

}  // namespace
