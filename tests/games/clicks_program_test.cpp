// The whole program played with the mouse where it can be: the menu's line clicked, the
// chooser's entry clicked, and the window title naming the animation by its set file.
#include <string>

#include "ZATPUZZL/main.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "tests/games/games_fixture.h"

namespace gamestest {
namespace {

using testsupport::RowText;

constexpr int kFrames = 3;

// The middle pixel of a text cell of the menu screen (8 x 16 pixels a cell).
void ClickCell(platform::HeadlessBackend& backend, int row, int column) {
    backend.ScriptClick((column - 1) * 8 + 4, (row - 1) * 16 + 8);
}

class ClicksProgramTest : public GamesTest {
  protected:
    void SetUp() override {
        backend().SetTimeLimit(900);
        MakeAnimation(kFrames);
        keepPixels = false;
        testsupport::WriteText(dir() / "PIC.set",
                               "Clock \x81"
                               "ber\r\nPIC\r\n");
    }
};

TEST_F(ClicksProgramTest, TheMenuAndTheChooserAnswerClicks) {
    struct Case {
        int menuRow;  // the line clicked
        int type;     // the game it starts
    };
    for (const Case c : {Case{5, 1}, Case{6, 2}}) {
        SCOPED_TRACE(c.type);
        int menus = 0, chooserClicks = 0, titlePolls = 0, gamePolls = 0;
        std::string gameTitle, lastScreen;
        onPoll = [&] {
            std::string screen = "other";
            if (platform::CurrentVideoMode() == platform::VideoMode::Menu640x480x16) {
                if (RowText(3).rfind("Please choose", 0) == 0) screen = "menu";
                if (RowText(3).substr(4, 4) == " 1) ") screen = "chooser";
            } else if (platform::CurrentVideoMode() == platform::VideoMode::Graphics320x200) {
                screen = polls.back().tileFrame > 0 ? "game" : "title";
            }
            const bool cameUp = screen != lastScreen;
            lastScreen = screen;
            if (screen == "title" && ++titlePolls % 2 == 0) platform::PushKey("x");
            if (screen == "menu" && cameUp && ++menus == 1) {
                // A click on no line first, then the game's line.
                ClickCell(backend(), 8, 10);
                ClickCell(backend(), c.menuRow, 12);
            }
            if (screen == "menu" && cameUp && menus == 2) backend().ScriptText("3\r");
            if (screen == "chooser" && cameUp) {
                ++chooserClicks;
                ClickCell(backend(), 3, 8);
            }
            if (screen == "game" && cameUp) backend().Script({kNoKey, kEsc});
            // The first pass sets the title at its end.
            if (screen == "game" && ++gamePolls == 2) gameTitle = backend().title();
        };
        EXPECT_EQ(zatpuzzl::RunGame(), 0);
        EXPECT_EQ(menus, 2);
        EXPECT_EQ(chooserClicks, 1);
        // Set by the first pass, in UTF-8 from the set file's code page 437.
        const std::string dash = " \u2014 ";
        // The board's par follows, whatever the shuffle made.
        const std::string shown = "ZAT puzzle" + dash + "Clock \u00fcber" + dash + "Type " +
                                  std::to_string(c.type) + dash + "0 moves" + dash + "0:00" +
                                  dash + "par ";
        EXPECT_EQ(gameTitle.substr(0, shown.size()), shown);
        EXPECT_EQ(backend().title(), "ZAT puzzle");
        polls.clear();
        passes.clear();
    }
}

}  // namespace
}  // namespace gamestest
