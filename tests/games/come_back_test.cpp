// The whole program with puzzle codes, hints, the pause, F2 and games that come back: boards
// opened from a code go straight to the game, an unsolved board left by closing the window
// or by an ending signal comes back with its moves and undo history, Esc and a solve forget
// it, and a damaged save is set aside.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ZATPUZZL/main.h"
#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/code.h"
#include "ZATPUZZL/puzzle/daily.h"
#include "ZATPUZZL/puzzle/par.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/keyboard.h"
#include "tests/games/games_fixture.h"
#include "tests/support/test_support.h"

namespace gamestest {
namespace {

namespace fs = std::filesystem;
using testsupport::RowText;

constexpr int kFrames = 3;
const std::string kEnter = "\r";
const std::string kCtrlZ = "\x1a";
const std::string kCtrlY = "\x19";
const std::string kF2{'\0', platform::kScanF2};
const std::string kDash = " \u2014 ";

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A board some way from solved, for either type: three shifts of the solved one.
Board Dealt() {
    Board b{};
    for (int k = 0; k < zatpuzzl::kCells; ++k) b[std::size_t(k)] = std::int16_t(k);
    b = zatpuzzl::Shifted(b, {true, 1, true});
    b = zatpuzzl::Shifted(b, {false, 2, false});
    return zatpuzzl::Shifted(b, {true, 3, false});
}

// What one run of the program was seen to do.
struct Outcome {
    int exitCode = -1;
    int menus = 0;
    bool titleScreen = false;         // the title picture came up
    bool gameBeforeMenu = false;      // the board came up before any menu
    std::vector<Board> boards;        // the board at each game poll
    std::vector<std::string> titles;  // the window title at each game poll
    std::string message;              // rows 1 to 3 of a text screen that is no menu
};

class ComeBackTest : public GamesTest {
  protected:
    void SetUp() override {
        backend().SetTimeLimit(1800);
        MakeAnimation(kFrames);
        testsupport::WriteText(dir() / (kAnimDir + ".set"), kTitle + "\r\n" + kAnimDir + "\r\n");
        keepPixels = false;
        platform::FixRandomSeed(42);
    }

    // Runs the program: at the first menu `type` (and the first chooser entry), "3" at the
    // next; on the board the keys `game`, one a pass; `atGamePoll` sees each game poll.
    Outcome Play(const zatpuzzl::StartOptions& options, const std::string& type,
                 const std::vector<std::string>& game,
                 std::function<void(std::size_t)> atGamePoll = nullptr) {
        Outcome run;
        std::size_t gamePolls = 0;
        int titlePolls = 0;
        bool keysGiven = false;
        std::string last;
        onPoll = [&] {
            std::string screen = "other";
            if (platform::CurrentVideoMode() == platform::VideoMode::Menu640x480x16) {
                if (RowText(3).rfind("Please choose", 0) == 0)
                    screen = "menu";
                else if (RowText(3).substr(4, 4) == " 1) ")
                    screen = "chooser";
                else
                    screen = "text";
            } else if (platform::CurrentVideoMode() == platform::VideoMode::Graphics320x200) {
                // The game's title is up from the end of its first pass.
                const bool playing = backend().title().find(" \u2014 Type ") != std::string::npos;
                screen = gamePolls > 0 || playing || polls.back().tileFrame > 0 ? "game" : "title";
            }
            const bool cameUp = screen != last;
            last = screen;
            if (screen == "title" && run.menus == 0) {
                run.titleScreen = true;
                if (++titlePolls % 2 == 0) platform::PushKey("x");
            }
            if (screen == "menu" && cameUp) {
                ++run.menus;
                gamePolls = 0;
                keysGiven = false;
                backend().ScriptText(run.menus == 1 ? type + kEnter : "3" + kEnter);
            }
            if (screen == "chooser" && cameUp) backend().ScriptText("1" + kEnter);
            if (screen == "text" && cameUp) run.message = RowText(1) + RowText(2) + RowText(3);
            if (screen == "game") {
                if (run.menus == 0 && gamePolls == 0) run.gameBeforeMenu = true;
                run.boards.push_back(zatpuzzl::BoardOnScreen());
                run.titles.push_back(backend().title());
                if (!keysGiven) {
                    keysGiven = true;
                    for (const std::string& k : game) backend().Script({k});
                }
                if (atGamePoll) atGamePoll(gamePolls);
                ++gamePolls;
            }
            if (screen != "game" && screen != "title") gamePolls = 0;
        };
        platform::ClearKeyBuffer();
        zatpuzzl::ResetForTesting();
        // As a new window has it: the title a run ended with is no game of this one.
        backend().SetTitle("");
        run.exitCode = zatpuzzl::RunGame(options);
        onPoll = nullptr;
        return run;
    }

    static zatpuzzl::StartOptions Code(const std::string& code, bool endOnProblem = true) {
        zatpuzzl::StartOptions options;
        options.puzzle = code;
        options.endOnProblem = endOnProblem;
        return options;
    }
};

TEST_F(ComeBackTest, APuzzleCodeOpensItsBoardBeforeTitleAndMenu) {
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        const std::string code = zatpuzzl::FormatCode({type, "pic", Dealt()});
        const Outcome run = Play(Code(code), "3", {kEsc});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.gameBeforeMenu);
        EXPECT_FALSE(run.titleScreen);
        ASSERT_FALSE(run.boards.empty());
        EXPECT_EQ(run.boards.front(), Dealt());
        EXPECT_TRUE(Has(run.titles.back(), "par 3") || type == 1) << run.titles.back();
        EXPECT_TRUE(Has(run.titles.back(), "par " + std::to_string(zatpuzzl::SwapPar(Dealt()))) ||
                    type == 2)
            << run.titles.back();
        // Left with Esc: the menu follows as usual.
        EXPECT_EQ(run.menus, 1);
    }
}

TEST_F(ComeBackTest, ABoardThatCannotBeOpenedIsSaidAndEndsWithExitCodeOne) {
    struct Case {
        std::string code;
        std::string said;
    } cases[] = {
        {"2-ORBITS-3A0B41927856", "This puzzle needs the animation ORBITS, which is not here"},
        {"2-PIC-3A0B41927855", "character 18 ('5')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Outcome run = Play(Code(c.code), "3", {});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(Has(run.message, c.said)) << "[" << run.message << "]";
        EXPECT_TRUE(run.boards.empty());
    }
    // Where the program goes on (the page), the title and the menu follow.
    const Outcome page = Play(Code("2-ORBITS-3A0B41927856", false), "3", {});
    EXPECT_EQ(page.exitCode, 0);
    EXPECT_TRUE(page.titleScreen);
    EXPECT_EQ(page.menus, 1);
}

// Each hint is one move of a shortest solution: par hints solve the board, and the solve
// line counts them.
TEST_F(ComeBackTest, HintsSolveTheBoardInParMoves) {
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        const int par = *zatpuzzl::Par(type, Dealt());
        std::vector<std::string> keys(std::size_t(par), "h");
        PressDuringFinale(2);
        const Outcome run = Play(Code(zatpuzzl::FormatCode({type, "PIC", Dealt()})), "3", keys);
        const std::string solved = backend().title();
        EXPECT_EQ(run.menus, 1);
        ASSERT_GE(run.boards.size(), std::size_t(par));
        EXPECT_TRUE(std::is_sorted(run.boards.back().begin(), run.boards.back().end()));
        // The solve line was in the title while the full animation played; the records
        // keep no helped solve.
        EXPECT_FALSE(fs::exists(dir() / "records.txt"));
    }
}

TEST_F(ComeBackTest, PausedTilesAndClockStandStillUntilAKey) {
    std::vector<std::string> keys = {kSpace};  // the first move starts the clock
    keys.insert(keys.end(), 20, kNoKey);       // 2 s played
    keys.push_back("p");
    keys.insert(keys.end(), 30, kNoKey);  // paused: neither frames nor time
    keys.push_back("x");                  // goes on
    keys.insert(keys.end(), 3, kNoKey);
    keys.push_back(kEsc);
    std::vector<int> frames;
    const Outcome run = Play(Code(zatpuzzl::FormatCode({2, "PIC", Dealt()})), "3", keys,
                             [&](std::size_t) { frames.push_back(polls.back().tileFrame); });
    ASSERT_GE(frames.size(), 50u);
    // Polls 23 to 52 see the pause: no whole tiles on show (the word is over them), and the
    // time the title gives stays.
    for (std::size_t i = 24; i < 52; ++i) EXPECT_EQ(frames[i], 0) << "poll " << i;
    EXPECT_EQ(run.titles[24], run.titles[51]);
    EXPECT_TRUE(Has(run.titles[24], "0:02")) << run.titles[24];
    EXPECT_GT(frames[54], 0) << "the tiles play again after the key";
    // The tiles took up the frame they had stopped at.
    EXPECT_EQ(frames[54], frames[22] % kFrames + 1);
}

TEST_F(ComeBackTest, AStillStartBeginsEveryBoardPaused) {
    backend().SetStillStart(true);
    std::vector<int> frames;
    Play(Code(zatpuzzl::FormatCode({1, "PIC", Dealt()})), "3",
         {kNoKey, kNoKey, kNoKey, "x", kNoKey, kNoKey, kEsc},
         [&](std::size_t) { frames.push_back(polls.back().tileFrame); });
    ASSERT_GE(frames.size(), 6u);
    EXPECT_EQ(frames[0], 0);
    EXPECT_EQ(frames[2], 0);
    EXPECT_GT(frames.back(), 0) << "a key goes on";
}

TEST_F(ComeBackTest, F2PutsTheCodeOrTheLinkOnTheClipboard) {
    const std::string code = zatpuzzl::FormatCode({1, "PIC", Dealt()});
    Play(Code(code), "3", {kF2, kNoKey, "x", kEsc});
    EXPECT_EQ(backend().clipboard(), code);
    backend().SetShareAddress("https://example.org/zat/#");
    Play(Code(code), "3", {kF2, kNoKey, "x", kEsc});
    EXPECT_EQ(backend().clipboard(), "https://example.org/zat/#" + code);
}

// The day's board, on an animation set up under both demos' names: the solve line gives
// the date, the moves, the time and par but not the board, and the records keep the day.
TEST_F(ComeBackTest, TheDailyPuzzleIsSolvedUnderItsDate) {
    for (const char* demo : {"ORBITS", "TIDES"})
        testsupport::WriteText(dir() / (std::string(demo) + ".set"),
                               kTitle + "\r\n" + kAnimDir + "\r\n");
    zatpuzzl::StartOptions options;
    options.daily = true;
    options.date = "2026-12-21";
    const zatpuzzl::PuzzleCode day = zatpuzzl::DailyPuzzle(options.date);
    const std::vector<std::string> keys =
        day.type == 1 ? SwapGameSolution(day.board) : SliderGameSolution(day.board);
    std::string solvedTitle;
    PressDuringFinale(2);
    const Outcome run = Play(options, "3", keys, [&](std::size_t) {
        if (Has(backend().title(), "solved")) solvedTitle = backend().title();
    });
    ASSERT_FALSE(run.boards.empty());
    EXPECT_EQ(run.boards.front(), day.board);
    // Type 1 takes two Spaces an exchange.
    const int spaces = int(std::count(keys.begin(), keys.end(), kSpace));
    const int moves = day.type == 1 ? spaces / 2 : spaces;
    const std::string expected = "ZAT puzzle" + kDash + "Daily 2026-12-21" + kDash + "solved in " +
                                 std::to_string(moves) + " moves, ";
    EXPECT_EQ(solvedTitle.substr(0, expected.size()), expected) << solvedTitle;
    EXPECT_TRUE(
        Has(solvedTitle, "(par " + std::to_string(*zatpuzzl::Par(day.type, day.board)) + ")"))
        << solvedTitle;
    EXPECT_FALSE(Has(solvedTitle, zatpuzzl::FormatCode(day))) << "the board is not given away";
    EXPECT_TRUE(Has(testsupport::ReadText(dir() / "records.txt"),
                    std::to_string(day.type) + "\t" + std::to_string(moves) + "\t"))
        << testsupport::ReadText(dir() / "records.txt");
    EXPECT_TRUE(Has(testsupport::ReadText(dir() / "records.txt"), "\tDaily 2026-12-21\r\n"));
}

// ---- Coming back -----------------------------------------------------------------------

enum class Ending { WindowClosed, Sigterm };

TEST_F(ComeBackTest, AnUnsolvedBoardComesBackWithItsMovesAndUndoHistory) {
    for (Ending ending : {Ending::WindowClosed, Ending::Sigterm}) {
        SCOPED_TRACE(int(ending));
        // Three shifts, one undone; then the window is closed or the signal comes.
        const std::vector<std::string> keys = {kSpace, kRight, kSpace, kDown,
                                               kSpace, kCtrlZ, kNoKey, kNoKey};
        const Outcome left = Play({}, "2", keys, [&](std::size_t poll) {
            if (poll != keys.size()) return;
            if (ending == Ending::Sigterm)
                ::raise(SIGTERM);
            else
                throw platform::ProgramEnd{0};
        });
        EXPECT_EQ(left.exitCode, 0);
        ASSERT_TRUE(fs::exists(dir() / "PIC.sv2"));
        // The boards the game went through: dealt, one, two and three shifts, two again.
        std::vector<Board> seen;
        for (const Board& b : left.boards)
            if (seen.empty() || seen.back() != b) seen.push_back(b);
        ASSERT_EQ(seen.size(), 5u);
        const Board leftAt = left.boards.back();
        const Board threeShifts = seen[3];
        EXPECT_EQ(leftAt, seen[2]);

        // Back: the same board, "continued", two moves; redo makes the third again, and
        // Esc gives it up.
        const Outcome back = Play({}, "2", {kNoKey, kCtrlY, kNoKey, kEsc});
        ASSERT_GE(back.boards.size(), 3u);
        EXPECT_EQ(back.boards.front(), leftAt);
        EXPECT_TRUE(Has(back.titles[1], kDash + "continued" + kDash + "2 moves")) << back.titles[1];
        if (HasFailure()) return;
        EXPECT_EQ(back.boards.back(), threeShifts) << "the move undone is made again";
        EXPECT_FALSE(fs::exists(dir() / "PIC.sv2")) << "Esc gives the board up";

        // Then a fresh shuffle again.
        const Outcome fresh = Play({}, "2", {kEsc});
        ASSERT_FALSE(fresh.titles.empty());
        EXPECT_FALSE(Has(fresh.titles.back(), "continued"));
    }
}

TEST_F(ComeBackTest, ABoardKeptForOneTypeDoesNotComeBackInTheOther) {
    Play({}, "1", {kSpace, kRight, kSpace, kNoKey}, [](std::size_t poll) {
        if (poll == 4) throw platform::ProgramEnd{0};
    });
    ASSERT_TRUE(fs::exists(dir() / "PIC.sv1"));
    const Outcome other = Play({}, "2", {kEsc});
    ASSERT_FALSE(other.titles.empty());
    EXPECT_FALSE(Has(other.titles.back(), "continued"));
    EXPECT_TRUE(fs::exists(dir() / "PIC.sv1"));
}

TEST_F(ComeBackTest, ADamagedSaveIsSetAsideAndANewShuffleMade) {
    const std::string damaged[] = {
        "not a saved game\r\n",
        "ZAT puzzle saved game\r\n2-PIC-0123456789AA\r\nseconds 3\r\nhints 0\r\n",
        "ZAT puzzle saved game\r\n2-PIC-1023456789AB\r\nseconds 3\r\nhints 0\r\nD 0050\r\n",
        "ZAT puzzle saved game\r\n2-PIC-1023456789AB\r\nseconds x\r\nhints 0\r\n",
        "ZAT puzzle saved game\r\n1-PIC-1023456789AB\r\nseconds 3\r\nhints 0\r\n",
        "ZAT puzzle saved game\r\n2-PIC-1023456789AB\r\nseconds 3\r\nhints 0\r\nU 0001\r\nD "
        "0001\r\n",
        "ZAT puzzle saved game\r\n2-PIC-1023456789AB\r\nseconds 3\r\nhints 0\r\ndaily "
        "2026-02-30\r\n",
    };
    int n = 0;
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        testsupport::WriteText(dir() / "PIC.sv2", bytes);
        const Outcome run = Play({}, "2", {kEsc});
        ASSERT_FALSE(run.titles.empty());
        EXPECT_FALSE(Has(run.titles.back(), "continued"));
        const std::string aside = n == 0 ? "PIC.b2" : "PIC" + std::to_string(n) + ".b2";
        ++n;
        EXPECT_EQ(testsupport::ReadText(dir() / aside), bytes);
        EXPECT_FALSE(fs::exists(dir() / "PIC.sv2"));
    }
}

}  // namespace
}  // namespace gamestest
