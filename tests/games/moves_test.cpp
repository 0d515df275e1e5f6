// What both games count and keep: undo and redo back to the shuffled start, the window
// title with the moves and the time, and the records of the best solves.
#include <algorithm>
#include <filesystem>

#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/code.h"
#include "ZATPUZZL/puzzle/par.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/puzzle/score.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/keyboard.h"
#include "tests/games/games_fixture.h"

namespace gamestest {
namespace {

constexpr int kFrames = 3;
constexpr std::uint64_t kSeed = 5;

const std::string kShiftSpace{'\0', platform::kScanSpace};
const std::string kCtrlZ = "\x1a";
const std::string kBackspace = "\b";
const std::string kCtrlY = "\x19";
const std::string kDash = " \u2014 ";

// The title while `dealt` is played: its par last.
std::string Playing(int type, const std::string& moves, const std::string& time,
                    const Board& dealt) {
    return "ZAT puzzle" + kDash + kTitle + kDash + "Type " + std::to_string(type) + kDash + moves +
           kDash + time + kDash + "par " + std::to_string(zatpuzzl::Par(type, dealt).value());
}

struct Game {
    const char* name;
    void (*play)(Board&, const zatpuzzl::Animation&);
    int type;
    // Keys that make three moves; the boards in between all differ.
    std::vector<std::string> threeMoves;
    // Keys that make one other move.
    std::vector<std::string> otherMove;
};

const Game kGames[] = {
    {"Mix-Match",
     zatpuzzl::PlaySwapGame,
     1,
     {kSpace, kRight, kSpace, kDown, kSpace, kRight, kSpace, kDown, kSpace, kLeft, kSpace},
     {kUp, kSpace, kUp, kSpace}},
    {"Row/Column slider",
     zatpuzzl::PlaySliderGame,
     2,
     {kNoKey, kSpace, kDown, kShiftSpace, kRight, kSpace},
     {kUp, kSpace}},
};

class MovesTest : public GamesTest {
  protected:
    void SetUp() override {
        MakeAnimation(kFrames);
        onPoll = [this] { titles.push_back(backend().title()); };
    }

    void Play(const Game& game, const std::vector<std::string>& keys) {
        titles.clear();
        SetUpShuffledBoard(kSeed);
        dealt = board;
        for (const std::string& k : keys) backend().Script({k});
        backend().Script({kEsc});
        game.play(board, kAnimation);
        ASSERT_EQ(polls.size(), keys.size() + 1);
    }

    // The distinct boards of polls[0..n], in order.
    std::vector<Board> BoardsUpTo(std::size_t n) const {
        std::vector<Board> boards;
        for (std::size_t i = 0; i <= n; ++i)
            if (boards.empty() || boards.back() != polls[i].board) boards.push_back(polls[i].board);
        return boards;
    }

    // The moves the title shows at poll i, from "N moves" or "1 move".
    static std::string MovesShown(const std::string& title) {
        const std::size_t typeAt = title.find("Type ");
        const std::size_t from = title.find(kDash, typeAt) + kDash.size();
        return title.substr(from, title.find(kDash, from) - from);
    }

    std::vector<std::string> titles;
    Board dealt{};
};

TEST_F(MovesTest, UndoTakesEveryMoveBackToTheStartAndRedoMakesThemAgain) {
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.name);
        std::vector<std::string> keys = game.threeMoves;
        const std::size_t made = keys.size();
        for (const std::string& k :
             {kCtrlZ, kBackspace, kCtrlZ, kCtrlZ, kCtrlY, kCtrlY, kCtrlY, kCtrlY})
            keys.push_back(k);
        Play(game, keys);

        const std::vector<Board> d = BoardsUpTo(made);
        ASSERT_EQ(d.size(), 4u) << "the three moves each change the board";
        // polls[made + i] shows the board after the i-th undo or redo key.
        const std::vector<std::pair<Board, std::string>> expected = {
            {d[3], "3 moves"}, {d[2], "2 moves"}, {d[1], "1 move"},
            {d[0], "0 moves"}, {d[0], "0 moves"}, {d[1], "1 move"},
            {d[2], "2 moves"}, {d[3], "3 moves"}, {d[3], "3 moves"},
        };
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const Moment& seen = polls[made + i];
            EXPECT_EQ(seen.board, expected[i].first);
            EXPECT_GT(seen.tileFrame, 0) << "a cell shows another tile than the board names";
            // A pass sets the title at its end: each poll sees the title of the key before.
            EXPECT_EQ(MovesShown(titles[made + i]), expected[i].second);
        }
        EXPECT_EQ(platform::OpenFileCount(), 0);
    }
}

TEST_F(MovesTest, AMoveAfterAnUndoForgetsWhatWasUndone) {
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.name);
        std::vector<std::string> keys = game.threeMoves;
        keys.push_back(kCtrlZ);
        const std::size_t undone = keys.size();
        keys.insert(keys.end(), game.otherMove.begin(), game.otherMove.end());
        const std::size_t moved = keys.size();
        keys.push_back(kCtrlY);
        Play(game, keys);

        EXPECT_NE(polls[moved].board, polls[undone].board);
        EXPECT_EQ(polls[moved + 1].board, polls[moved].board) << "nothing is left to redo";
        EXPECT_EQ(MovesShown(titles[moved + 1]), "3 moves");
    }
}

// One pass lasts 0.101 s on the headless clock: the tenth and the poll's millisecond. The
// poll of pass j sees the title pass j - 1 set at its end, after its key.
TEST_F(MovesTest, TheTitleCountsMovesAndTimeFromTheFirstMoveAndNotWhileMinimised) {
    const Game& game = kGames[1];
    std::vector<std::string> keys(5, kNoKey);  // passes before any move: no time counted
    keys.push_back(kSpace);                    // pass 6, the first move
    keys.insert(keys.end(), 20, kNoKey);       // 2.02 s
    keys.insert(keys.end(), 40, kNoKey);       // minimised: 4.04 s not counted
    keys.insert(keys.end(), 10, kNoKey);       // 1.01 s more
    keys.push_back(kSpace);
    onPoll = [this] {
        titles.push_back(backend().title());
        if (polls.size() == 27) backend().SetMinimised(true);
        if (polls.size() == 67) backend().SetMinimised(false);
    };
    Play(game, keys);

    struct Step {
        std::size_t poll;
        std::string title;
    };
    const Step steps[] = {
        {1, Playing(2, "0 moves", "0:00", dealt)}, {5, Playing(2, "0 moves", "0:00", dealt)},
        {6, Playing(2, "1 move", "0:00", dealt)},  {15, Playing(2, "1 move", "0:00", dealt)},
        {16, Playing(2, "1 move", "0:01", dealt)}, {26, Playing(2, "1 move", "0:02", dealt)},
        {66, Playing(2, "1 move", "0:02", dealt)}, {75, Playing(2, "1 move", "0:02", dealt)},
        {76, Playing(2, "1 move", "0:03", dealt)}, {77, Playing(2, "2 moves", "0:03", dealt)},
    };
    for (const Step& s : steps) EXPECT_EQ(titles[s.poll], s.title) << "at poll " << s.poll;
    EXPECT_EQ(backend().title(), "ZAT puzzle") << "Esc gives the window its plain title back";
}

// ---- Records ---------------------------------------------------------------------------

class RecordsTest : public MovesTest {
  protected:
    // Plays a game to its end with these keys and returns the title it ended with.
    std::string Solve(const Game& game, const std::vector<std::string>& keys) {
        SetUpShuffledBoard(kSeed);
        dealt = board;
        for (const std::string& k : keys) backend().Script({k});
        PressDuringFinale(2);
        game.play(board, kAnimation);
        EXPECT_TRUE(std::is_sorted(board.begin(), board.end()));
        return solvedTitle;
    }
    // Solves in one exchange: every tile home but the first two.
    std::string SolveInOneMove() {
        SetUpShuffledBoard(kSeed);
        SolveBoardDirectly();
        zatpuzzl::SwapCells(board, 0, 0, 1, 0);
        dealt = board;
        backend().Script({kSpace, kRight, kSpace});
        PressDuringFinale(2);
        zatpuzzl::PlaySwapGame(board, kAnimation);
        return solvedTitle;
    }
    std::string Records() const { return testsupport::ReadText(dir() / "records.txt"); }

    void SetUp() override {
        MovesTest::SetUp();
        // The title while the full animation plays.
        onPoll = [this] {
            if (polls.back().fullFrame > 0) solvedTitle = backend().title();
        };
    }
    std::string solvedTitle;
};

// The solve line of `dealt`: its par after the time, its code last.
std::string Solved(int type, const std::string& solve, const std::string& best, const Board& dealt,
                   const std::string& more = "") {
    return "ZAT puzzle" + kDash + kTitle + kDash + "Type " + std::to_string(type) + kDash +
           "Solved in " + solve + " (par " + std::to_string(zatpuzzl::Par(type, dealt).value()) +
           ")" + kDash + "best " + best + more + kDash +
           zatpuzzl::FormatCode({type, "PIC", dealt});
}

// Two solves of the same shuffle: the first slow, the second with two moves more but
// quicker. Each best is kept on its own.
TEST_F(RecordsTest, TwoSolvesKeepTheFewestMovesAndTheShortestTime) {
    const Game& game = kGames[1];
    SetUpShuffledBoard(kSeed);
    const std::vector<std::string> solution = SliderGameSolution(board);
    const auto firstShift = std::find(solution.begin(), solution.end(), kSpace);
    ASSERT_NE(firstShift, solution.end());
    const int moves = int(std::count(solution.begin(), solution.end(), kSpace));

    std::vector<std::string> slow(solution.begin(), firstShift + 1);
    slow.insert(slow.end(), 100, kNoKey);
    slow.insert(slow.end(), firstShift + 1, solution.end());
    const std::string first = Solve(game, slow);
    const int slowSeconds = (int(solution.end() - firstShift) - 1 + 100) * 101 / 1000;
    const std::string slowTime = zatpuzzl::ClockText(slowSeconds);
    EXPECT_EQ(first, Solved(2, zatpuzzl::MovesText(moves) + ", " + slowTime,
                            zatpuzzl::MovesText(moves) + ", " + slowTime, dealt));
    EXPECT_EQ(Records(), "ZAT puzzle records\r\n2\t" + std::to_string(moves) + "\t" +
                             std::to_string(slowSeconds) + "\tPIC\r\n");

    // Down and up again at the first shift: two moves more, no time to speak of.
    std::vector<std::string> more(solution.begin(), firstShift + 1);
    more.insert(more.end(), {kShiftSpace, kSpace});
    more.insert(more.end(), firstShift + 1, solution.end());
    const std::string second = Solve(game, more);
    const int quickSeconds = (int(solution.end() - firstShift) - 1 + 2) * 101 / 1000;
    const std::string quickTime = zatpuzzl::ClockText(quickSeconds);
    EXPECT_LT(quickSeconds, slowSeconds);
    EXPECT_EQ(second, Solved(2, zatpuzzl::MovesText(moves + 2) + ", " + quickTime,
                             zatpuzzl::MovesText(moves) + ", " + quickTime, dealt));
    EXPECT_EQ(Records(), "ZAT puzzle records\r\n2\t" + std::to_string(moves) + "\t" +
                             std::to_string(quickSeconds) + "\tPIC\r\n");
}

// Where the text `line` stands in the picture, drawn as the 8 x 14 font draws it in colour
// 255 on 0; false when it is nowhere.
bool ShowsLine(const std::vector<std::uint8_t>& pixels, const std::string& line) {
    graphics::SetMode320x200();
    graphics::DrawText(graphics::kDrawSet, 255, 0, line, 0, 0);
    const auto live = platform::Pixels();
    const int w = int(line.size()) * 8, h = 14;
    std::vector<std::uint8_t> glyphs;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) glyphs.push_back(live[std::size_t(y * 320 + x)]);
    for (int top = 0; top + h <= 200; ++top)
        for (int left = 0; left + w <= 320; ++left) {
            bool same = true;
            for (int y = 0; y < h && same; ++y)
                for (int x = 0; x < w && same; ++x)
                    same = pixels[std::size_t((top + y) * 320 + left + x)] ==
                           glyphs[std::size_t(y * w + x)];
            if (same) return true;
        }
    return false;
}

// Full screen has no title bar: the finale's first seconds tell the solve over the picture,
// and the animation then plays alone.
TEST_F(RecordsTest, TheSolveStandsOverTheFinaleForItsFirstSeconds) {
    testsupport::WriteText(dir() / "records.txt", "ZAT puzzle records\r\n1\t1\t0\tPIC\r\n");
    SetUpShuffledBoard(kSeed);
    SolveBoardDirectly();
    zatpuzzl::SwapCells(board, 0, 0, 1, 0);
    dealt = board;
    backend().Script({kSpace, kRight, kSpace});
    PressDuringFinale(50);
    zatpuzzl::PlaySwapGame(board, kAnimation);

    std::vector<Moment> finale;
    std::copy_if(passes.begin(), passes.end(), std::back_inserter(finale),
                 [](const Moment& m) { return m.fullFrame > 0 && !m.blanked; });
    ASSERT_GE(finale.size(), 45u);
    const double begun = finale.front().time;
    int bannered = 0;
    for (const Moment& m : finale) {
        SCOPED_TRACE(m.time - begun);
        if (m.time - begun < zatpuzzl::kBannerSeconds - 0.15) {
            ASSERT_TRUE(m.banner);
            ++bannered;
        } else if (m.time - begun > zatpuzzl::kBannerSeconds + 0.15) {
            EXPECT_FALSE(m.banner);
        }
    }
    EXPECT_GE(bannered, 25);
    EXPECT_TRUE(ShowsLine(finale.front().pixels, "Solved in 1 move, 0:00"));
    EXPECT_TRUE(ShowsLine(finale.front().pixels, "Best: 1 move, 0:00"));
    // The window title says the same, as before.
    EXPECT_EQ(solvedTitle, Solved(1, "1 move, 0:00", "1 move, 0:00", dealt));
}

TEST_F(RecordsTest, OtherAnimationsAndTypesKeepTheirRecords) {
    testsupport::WriteText(dir() / "records.txt",
                           "ZAT puzzle records\r\n1\t9\t70\tPIC\r\n2\t5\t10\tMy Film\r\n"
                           "2\t3\t4\tPIC\n");
    const std::string title = SolveInOneMove();
    EXPECT_EQ(title, Solved(1, "1 move, 0:00", "1 move, 0:00", dealt));
    EXPECT_EQ(Records(),
              "ZAT puzzle records\r\n2\t5\t10\tMy Film\r\n1\t1\t0\tPIC\r\n"
              "2\t3\t4\tPIC\r\n");
}

TEST_F(RecordsTest, ADamagedFileIsSetAsideAndTheRecordsStartAgain) {
    const std::string kept = "ZAT puzzle records\r\n1\t1\t0\tPIC\r\n";
    const std::string damaged[] = {
        "not records at all\r\n",
        "",
        "ZAT puzzle records\r\n1\t9\t70\r\n",
        "ZAT puzzle records\r\n3\t9\t70\tPIC\r\n",
        "ZAT puzzle records\r\n1\t0\t70\tPIC\r\n",
        "ZAT puzzle records\r\n1\t9\t-1\tPIC\r\n",
        "ZAT puzzle records\r\n1\t9x\t70\tPIC\r\n",
        "ZAT puzzle records\r\n1\t99999999999\t70\tPIC\r\n",
        "ZAT puzzle records\r\n1\t9\t70\t\r\n",
        std::string("ZAT puzzle records\r\n1\t9\t7\0\tPIC\r\n", 32),
    };
    int setAside = 0;
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        testsupport::WriteText(dir() / "records.txt", bytes);
        const std::string title = SolveInOneMove();
        EXPECT_EQ(title, Solved(1, "1 move, 0:00", "1 move, 0:00", dealt));
        EXPECT_EQ(Records(), kept);
        // Never over one set aside before.
        const std::string aside =
            setAside == 0 ? "records.bad" : "records" + std::to_string(setAside) + ".bad";
        ++setAside;
        EXPECT_EQ(testsupport::ReadText(dir() / aside), bytes);
    }
    EXPECT_EQ(platform::OpenFileCount(), 0);
}

// One bad line among sound ones: the file goes aside whole, its sound lines are carried
// over; with every name for setting it aside taken, it stays as it is and is not written.
TEST_F(RecordsTest, ABadLineSetsTheFileAsideAndTheSoundLinesStay) {
    const std::string bytes =
        "ZAT puzzle records\r\n2\t5\t10\tMy Film\r\n1\t9x\t70\tPIC\r\n2\t3\t4\tOther\r\n";
    const struct {
        std::string name;
        bool namesTaken;
        std::string records;  // records.txt after the solve
        std::string more;     // what the solve line says after the best
    } cases[] = {
        {"set aside", false,
         "ZAT puzzle records\r\n2\t5\t10\tMy Film\r\n2\t3\t4\tOther\r\n1\t1\t0\tPIC\r\n", ""},
        {"no name left to set it aside", true, bytes, kDash + "records.txt could not be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(dir()))
            if (entry.path().extension() == ".bad") std::filesystem::remove(entry.path());
        if (c.namesTaken)
            for (int n = 0; n < 100; ++n)
                testsupport::WriteText(
                    dir() / (n == 0 ? "records.bad" : "records" + std::to_string(n) + ".bad"),
                    "older\r\n");
        testsupport::WriteText(dir() / "records.txt", bytes);
        const std::string title = SolveInOneMove();
        EXPECT_EQ(title, Solved(1, "1 move, 0:00", "1 move, 0:00", dealt, c.more));
        EXPECT_EQ(Records(), c.records);
        if (c.namesTaken) {
            EXPECT_EQ(testsupport::ReadText(dir() / "records99.bad"), "older\r\n");
        } else {
            EXPECT_EQ(testsupport::ReadText(dir() / "records.bad"), bytes);
        }
    }
    EXPECT_EQ(platform::OpenFileCount(), 0);
}

// A directory where the file belongs: nothing can be read or written there.
TEST_F(RecordsTest, RecordsThatCannotBeWrittenAreSaidSoInTheTitle) {
    std::filesystem::create_directory(dir() / "records.txt");
    const std::string title = SolveInOneMove();
    EXPECT_EQ(title, Solved(1, "1 move, 0:00", "1 move, 0:00", dealt,
                            kDash + "records.txt could not be written"));
    EXPECT_TRUE(std::filesystem::is_directory(dir() / "records.txt"));
    EXPECT_EQ(platform::OpenFileCount(), 0);
}

TEST_F(RecordsTest, ASolveWithoutAMoveIsNoRecord) {
    SetUpShuffledBoard(kSeed);
    SolveBoardDirectly();
    PressDuringFinale(2);
    const Board solved = board;
    zatpuzzl::PlaySliderGame(board, kAnimation);
    EXPECT_EQ(solvedTitle, "ZAT puzzle" + kDash + kTitle + kDash + "Type 2" + kDash +
                               "Solved in 0 moves, 0:00 (par 0)" + kDash +
                               zatpuzzl::FormatCode({2, "PIC", solved}));
    EXPECT_FALSE(std::filesystem::exists(dir() / "records.txt"));
    EXPECT_EQ(backend().title(), "ZAT puzzle");
}

}  // namespace
}  // namespace gamestest
