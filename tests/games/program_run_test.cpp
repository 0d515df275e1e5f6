// The whole program on the headless backend: title, menu, chooser, a game played or left
// with Esc, and the menu again, driven by keys handed over as each screen comes up.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

#include "ZATPUZZL/main.h"
#include "ZATPUZZL/puzzle/board.h"
#include "graphics/graphics.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/keyboard.h"
#include "tests/games/games_fixture.h"
#include "tests/support/test_support.h"

namespace gamestest {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 3;
constexpr std::uint64_t kSeed = 42;
const std::string kEnter = "\r";
const std::string kWelcome = std::string("Welcome to ZAT puzzle! ") + char(2) + " " + char(2);

using testsupport::RowText;

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool OnMenuScreen() {
    return platform::CurrentVideoMode() == platform::VideoMode::Menu640x480x16;
}

// One run of the program and what it was seen to do.
struct Road {
    Road(std::string type_, std::string title_,
         std::function<std::vector<std::string>(Board)> gameKeys_)
        : type(std::move(type_)), title(std::move(title_)), gameKeys(std::move(gameKeys_)) {}

    // Given.
    std::string type;   // the menu answer: "1" or "2"
    std::string title;  // typed when a loose container is registered
    std::function<std::vector<std::string>(Board)> gameKeys;

    // Seen.
    int menus = 0;
    std::vector<std::string> welcome;    // row 1 of each menu
    std::vector<bool> keyWaitingAtMenu;  // a key already waiting when it came up
    std::vector<int> openFilesAtMenu;
    std::vector<int> graphicsWidthAtMenu;  // the graphics layer's largest x
    int chooserAnswers = 0;
    bool titleAsked = false;
    std::size_t firstGamePoll = 0;
    std::size_t gameKeyCount = 0;
    int exitCode = -1;
};

class ProgramRunTest : public GamesTest {
  protected:
    void SetUp() override {
        backend().SetTimeLimit(900);
        MakeAnimation(kFrames);
        keepPixels = false;
        platform::FixRandomSeed(kSeed);
    }

    // The animation's container lies loose in the working directory, as a player brings it.
    void MakeLoose() {
        fs::remove_all(dir() / kAnimDir);
        fs::remove(dir() / kAnimFile);
        MakeAnimation(kFrames);
        fs::rename(dir() / kAnimDir / kAnimFile, dir() / kAnimFile);
        fs::remove_all(dir() / kAnimDir);
    }

    // The animation registered under a title, with its tiles.
    void Register(const std::string& title) {
        testsupport::WriteText(dir() / (kAnimDir + ".set"), title + "\r\n" + kAnimDir + "\r\n");
    }

    void Run(Road& road) {
        int titlePolls = 0;
        // Each screen is answered once when it comes up.
        std::string lastScreen;
        onPoll = [&] {
            const std::string screen = ScreenNow();
            const bool cameUp = screen != lastScreen;
            lastScreen = screen;
            // Every other poll, so that the title's discarding of keys ends.
            if (screen == "title" && ++titlePolls % 2 == 0) platform::PushKey("x");
            if (screen == "menu" && cameUp) {
                road.welcome.push_back(RowText(1).substr(0, kWelcome.size()));
                road.keyWaitingAtMenu.push_back(platform::KeyWaiting());
                road.openFilesAtMenu.push_back(platform::OpenFileCount());
                road.graphicsWidthAtMenu.push_back(graphics::GetMaxX());
                ++road.menus;
                // The first time the game, the second time leave.
                platform::PushKey(road.menus == 1 ? road.type : "3");
                platform::PushKey(kEnter);
            }
            if (screen == "chooser" && cameUp) {
                ++road.chooserAnswers;
                platform::PushKey("1");
                platform::PushKey(kEnter);
            }
            if (screen == "title question" && cameUp) {
                road.titleAsked = true;
                for (char ch : road.title) platform::PushKey(std::string(1, ch));
                platform::PushKey(kEnter);
            }
            if (screen == "game" && road.firstGamePoll == 0) {
                road.firstGamePoll = polls.size();
                const std::vector<std::string> keys = road.gameKeys(zatpuzzl::BoardOnScreen());
                road.gameKeyCount = keys.size();
                platform::PushKey(keys.front());
                for (std::size_t i = 1; i < keys.size(); ++i) backend().Script({keys[i]});
            }
        };
        platform::ClearKeyBuffer();
        road.exitCode = zatpuzzl::RunGame();
    }

    // Which screen the program shows at the poll just recorded.
    std::string ScreenNow() const {
        if (OnMenuScreen()) {
            if (StartsWith(RowText(3), "Please choose")) return "menu";
            if (RowText(22).find("what would you like to call it?") != std::string::npos)
                return "title question";
            if (RowText(3).substr(4, 4) == " 1) ") return "chooser";
            return "other text";
        }
        if (platform::CurrentVideoMode() == platform::VideoMode::Graphics320x200) {
            if (polls.back().fullFrame > 0) return "finale";
            if (polls.back().tileFrame > 0) return "game";
            return "title";
        }
        return "other";
    }

    // The polls of the game: from its first to the last before the full animation came.
    std::vector<Moment> GamePolls(const Road& road) const {
        std::vector<Moment> game;
        for (std::size_t i = road.firstGamePoll - 1; i < polls.size(); ++i) {
            if (polls[i].fullFrame > 0 || polls[i].tileFrame == 0) break;
            game.push_back(polls[i]);
        }
        return game;
    }

    // Checks a game played to its end: every key one pass, the full animation one frame
    // on from the tiles, the fade's last colours.
    void ExpectSolvedAndFinale(const Road& road) {
        const std::vector<Moment> game = GamePolls(road);
        EXPECT_EQ(game.size(), road.gameKeyCount);
        const Board solved = zatpuzzl::BoardOnScreen();
        EXPECT_TRUE(std::is_sorted(solved.begin(), solved.end()));
        const auto finale = std::find_if(polls.begin() + long(road.firstGamePoll), polls.end(),
                                         [](const Moment& m) { return m.fullFrame > 0; });
        ASSERT_NE(finale, polls.end());
        ASSERT_FALSE(game.empty());
        EXPECT_EQ(finale->fullFrame, game.back().tileFrame % kFrames + 1);
        std::vector<Moment> shown;
        std::copy_if(passes.begin(), passes.end(), std::back_inserter(shown),
                     [](const Moment& m) { return m.fullFrame > 0; });
        ASSERT_EQ(shown.size(), 2u + 11u);
        EXPECT_EQ(shown.back().dac, Faded(AnimationPalette(), 250));
    }

    void ExpectBackAtTheMenu(const Road& road) {
        EXPECT_EQ(road.exitCode, 0);
        ASSERT_EQ(road.menus, 2);
        EXPECT_EQ(road.chooserAnswers, 1);
        for (const std::string& row : road.welcome) EXPECT_EQ(row, kWelcome);
        // The key that ended the playback is gone, and so is every tile slot.
        EXPECT_FALSE(road.keyWaitingAtMenu[1]);
        EXPECT_EQ(road.openFilesAtMenu[1], 0);
        // The game's mode was left for the graphics layer's text mode.
        EXPECT_EQ(road.graphicsWidthAtMenu[1], 0);
    }
};

TEST_F(ProgramRunTest, ALooseAnimationRegisteredAndSolvedInMixMatch) {
    MakeLoose();
    Road road("1", "Clock", SwapGameSolution);
    PressDuringFinale(2, "2");
    Run(road);

    EXPECT_TRUE(road.titleAsked);
    EXPECT_EQ(testsupport::ReadText(dir() / "PIC.set"), "Clock\r\nPIC\r\n");
    EXPECT_TRUE(fs::exists(dir() / kAnimDir / kAnimFile));
    ExpectSolvedAndFinale(road);
    ExpectBackAtTheMenu(road);
}

TEST_F(ProgramRunTest, ARegisteredAnimationSolvedInTheSlider) {
    Register("Clock");
    Road road("2", "", SliderGameSolution);
    PressDuringFinale(2, "1");
    Run(road);

    EXPECT_FALSE(road.titleAsked);
    ExpectSolvedAndFinale(road);
    ExpectBackAtTheMenu(road);
}

TEST_F(ProgramRunTest, EscInTheMiddleOfEitherGameLeadsBackToTheMenu) {
    for (const std::string type : {"1", "2"}) {
        SCOPED_TRACE("Type " + type);
        polls.clear();
        passes.clear();
        Register("Clock");
        Road road(type, "", [](Board) {
            return std::vector<std::string>{kRight, kSpace, kDown, kSpace, kEsc};
        });
        Run(road);

        EXPECT_EQ(GamePolls(road).size(), 5u);
        EXPECT_TRUE(std::none_of(polls.begin(), polls.end(),
                                 [](const Moment& m) { return m.fullFrame > 0; }));
        ExpectBackAtTheMenu(road);
    }
}

}  // namespace
}  // namespace gamestest
