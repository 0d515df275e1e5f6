// The daily puzzle and the command line that asks for it: the same board for the same
// date, other boards on other dates, always one of the bundled demos and never solved.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ZATPUZZL/command_line.h"
#include "ZATPUZZL/puzzle/daily.h"

namespace {

using namespace zatpuzzl;

// Checks the path from a date or an argument list to a board, and then the text of a saved game.
// DailyPuzzle is run over a whole month to see how its codes, animations and types vary. DateValid
// and ParseCommandLine are driven by tables that mix good and bad input. The last test fills a
// SavedGame, writes it as lines, parses those and compares the two.
TEST(DailyPuzzle, TheSameDateGivesTheSameBoardAndOtherDatesOthers) {
    EXPECT_EQ(FormatCode(DailyPuzzle("2026-12-21")), FormatCode(DailyPuzzle("2026-12-21")));
    std::set<std::string> codes;
    std::set<std::string> bases;
    std::set<int> types;
    for (int day = 1; day <= 28; ++day) {
        // The day is padded to two digits, as DateValid refuses a date such as 2026-1-01.
        const std::string date =
            "2027-02-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        const PuzzleCode code = DailyPuzzle(date);
        codes.insert(FormatCode(code));
        bases.insert(code.base);
        types.insert(code.type);
        // Stays true only if each cell k holds tile k; a single tile elsewhere makes it false.
        bool solved = true;
        for (int k = 0; k < kCells; ++k) solved = solved && code.board[std::size_t(k)] == k;
        EXPECT_FALSE(solved) << date;
    }
    // A code joins type, name and arrangement, so two days count as one only if all three agree.
    EXPECT_EQ(codes.size(), 28u) << "every day of the month its own board";
    EXPECT_EQ(bases, (std::set<std::string>{"ORBITS", "TIDES"}));
    EXPECT_EQ(types, (std::set<int>{1, 2}));
}

// The form alone is not enough: 29 February passes in 2028, a leap year, and fails in 2027.
TEST(DailyPuzzle, DatesAreCheckedAsCalendarDays) {
    struct Case {
        const char* date;
        bool valid;
    } cases[] = {
        {"2026-12-21", true}, {"2028-02-29", true},   {"2027-02-29", false}, {"2026-13-01", false},
        {"2026-1-01", false}, {"2026-12-21x", false}, {"", false},           {"20261221", false},
    };
    for (const Case& c : cases) EXPECT_EQ(DateValid(c.date), c.valid) << c.date;
    EXPECT_TRUE(DateValid(TodayUtc()));
}

TEST(CommandLineOptions, BoardsReadAsTheyAreWritten) {
    struct Case {
        std::vector<std::string> args;
        Parsed result;
        // The code as the options must hold it, in upper case even where it was typed in lower
        // case.
        std::string puzzle;
        bool daily;
        // Empty for a bare --daily: the options then say that a daily puzzle is wanted but name no
        // day.
        std::string date;
        std::string said;  // part of the message when wrong
    } cases[] = {
        {{}, Parsed::Run, "", false, "", ""},
        {{"--help"}, Parsed::Help, "", false, "", ""},
        {{"--puzzle", "1-orbits-3a0b41927856"}, Parsed::Run, "1-ORBITS-3A0B41927856", false, "", ""},
        {{"--puzzle=2-TIDES-0123456789BA"}, Parsed::Run, "2-TIDES-0123456789BA", false, "", ""},
        {{"--daily"}, Parsed::Run, "", true, "", ""},
        {{"--daily=2026-12-21"}, Parsed::Run, "", true, "2026-12-21", ""},
        {{"--puzzle"}, Parsed::WrongBoard, "", false, "", "needs a puzzle code"},
        {{"--puzzle", "1-ORBITS-3A0B4192785"}, Parsed::WrongBoard, "", false, "", "ends after 11 cells"},
        {{"--daily=2026-02-30"}, Parsed::WrongBoard, "", false, "", "names no date"},
        {{"--daily", "--daily"}, Parsed::WrongBoard, "", false, "", "Only one board"},
        {{"--fast"}, Parsed::UnknownOption, "", false, "", "unknown option --fast"},
    };
    for (const Case& c : cases) {
        StartOptions options;
        std::vector<std::string> files;
        std::string message;
        const Parsed result = ParseCommandLine(c.args, options, files, message);
        EXPECT_EQ(result, c.result) << c.args.size();
        // The options are compared only when the game is to run, and the message only when the
        // line was refused; for help the result alone counts.
        if (result == Parsed::Run) {
            EXPECT_EQ(options.puzzle, c.puzzle);
            EXPECT_EQ(options.daily, c.daily);
            EXPECT_EQ(options.date, c.date);
        } else if (result != Parsed::Help) {
            EXPECT_NE(message.find(c.said), std::string::npos) << message;
        }
    }
    EXPECT_NE(CommandLineHelp().find("--puzzle CODE"), std::string::npos);
}

}  // namespace

#include "ZATPUZZL/puzzle/saved_game.h"

namespace {

// A saved game reads back as it was written, the daily puzzle's date with it.
TEST(SavedGameText, ReadsBackAsWritten) {
    zatpuzzl::SavedGame game;
    game.dealt = zatpuzzl::DailyPuzzle("2026-12-21");
    // Two steps, one of a single exchange and one of three, so the grouping has to survive as well
    // as the exchanges. Read as column, row, column, row, the three turn a row a b c d into d a b
    // c.
    game.done = {{{0, 0, 1, 0}}, {{2, 1, 3, 1}, {1, 1, 2, 1}, {0, 1, 1, 1}}};
    game.undone = {{{3, 0, 3, 1}, {3, 1, 3, 2}}};
    game.seconds = 75;
    game.hints = 2;
    game.daily = "2026-12-21";
    zatpuzzl::SavedGame read;
    ASSERT_TRUE(zatpuzzl::ParseSavedGame(zatpuzzl::SavedGameLines(game), read));
    // Comparing the text covers whatever is written, but a field left out of both texts would go
    // unnoticed, so the date and the undone steps are also checked directly.
    EXPECT_EQ(zatpuzzl::SavedGameLines(read), zatpuzzl::SavedGameLines(game));
    EXPECT_EQ(read.daily, "2026-12-21");
    EXPECT_EQ(read.undone.size(), 1u);
}

}  // namespace
