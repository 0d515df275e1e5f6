// Clicks in the chooser: a click on an entry is its number and Enter, one on "(M)ore..." an
// M and Enter; anywhere else a click means nothing and the question stays.
#include <string>
#include <vector>

#include "platform/mouse.h"
#include "tests/chooser/chooser_fixture.h"

namespace choosertest {
namespace {

std::string Name(int n) {
    const std::string digits = std::to_string(n);
    return "z" + std::string(3 - digits.size(), '0') + digits + ".zat";
}

class ChooserClickTest : public ChooserTest {
  protected:
    // `loose` containers z000.zat ... that are no containers at all: choosing one reports
    // its name, which tells which entry a click chose.
    void Populate(int loose) {
        for (const auto& e : std::filesystem::directory_iterator(dir()))
            std::filesystem::remove_all(e.path());
        for (int i = 0; i < loose; ++i) WriteText(Name(i), "not a container");
    }
};

// The middle pixel of a text cell of the menu screen (8 x 16 pixels a cell).
platform::ModePoint Cell(int row, int column) {
    return {(column - 1) * 8 + 4, (row - 1) * 16 + 8};
}

TEST_F(ChooserClickTest, AClickOnAnEntryChoosesIt) {
    struct Case {
        const char* what;
        int entries;
        int row, column;
        platform::MouseButton button;
        std::string report;  // row 23 afterwards names the entry chosen; "" for none
        std::string row3;    // what row 3 shows from column 5 afterwards
    };
    const auto left = platform::MouseButton::Left;
    const std::vector<Case> cases = {
        {"entry 1 at its number", 45, 3, 6, left, Name(0), " 1) " + Name(0)},
        {"entry 1 at the end of its half", 45, 3, 39, left, Name(0), " 1) " + Name(0)},
        {"entry 19", 45, 21, 20, left, Name(18), " 1) " + Name(0)},
        {"entry 20", 45, 3, 40, left, Name(19), " 1) " + Name(0)},
        {"entry 38", 45, 21, 76, left, Name(37), " 1) " + Name(0)},
        {"entry 39, under the messages", 45, 24, 45, left, Name(38), " 1) " + Name(0)},
        {"entry 40", 45, 25, 70, left, Name(39), " 1) " + Name(0)},
        {"the first half under the messages holds nothing", 45, 24, 10, left, "", " 1) " + Name(0)},
        {"the message rows", 45, 22, 30, left, "", " 1) " + Name(0)},
        {"the frame", 45, 3, 4, left, "", " 1) " + Name(0)},
        {"the top border", 45, 2, 20, left, "", " 1) " + Name(0)},
        {"a row past a short page", 5, 8, 6, left, "", " 1) " + Name(0)},
        {"the right button", 45, 3, 6, platform::MouseButton::Right, "", " 1) " + Name(0)},
        {"(M)ore... turns the page", 45, 22, 8, left, "", " 1) " + Name(40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Populate(c.entries);
        ShowMenuPanel();
        const platform::ModePoint at = Cell(c.row, c.column);
        backend().ScriptClick(at.x, at.y, c.button);
        Answer({"0\r", "0\r"});
        EXPECT_EQ(Choose(), "");
        EXPECT_EQ(unplanned(), 0);
        const std::string row23 = TextAt(23, 5, 72);
        if (c.report.empty())
            EXPECT_EQ(row23.find(".zat"), std::string::npos) << row23;
        else
            EXPECT_NE(row23.find(c.report + " is no animation container"), std::string::npos)
                << row23;
        EXPECT_EQ(TextAt(3, 5, int(c.row3.size())), c.row3);
    }
}

}  // namespace
}  // namespace choosertest
