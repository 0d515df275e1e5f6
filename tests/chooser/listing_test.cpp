// The listing: "temp.txt", the order of set files and loose containers, where the entries of
// a page stand, the pages of 40 with "(M)ore...", and the answers that choose nothing or
// name no entry.
#include <string>
#include <vector>

#include "tests/chooser/chooser_fixture.h"

namespace choosertest {
namespace {

std::string Name(const char* stem, int n) {
    const std::string digits = std::to_string(n);
    return stem + std::string(3 - digits.size(), '0') + digits;
}

// Where entry n of a page stands: rows 3 to 21 of column 5 for 1 to 19, the same rows of
// column 40 for 20 to 38, rows 24 and 25 of column 40 for 39 and 40.
std::pair<int, int> Place(int n) {
    if (n <= 19) return {n + 2, 5};
    if (n <= 38) return {n - 17, 40};
    return {n - 15, 40};
}

std::string EntryText(int n, const std::string& title) {
    return " " + std::to_string(n) + ") " + title;
}

class ListingTest : public ChooserTest {
  protected:
    // `sets` registered animations t000.set ... (titles "Title n") and `loose` containers
    // z000.zat ... that are no containers at all: listing never opens them.
    void Populate(int sets, int loose) {
        for (int i = 0; i < sets; ++i)
            WriteText(Name("t", i) + ".set",
                      "Title " + std::to_string(i) + "\r\n" + Name("t", i) + "\r\n");
        for (int i = 0; i < loose; ++i) WriteText(Name("z", i) + ".zat", "not a container");
    }
    void ExpectEntry(const TextScreen& screen, int n, const std::string& title) {
        const auto [row, column] = Place(n);
        const std::string text = EntryText(n, title);
        EXPECT_EQ(screen[size_t(row - 1)].substr(size_t(column - 1), text.size() + 1), text + " ")
            << "entry " << n;
    }
    static bool ShowsMore(const TextScreen& screen) {
        return screen[21].substr(5, 9) == "(M)ore...";
    }
};

TEST_F(ListingTest, EmptyListingReturnsAtOnceAndLeavesAnEmptyList) {
    WriteText("notes.txt", "x");
    const TextScreen before = CurrentText();
    Answer({});
    EXPECT_EQ(Choose(), "");
    EXPECT_EQ(questions(), 0);
    EXPECT_EQ(CurrentText(), before);
    EXPECT_TRUE(Exists("temp.txt"));
    EXPECT_EQ(ReadText("temp.txt"), "");
}

TEST_F(ListingTest, SetFilesFirstThenLooseContainersUnderTheirOwnNames) {
    WriteText("b.set", "Second title\r\nb\r\n");
    WriteText("A.SET", "First title\r\nA\r\n");
    WriteText("Loose.ZAT", "x");
    WriteText("apple.zat", "x");
    WriteText("other.txt", "x");
    // A stale list is replaced, not added to.
    WriteText("temp.txt", "old.zat\r\n");
    Answer({"0\r"});
    EXPECT_EQ(Choose(), "");
    EXPECT_EQ(ReadText("temp.txt"), "A.SET\r\nb.set\r\napple.zat\r\nLoose.ZAT\r\n");
    ASSERT_EQ(questions(), 1);
    const TextScreen& shown = screens()[0];
    ExpectEntry(shown, 1, "First title");
    ExpectEntry(shown, 2, "Second title");
    ExpectEntry(shown, 3, "apple.zat");
    ExpectEntry(shown, 4, "Loose.ZAT");
    EXPECT_EQ(shown[6].substr(4, 72), std::string(72, ' '));
    EXPECT_FALSE(ShowsMore(shown));
    // The welcome row and the frame stay as the main loop drew them.
    EXPECT_EQ(shown[0].substr(0, 22), "Welcome to ZAT puzzle!");
    EXPECT_EQ(shown[2][3], char(186));
    EXPECT_EQ(shown[2][76], char(186));
    EXPECT_EQ(ColourAt(3, 6), 8);
}

TEST_F(ListingTest, TitlesAreCutTo30Characters) {
    const std::string title = "A title that runs on well past thirty characters";
    WriteText("long.set", title + "\r\nlong\r\n");
    WriteText("zz.zat", "x");
    Answer({"0\r"});
    Choose();
    ASSERT_EQ(questions(), 1);
    EXPECT_EQ(screens()[0][2].substr(4, 40), EntryText(1, title.substr(0, 30)) + "      ");
}

TEST_F(ListingTest, FortyEntriesToAPageEachReadable) {
    Populate(3, 42);  // 45 entries
    Answer({"m\r", "0\r"});
    EXPECT_EQ(Choose(), "");
    ASSERT_EQ(questions(), 2);
    const TextScreen& first = screens()[0];
    for (int n = 1; n <= 40; ++n)
        ExpectEntry(first, n,
                    n <= 3 ? "Title " + std::to_string(n - 1) : Name("z", n - 4) + ".zat");
    EXPECT_TRUE(ShowsMore(first));
    // The rows the messages use hold no entry in either column.
    for (int row : {22, 23}) {
        EXPECT_EQ(first[size_t(row - 1)].substr(29, 47), std::string(47, ' ')) << row;
        EXPECT_EQ(first[size_t(row - 1)].substr(4, 1), " ") << row;
    }

    const TextScreen& second = screens()[1];
    for (int n = 1; n <= 5; ++n) ExpectEntry(second, n, Name("z", n + 36) + ".zat");
    EXPECT_EQ(second[7].substr(4, 72), std::string(72, ' '));
    EXPECT_EQ(second[2].substr(39, 30), std::string(30, ' '));
    EXPECT_FALSE(ShowsMore(second));
}

TEST_F(ListingTest, ColoursOfEntriesAndMore) {
    Populate(0, 40);
    // Esc echoes nothing, so the page stays as it was drawn.
    Answer({kEsc});
    EXPECT_EQ(Choose(), "");
    ASSERT_EQ(questions(), 1);
    EXPECT_TRUE(ShowsMore(CurrentText()));
    EXPECT_EQ(ColourAt(22, 6), 7);
    EXPECT_EQ(ColourAt(22, 14), 7);
    EXPECT_EQ(ColourAt(25, 41), 8);
    EXPECT_EQ(ColourAt(3, 41), 8);
}

struct PageCase {
    const char* what;
    int entries;
    std::vector<std::string> answers;
    int questions;
    std::string report;  // expected on row 23 at the last question, if any
};

TEST_F(ListingTest, PagesAndTheAnswersThatLeave) {
    const std::vector<PageCase> cases = {
        {"m on the only page", 5, {"m\r"}, 1, ""},
        {"M on the only page", 5, {"M\r"}, 1, ""},
        {"m then m past the end", 41, {"m\r", "m\r"}, 2, ""},
        {"M then M past the end", 45, {"M\r", "M\r"}, 2, ""},
        {"m after 40 then m on the empty page", 40, {"m\r", "m\r"}, 2, ""},
        {"0", 45, {"0\r"}, 1, ""},
        {"Esc", 45, {kEsc}, 1, ""},
        {"Enter alone", 45, {"\r"}, 1, ""},
        {"a letter", 45, {"x\r"}, 1, ""},
        {"mm is no m", 45, {"mm\r"}, 1, ""},
        {"a blank and m", 45, {" m\r"}, 1, ""},
        // The number counts on its own page: entry 2 of page 2 is z041.zat.
        {"a number on page 2", 45, {"m\r", "2\r", "0\r"}, 3, "z041.zat is no animation container"},
        // The answer holds two characters: a third digit is dropped, so "123" chooses 12.
        {"a third digit", 45, {"123\r", "0\r"}, 2, "z011.zat is no animation container"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : std::filesystem::directory_iterator(dir()))
            std::filesystem::remove_all(e.path());
        Populate(0, c.entries);
        Answer(c.answers);
        ShowMenuPanel();
        EXPECT_EQ(Choose(), "");
        EXPECT_EQ(questions(), c.questions);
        EXPECT_EQ(unplanned(), 0);
        if (!c.report.empty() && questions() > 0) {
            EXPECT_NE(screens().back()[22].find(c.report), std::string::npos)
                << screens().back()[22];
        }
    }
}

TEST_F(ListingTest, ExactlyFortyEntriesLeaveAnEmptyPageAfterMore) {
    Populate(0, 40);
    Answer({"m\r", "m\r"});
    EXPECT_EQ(Choose(), "");
    ASSERT_EQ(questions(), 2);
    EXPECT_TRUE(ShowsMore(screens()[0]));
    for (int row = 3; row <= 27; ++row)
        EXPECT_EQ(screens()[1][size_t(row - 1)].substr(4, 72), std::string(72, ' ')) << row;
}

struct RefusedCase {
    const char* what;
    std::string answer;
};

TEST_F(ListingTest, NumbersThatNameNoEntryBeepAndAskAgain) {
    Populate(2, 38);
    WriteText("extra.zat", "x");  // 41 entries, the first of the loose ones
    WriteText("temp.txt", "");
    const std::vector<RefusedCase> cases = {
        {"past the page", "41\r"},
        {"the most that can be typed", "99\r"},
        {"negative", "-1\r"},
        {"minus nine", "-9\r"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = Tree();
        const int beeps = backend().beeps();
        ShowMenuPanel();
        Answer({c.answer, "0\r"});
        EXPECT_EQ(Choose(), "");
        EXPECT_EQ(backend().beeps(), beeps + 1);
        ASSERT_EQ(questions(), 2);
        EXPECT_EQ(unplanned(), 0);
        // Asked again on the same page, the old echo gone and "(M)ore..." back.
        const TextScreen& again = screens()[1];
        EXPECT_EQ(again[21], screens()[0][21]);
        EXPECT_TRUE(ShowsMore(again));
        ExpectEntry(again, 40, Name("z", 36) + ".zat");
        EXPECT_EQ(Tree(), before);
    }
}

TEST_F(ListingTest, ANumberPastTheEntriesOfAShortPage) {
    Populate(0, 3);
    Answer({"4\r", "m\r"});
    EXPECT_EQ(Choose(), "");
    EXPECT_EQ(backend().beeps(), 1);
    EXPECT_EQ(questions(), 2);
}

}  // namespace
}  // namespace choosertest
