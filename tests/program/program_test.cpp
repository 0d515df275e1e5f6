// The whole program on the headless backend: title, menu, the way to the chooser and the
// exit screen, driven by keys handed over while it polls.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ZATPUZZL/main.h"
#include "graphics/graphics.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/keyboard.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kEnter = "\r";
const std::string kEsc = "\x1b";

struct Cell {
    char ch;
    int colour;
    bool operator==(const Cell&) const = default;
};

void PrintTo(const Cell& c, std::ostream* os) {
    *os << "'" << (c.ch >= 32 && c.ch < 127 ? c.ch : '?') << "'/" << c.colour;
}

// A cell nothing was printed in since the screen was cleared.
constexpr Cell kUntouched{' ', 7};

using Row = std::vector<Cell>;

Row ScreenRow(int row) {
    Row cells;
    for (int c = 1; c <= 80; ++c) {
        const platform::TextCell& cell = platform::CellAt(row, c);
        cells.push_back({char(cell.ch), cell.attr & 15});
    }
    return cells;
}

using testsupport::RowText;

// A row holding the text from column 1 in one colour, untouched after it.
Row TextRow(const std::string& text, int colour) {
    Row cells;
    for (char ch : text) cells.push_back({ch, colour});
    while (cells.size() < 80) cells.push_back(kUntouched);
    return cells;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Runs the title maker with the given arguments, without a shell; returns its exit status.
int RunMakeTitle(const std::vector<std::string>& args) {
    std::vector<std::string> all = {MAKE_TITLE_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool AllZero(const platform::ColourTable& t) {
    return std::all_of(t.begin(), t.end(), [](std::uint8_t v) { return v == 0; });
}

// What one run of the program is given, and what it was seen to do.
struct GameRun {
    // Given.
    std::string titleKey = "x";           // pressed half a second after the title is up
    std::vector<std::string> fadeInKeys;  // pressed while the title fades in
    std::vector<std::string> lateKeys;    // pressed 0.1 s after the title key, as it fades out
    std::vector<std::string> answer;      // typed at the menu
    std::string exitKey;                  // pressed at the exit screen, if any
    double exitKeyDelay = 1.0;

    // Seen.
    int exitCode = -1;
    double blackAt = -1;  // the colour table first all black in the title mode
    double titleAt = -1;  // the title waits for its key
    platform::ColourTable titleDac{};
    std::vector<std::uint8_t> titlePixels;
    double keyAt = -1;
    bool fadeOutBetween = false;  // entry 255 seen between black and its title colour
    double menuAt = -1;
    std::vector<Row> menu;  // rows 1 to 10 when the menu waits for its answer
    Row answerRow;          // row 10 as the menu last showed it
    double exitAt = -1;
    std::vector<Row> exitScreen;  // rows 1 to 5
    bool exitKeyPushed = false;
    bool lateKeysPushed = false;
    double endAt = -1;
    platform::VideoMode finalMode{};
    int graphicsMaxX = -1;               // the graphics layer's mode at the end: 0 in text
    std::vector<std::string> finalRows;  // rows 1 to 30 as text
};

class ProgramTest : public testsupport::HeadlessTest {
  protected:
    void SetUp() override { backend().SetTimeLimit(600); }

    void Run(GameRun& run) {
        backend().SetWaitHook([&run](platform::HeadlessBackend& b, bool retrace) {
            if (!platform::IsGraphicsMode()) return;
            if (run.blackAt < 0 && run.titleAt < 0 && AllZero(platform::DacTable())) {
                run.blackAt = b.Now();
                for (const std::string& k : run.fadeInKeys) platform::PushKey(k);
            }
            if (run.keyAt >= 0 && !run.lateKeysPushed && b.Now() >= run.keyAt + 0.1) {
                run.lateKeysPushed = true;
                for (const std::string& k : run.lateKeys) platform::PushKey(k);
            }
            const int bright = platform::DacTable()[255 * 3];
            if (run.keyAt >= 0 && retrace && bright > 0 && bright < run.titleDac[255 * 3])
                run.fadeOutBetween = true;
        });
        backend().SetPollHook([&run](platform::HeadlessBackend& b) {
            const bool menuScreen =
                platform::CurrentVideoMode() == platform::VideoMode::Menu640x480x16;
            if (platform::IsGraphicsMode() && run.titleAt < 0) {
                run.titleAt = b.Now();
                run.titleDac = platform::DacTable();
                const auto pixels = platform::Pixels();
                run.titlePixels.assign(pixels.begin(), pixels.end());
            }
            if (platform::IsGraphicsMode() && run.keyAt < 0 && b.Now() >= run.titleAt + 0.5) {
                run.keyAt = b.Now();
                platform::PushKey(run.titleKey);
            }
            if (menuScreen && StartsWith(RowText(1), "Welcome")) {
                run.answerRow = ScreenRow(10);
                if (run.menuAt < 0) {
                    run.menuAt = b.Now();
                    for (int r = 1; r <= 10; ++r) run.menu.push_back(ScreenRow(r));
                    for (const std::string& k : run.answer) b.Script({k});
                }
            }
            if (menuScreen && StartsWith(RowText(1), "Thank you")) {
                if (run.exitAt < 0) {
                    run.exitAt = b.Now();
                    for (int r = 1; r <= 5; ++r) run.exitScreen.push_back(ScreenRow(r));
                }
                if (!run.exitKey.empty() && !run.exitKeyPushed &&
                    b.Now() >= run.exitAt + run.exitKeyDelay) {
                    run.exitKeyPushed = true;
                    platform::PushKey(run.exitKey);
                }
            }
        });
        run.exitCode = zatpuzzl::RunGame();
        run.endAt = backend().Now();
        run.finalMode = platform::CurrentVideoMode();
        run.graphicsMaxX = graphics::GetMaxX();
        for (int r = 1; r <= 30; ++r) run.finalRows.push_back(RowText(r));
        backend().SetPollHook(nullptr);
        backend().SetWaitHook(nullptr);
    }

    // A palette file whose entry i is (i, 255 - i, 128), and a picture of stripes.
    void WriteTitleFiles() {
        std::string pal = "JASC-PAL\r\n0100\r\n256\r\n";
        for (int i = 0; i < 256; ++i)
            pal += std::to_string(i) + " " + std::to_string(255 - i) + " 128\r\n";
        testsupport::WriteText(dir() / "title.pal", pal);

        graphics::SetMode320x200();
        auto pixels = platform::Pixels();
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                pixels[size_t(y * 320 + x)] = std::uint8_t((x / 4 + y) % 256);
        picture_.assign(pixels.begin(), pixels.end());
        ASSERT_EQ(graphics::SavePcx(0, 0, 319, 199, "title.img"), 1);
        graphics::SetTextMode();
    }

    // The colour table the title palette file gives, in 6-bit values.
    static platform::ColourTable TitleColours() {
        platform::ColourTable t{};
        auto six = [](int v) { return std::uint8_t((v * 63 + 127) / 255); };
        for (int i = 0; i < 256; ++i) {
            t[size_t(i) * 3] = six(i);
            t[size_t(i) * 3 + 1] = six(255 - i);
            t[size_t(i) * 3 + 2] = six(128);
        }
        return t;
    }

    std::vector<std::uint8_t> picture_;
};

TEST_F(ProgramTest, TheTitleFadesInAndOutAroundOneKeyThatIsNotTheAnswer) {
    WriteTitleFiles();
    GameRun run;
    run.titleKey = "5";  // consumed: as the answer it would lead to the exit screen
    run.answer = {"1", kEnter};
    Run(run);

    EXPECT_EQ(run.exitCode, 0);
    ASSERT_GE(run.blackAt, 0) << "the colour table never went black";
    ASSERT_GE(run.titleAt, 0);
    EXPECT_EQ(run.titleDac, TitleColours());
    EXPECT_EQ(run.titlePixels, picture_);
    // 52 fade steps of two retraces each, at 70 retraces a second.
    EXPECT_NEAR(run.titleAt - run.blackAt, 104 / 70.0, 0.05);
    EXPECT_TRUE(run.fadeOutBetween);
    ASSERT_GE(run.menuAt, 0);
    EXPECT_NEAR(run.menuAt - run.keyAt, 104 / 70.0, 0.05);
    // Answer 1 reached the chooser, not the exit screen.
    EXPECT_LT(run.exitAt, 0);
    EXPECT_TRUE(StartsWith(run.finalRows[0], "Welcome to ZAT puzzle!"));
    EXPECT_TRUE(backend().ScriptDone());
}

TEST_F(ProgramTest, KeysAtTheTitleNeverAnswerTheMenu) {
    const double fade = 104 / 70.0;
    struct Case {
        const char* what;
        std::vector<std::string> fadeInKeys;
        std::vector<std::string> lateKeys;
        double menuAfterTitle;  // from the picture being up to the menu
    };
    const std::vector<Case> cases = {
        // The first key ends the title as soon as the picture is up; the second one, pressed
        // before the menu was drawn, is not the menu's (empty) answer.
        {"a key while it fades in", {kEnter, kEnter}, {}, fade},
        {"two quick Enters", {}, {kEnter}, 0.5 + fade},
        {"a digit typed ahead", {}, {"3", kEnter}, 0.5 + fade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTitleFiles();
        GameRun run;
        run.fadeInKeys = c.fadeInKeys;
        run.lateKeys = c.lateKeys;
        run.titleKey = kEnter;
        run.answer = {"1", kEnter};
        Run(run);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_GE(run.titleAt, 0);
        ASSERT_GE(run.menuAt, 0);
        EXPECT_NEAR(run.menuAt - run.titleAt, c.menuAfterTitle, 0.05);
        EXPECT_LT(run.exitAt, 0) << "a title key answered the menu";
        EXPECT_TRUE(backend().ScriptDone());
        EXPECT_EQ(run.finalMode, platform::VideoMode::Menu640x480x16);
    }
}

TEST_F(ProgramTest, TheMenuStandsInItsRowsAndColours) {
    GameRun run;
    run.answer = {"0", kEnter};
    Run(run);
    ASSERT_EQ(run.menu.size(), 10u);

    Row welcome = TextRow("Welcome to ZAT puzzle!", 15);
    welcome[22] = {' ', 14};
    welcome[23] = {char(2), 14};
    welcome[24] = {' ', 8};
    welcome[25] = {char(2), 8};
    EXPECT_EQ(run.menu[0], welcome);
    EXPECT_EQ(run.menu[1], TextRow("", 7));
    EXPECT_EQ(run.menu[2], TextRow("Please choose the puzzle type you would like to play..", 9));
    EXPECT_EQ(run.menu[3], TextRow("", 7));
    EXPECT_EQ(run.menu[4], TextRow("1) Type 1: Mix-Match Version", 9));
    EXPECT_EQ(run.menu[5], TextRow("2) Type 2: Row\\Column-Slider Version", 9));
    EXPECT_EQ(run.menu[6], TextRow("", 7));
    EXPECT_EQ(run.menu[7], TextRow("Any value other than above will quit.", 9));
    EXPECT_EQ(run.menu[8], TextRow("", 7));
    EXPECT_EQ(run.menu[9], TextRow("", 7));
}

TEST_F(ProgramTest, OnlyOneAndTwoReachTheChooser) {
    struct Case {
        const char* what;
        std::vector<std::string> answer;
        bool chooser;
    };
    const std::vector<Case> cases = {
        {"1", {"1", kEnter}, true},
        {"2", {"2", kEnter}, true},
        {"a second character is ignored", {"1", "2", kEnter}, true},
        {"0", {"0", kEnter}, false},
        {"3", {"3", kEnter}, false},
        {"9", {"9", kEnter}, false},
        {"a letter", {"q", kEnter}, false},
        {"a minus", {"-", kEnter}, false},
        {"Enter alone", {kEnter}, false},
        {"Esc", {kEsc}, false},
        {"Esc after a 1", {"1", kEsc}, false},
        {"3 then 1", {"3", "1", kEnter}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameRun run;
        run.answer = c.answer;
        Run(run);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_GE(run.menuAt, 0);
        EXPECT_TRUE(backend().ScriptDone());
        if (c.chooser) {
            // The chooser found nothing: the program ended at once, the panel over the menu.
            EXPECT_LT(run.exitAt, 0);
            EXPECT_EQ(run.finalMode, platform::VideoMode::Menu640x480x16);
            EXPECT_TRUE(StartsWith(run.finalRows[0], "Welcome to ZAT puzzle!"));
            EXPECT_EQ(run.finalRows[1], "   " + std::string(1, char(201)) +
                                            std::string(72, char(205)) + char(187) + "   ");
            EXPECT_EQ(run.finalRows[27], "   " + std::string(1, char(200)) +
                                             std::string(72, char(205)) + char(188) + "   ");
            EXPECT_EQ(run.finalRows[28], std::string(80, ' '));
        } else {
            EXPECT_GE(run.exitAt, 0);
            EXPECT_EQ(run.finalMode, platform::VideoMode::Text80x25);
        }
    }
}

TEST_F(ProgramTest, TheAnswerIsEchoedOnRowTenAndTakesOneCharacter) {
    GameRun run;
    run.answer = {"4", "4", kEnter};
    Run(run);
    // The row is blanked in the colour the menu left (9), the echo "   4   " is in 8.
    Row expected = TextRow("", 7);
    for (int c = 5; c <= 76; ++c) expected[size_t(c - 1)] = {' ', 9};
    for (int c = 37; c <= 43; ++c) expected[size_t(c - 1)] = {' ', 8};
    expected[39] = {'4', 8};
    EXPECT_EQ(run.answerRow, expected);
    EXPECT_GE(run.exitAt, 0);
}

TEST_F(ProgramTest, TheExitScreenThanksForFiveSecondsOrUntilAKey) {
    struct Case {
        std::string key;
        double pause;
    };
    const std::vector<Case> cases = {{"", 5.0}, {" ", 1.0}, {kEnter, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.empty() ? "no key" : "key");
        GameRun run;
        run.answer = {"9", kEnter};
        run.exitKey = c.key;
        Run(run);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_EQ(run.exitScreen.size(), 5u);
        EXPECT_EQ(run.exitScreen[0], TextRow("Thank you for playing!", 2));
        EXPECT_EQ(run.exitScreen[1], TextRow("", 7));
        EXPECT_EQ(run.exitScreen[2], TextRow("ZAT puzzle, by the ZAT puzzle developers", 2));
        EXPECT_EQ(run.exitScreen[3],
                  TextRow("Free software under the GNU GPL, version 2 or later", 2));
        EXPECT_EQ(run.exitScreen[4], TextRow("", 7));
        EXPECT_NEAR(run.endAt - run.exitAt, c.pause, 0.05);
        EXPECT_EQ(run.finalMode, platform::VideoMode::Text80x25);
        // The title left the graphics layer in its 320 x 200 mode; the exit screen puts it
        // back in text mode before it shows the menu screen.
        EXPECT_EQ(run.graphicsMaxX, 0);
    }
}

TEST_F(ProgramTest, AMissingOrDamagedTitleLeavesItBlackOrInTheTableColours) {
    ::alarm(120);  // a title file that never answers must not hang the test
    const testsupport::TempDir elsewhere;
    testsupport::WriteText(elsewhere / "title.pal", "JASC-PAL\r\n0100\r\n256\r\n");
    auto fifo = [](const fs::path& path) {
        fs::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    };
    auto link = [](const fs::path& to, const fs::path& path) {
        fs::remove(path);
        fs::create_symlink(to, path);
    };
    struct Case {
        const char* what;
        bool palette;
        const char* picture;  // "good", "none" or "damaged"
        std::function<void(const fs::path&)> spoil = nullptr;
    };
    const std::vector<Case> cases = {
        {"no palette file", false, "good"},
        {"no picture", true, "none"},
        {"neither", false, "none"},
        {"a picture that is no PCX", true, "damaged"},
        {"a palette that is a FIFO", false, "good",
         [&](const fs::path& d) { fifo(d / "title.pal"); }},
        {"a picture that is a FIFO", true, "damaged",
         [&](const fs::path& d) { fifo(d / "title.img"); }},
        {"a palette that is a link to a device", false, "good",
         [&](const fs::path& d) { link("/dev/zero", d / "title.pal"); }},
        {"a picture that is a link to a device", true, "damaged",
         [&](const fs::path& d) { link("/dev/zero", d / "title.img"); }},
        {"a palette that is a link to a palette elsewhere", false, "good",
         [&](const fs::path& d) { link(elsewhere / "title.pal", d / "title.pal"); }},
        {"a palette of one line of a gigabyte", false, "good",
         [](const fs::path& d) {
             fs::resize_file(d / "title.pal", 0);
             fs::resize_file(d / "title.pal", std::uintmax_t(1) << 30);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTitleFiles();
        const std::string p = c.picture;
        if (!c.palette && !c.spoil) platform::DeleteFile("title.pal");
        if (p == "none") platform::DeleteFile("title.img");
        if (p == "damaged" && !c.spoil)
            testsupport::WriteText(dir() / "title.img", "not a picture");
        if (c.spoil) c.spoil(dir());

        GameRun run;
        run.answer = {"0", kEnter};
        Run(run);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_GE(run.titleAt, 0);
        EXPECT_EQ(run.titleDac, c.palette ? TitleColours() : platform::DefaultPalette());
        if (p == "good") {
            EXPECT_EQ(run.titlePixels, picture_);
        } else {
            EXPECT_TRUE(std::all_of(run.titlePixels.begin(), run.titlePixels.end(),
                                    [](std::uint8_t v) { return v == 0; }));
        }
        EXPECT_GE(run.menuAt, 0);
        EXPECT_GE(run.exitAt, 0);
        EXPECT_EQ(platform::OpenFileCount(), 0);
        for (const char* name : {"title.pal", "title.img"}) fs::remove(dir() / name);
    }
    ::alarm(0);
}

TEST_F(ProgramTest, TheTitleMakerWritesAPictureAndPaletteThatTheGameShows) {
    ASSERT_EQ(RunMakeTitle({dir().string()}), 0);

    // The palette file: header, version, count and 256 colour lines, each ending in CR LF.
    const std::string pal = testsupport::ReadText(dir() / "title.pal");
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = pal.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(pal.substr(at, end - at));
    EXPECT_EQ(at, pal.size()) << "text after the last CR LF";
    ASSERT_EQ(lines.size(), 259u);
    EXPECT_EQ(lines[0], "JASC-PAL");
    EXPECT_EQ(lines[1], "0100");
    EXPECT_EQ(lines[2], "256");
    for (size_t i = 3; i < lines.size(); ++i) {
        int r = -1, g = -1, b = -1;
        char rest = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%d %d %d%c", &r, &g, &b, &rest), 3) << lines[i];
        EXPECT_TRUE(r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255) << lines[i];
    }

    // The picture: a 320 x 200 PCX whose stored palette is the palette file's, read back.
    int width = 0, height = 0, colours = 0;
    graphics::Palette768 stored{};
    ASSERT_EQ(graphics::ReadPcxInfo("title.img", width, height, colours, stored), 1);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(colours, 256);

    GameRun run;
    run.answer = {"0", kEnter};
    Run(run);
    EXPECT_EQ(run.exitCode, 0);
    for (size_t i = 0; i < 768; ++i)
        ASSERT_EQ(run.titleDac[i] * 4, stored[i]) << "palette byte " << i;
    // Lettering over a gradient: many colours, and bright ones in the middle band only.
    std::vector<bool> used(256);
    for (std::uint8_t v : run.titlePixels) used[v] = true;
    EXPECT_GT(std::count(used.begin(), used.end(), true), 100);
    auto bright = [&run](int y) {
        int n = 0;
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t v = run.titlePixels[size_t(y * 320 + x)];
            if (run.titleDac[size_t(v) * 3] >= 60 && run.titleDac[size_t(v) * 3 + 1] >= 20) ++n;
        }
        return n;
    };
    int letterRows = 0;
    for (int y = 40; y < 110; ++y) letterRows += bright(y) > 0;
    EXPECT_GT(letterRows, 40);
    EXPECT_EQ(bright(5), 0);
    EXPECT_EQ(bright(195), 0);
}

TEST_F(ProgramTest, TheTitleMakerRefusesBadArguments) {
    EXPECT_EQ(RunMakeTitle({}), 2);
    EXPECT_EQ(RunMakeTitle({"a", "b"}), 2);
    testsupport::WriteText(dir() / "plain", "a file, not a directory");
    EXPECT_EQ(RunMakeTitle({(dir() / "plain" / "sub").string()}), 1);
    EXPECT_FALSE(std::filesystem::exists(dir() / "title.img"));
}

}  // namespace
