// The line editor: what each kind of key does, the length limit, Backspace, Esc, the echo.
#include <algorithm>
#include <string>
#include <vector>

#include "ZATPUZZL/shell/panel.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "tests/support/test_support.h"

namespace {

using zatpuzzl::ReadLine;

const std::string kEnter = "\r";
const std::string kEsc = "\x1b";
const std::string kBackspace = "\b";
// The extended keys begin with a zero byte, so the length must be given; without it the string
// would end at once and be empty.
const std::string kUp("\0H", 2);
const std::string kF1("\0;", 2);

using testsupport::RowText;

// The row as ShowMessageLine leaves it for a text, on a row that showed `before`.
std::string EchoedRow(const std::string& before, const std::string& text) {
    // Columns 5 to 76 are blanked, then the text is laid over them with three blanks on either
    // side. For "42" that makes 8 characters from index 35, which is column 36, and puts the 4 in
    // column 39. Both replacements keep the row 80 wide.
    std::string row = before;
    row.replace(4, 72, std::string(72, ' '));
    const std::string shown = "   " + text + "   ";
    row.replace(size_t(40 - int(shown.size()) / 2 - 1), shown.size(), shown);
    return row;
}

class LineEditorTest : public testsupport::HeadlessTest {
  protected:
    void SetUp() override {
        platform::ConsoleMenuScreen();
        backend().SetTimeLimit(60);
        // Something on the echo row, so that an untouched row can be told apart.
        platform::ConsoleLocate(kRow, 1);
        platform::ConsolePrint(kBefore, false);
    }
    void Type(const std::vector<std::string>& keys) {
        // The keys are queued before ReadLine runs, in the order given, and ReadLine then takes
        // them one by one.
        for (const std::string& k : keys) backend().Script({k});
    }
    static constexpr int kRow = 10;
    const std::string kBefore = std::string(80, '~');
};

// Here beeps is the number expected from this case alone, not a running total.
struct EditCase {
    const char* what;
    std::vector<std::string> keys;
    int maxLength;
    std::string result;
    int beeps;
};

// The cases tell three fates of a key apart: accepted, refused with a beep, or dropped in silence
// because the line is full. Esc gives the fixed answer "No Responce" whatever was typed, and the
// length limit does not shorten it.
TEST_F(LineEditorTest, EachKindOfKey) {
    const std::vector<EditCase> cases = {
        {"letters and digits", {"a", "B", "7", kEnter}, 5, "aB7", 0},
        {"Enter alone", {kEnter}, 5, "", 0},
        {"a dot beeps and is refused", {"1", ".", "2", kEnter}, 5, "12", 1},
        {"control characters beep", {"\x01", "\t", "\x1f", "\n", kEnter}, 5, "", 4},
        {"arrows and function keys beep", {kUp, "x", kF1, kEnter}, 5, "x", 2},
        {"characters 128 to 255 beep", {"\x80", "\xe9", "\xff", kEnter}, 5, "", 3},
        {"blank, tilde and 127 are ordinary", {" ", "~", "\x7f", kEnter}, 5, " ~\x7f", 0},
        {"Shift+Space types a blank", {"a", std::string("\0\x39", 2), "b", kEnter}, 5, "a b", 0},
        {"the limit ignores keys silently", {"1", "2", "3", kEnter}, 1, "1", 0},
        {"Backspace makes room again", {"1", kBackspace, "2", kEnter}, 1, "2", 0},
        {"Backspace on nothing", {kBackspace, kBackspace, "a", kEnter}, 3, "a", 0},
        {"Esc after text", {"4", "2", kEsc}, 5, "No Responce", 0},
        {"Esc alone", {kEsc}, 5, "No Responce", 0},
        {"length 0 takes nothing", {"a", kEnter}, 0, "", 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The backend keeps counting through all cases, so only the difference belongs to this
        // one.
        const int beepsBefore = backend().beeps();
        Type(c.keys);
        EXPECT_EQ(ReadLine(kRow, c.maxLength), c.result);
        EXPECT_EQ(backend().beeps() - beepsBefore, c.beeps);
        // Keys left in the queue would be read by the next case, so the editor must have consumed
        // exactly what was typed.
        EXPECT_TRUE(backend().ScriptDone());
    }
}

// The host hears that a line is waited for, and of what length, for as long as the editor
// waits, however the line ends.
TEST_F(LineEditorTest, TheHostKnowsWhileALineIsWaitedFor) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        bool click;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"ended by Enter", {"a", "b", kEnter}, false, "ab"},
        {"ended by Esc", {"a", kEsc}, false, "No Responce"},
        {"ended by a click", {}, true, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A wait length of -1 means that no line is being read; it must hold before and again
        // after each case.
        EXPECT_EQ(backend().lineWait(), -1);
        Type(c.keys);
        if (c.click) backend().ScriptClick(100, 100);
        std::vector<int> seen;
        // The length is sampled at each poll, from inside the wait, since it is back at -1 by the
        // time ReadLine returns.
        backend().SetPollHook([&](platform::HeadlessBackend& b) { seen.push_back(b.lineWait()); });
        // The click handler's return value becomes the answer, so the click case ends with "7" and
        // no key at all.
        EXPECT_EQ(ReadLine(kRow, 35, [](int, int) { return std::string("7"); }), c.result);
        // The hook refers to the local vector seen, so it is removed before that goes out of
        // scope.
        backend().SetPollHook(nullptr);
        // With no samples the count below would compare 0 with 0 and prove nothing.
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 35), std::ptrdiff_t(seen.size()));
        EXPECT_EQ(backend().lineWait(), -1);
    }
}

TEST_F(LineEditorTest, EchoesTheTextCentredOnItsRow) {
    Type({"4", "2", kEnter});
    ReadLine(kRow, 2);
    EXPECT_EQ(RowText(kRow), EchoedRow(kBefore, "42"));
    EXPECT_EQ(char(platform::CellAt(kRow, 39).ch), '4');
    // The low four bits of the attribute are the foreground colour.
    EXPECT_EQ(platform::CellAt(kRow, 39).attr & 15, 8);
}

// The echo of one character is 7 wide and starts in column 37, so the character itself falls in
// column 40.
TEST_F(LineEditorTest, AOneCharacterAnswerStandsAtColumnForty) {
    Type({"1", kEnter});
    ReadLine(kRow, 1);
    EXPECT_EQ(char(platform::CellAt(kRow, 40).ch), '1');
    EXPECT_EQ(RowText(kRow), EchoedRow(kBefore, "1"));
}

TEST_F(LineEditorTest, BackspaceEchoesTheShorterText) {
    Type({"a", "b", kBackspace, kEnter});
    EXPECT_EQ(ReadLine(kRow, 5), "a");
    EXPECT_EQ(RowText(kRow), EchoedRow(kBefore, "a"));
}

// An empty text still echoes: columns 5 to 76 turn blank, and only the four tildes at each end of
// the row remain.
TEST_F(LineEditorTest, BackspaceToNothingEchoesTheBlanks) {
    Type({"a", kBackspace, kEnter});
    EXPECT_EQ(ReadLine(kRow, 5), "");
    EXPECT_EQ(RowText(kRow), EchoedRow(kBefore, ""));
}

TEST_F(LineEditorTest, NothingIsEchoedBeforeTheFirstAcceptedKey) {
    Type({".", kUp, kBackspace, "\xe9", "\x7f" /* accepted */});
    Type({kEsc});
    // Every key but 127 is refused; the row shows only the echo of 127.
    EXPECT_EQ(ReadLine(kRow, 5), "No Responce");
    EXPECT_EQ(RowText(kRow), EchoedRow(kBefore, "\x7f"));

    // The first half blanked the row, so the tildes are put back before testing that refused keys
    // and Enter leave them alone.
    platform::ConsoleLocate(kRow, 1);
    platform::ConsolePrint(kBefore, false);
    Type({".", kUp, kBackspace, "\xe9", kEnter});
    EXPECT_EQ(ReadLine(kRow, 5), "");
    EXPECT_EQ(RowText(kRow), kBefore);
}

TEST_F(LineEditorTest, KeepsPollingUntilAKeyComes) {
    // The hook hands over Enter only after many empty polls.
    long polls = 0;
    backend().SetPollHook([&polls](platform::HeadlessBackend&) {
        // Equality, not "at least", so that Enter is pushed just once, however many polls follow.
        if (++polls == 500) platform::PushKey("\r");
    });
    EXPECT_EQ(ReadLine(kRow, 5), "");
    EXPECT_GE(polls, 500);
}

}  // namespace
