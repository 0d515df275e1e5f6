// The real binary in a real window: it opens at 4:3, passes the title on a key, shows the
// menu, comes back from full screen as it was, and leaves through the exit screen with exit
// code 0.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/x11_session.h"

// Last: Xlib defines short macros (None, Status, ...).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

bool Shows(const windowtest::Shot& shot, std::uint32_t rgb) {
    for (auto p : shot.rgb)
        if (p == rgb) return true;
    return false;
}

// Starts the program, passes the title and waits for the menu; the window's id, or 0.
unsigned long StartToMenu(windowtest::X11Session& x, const testsupport::TempDir& work,
                          std::optional<windowtest::Shot>& menu) {
    const auto err = work / "stderr.txt";
    if (!x.Launch(ZATPUZZLE_BINARY, work.path(), err)) return 0;
    const unsigned long window = x.WaitForWindow("ZAT puzzle", 20);
    if (window == 0) return 0;

    auto first = x.Screenshot(window);
    EXPECT_TRUE(first.has_value());
    if (first) {
        EXPECT_EQ(first->width * 3, first->height * 4) << "the window opens at 4:3";
    }

    // A key passes the title once it has faded in, and the menu follows its fade-out. On a
    // slow machine the picture may not even be up after the first wait: then a second key
    // passes the title (or, if the first was taken, is the menu's answer, which still leads
    // to the exit screen below).
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    x.Key(window, "space");
    const auto start = std::chrono::steady_clock::now();
    bool askedAgain = false;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        menu = x.Screenshot(window);
        if (menu && Shows(*menu, 0xFFFFFF) && Shows(*menu, 0x5555FF)) break;
        if (!askedAgain && std::chrono::steady_clock::now() - start > std::chrono::seconds(6)) {
            x.Key(window, "space");
            askedAgain = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return window;
}

// The program started in a real window and brought to its menu.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!x.available()) GTEST_SKIP() << x.whyNot();
        ASSERT_TRUE(x.Start()) << "the virtual display did not start";
        window = StartToMenu(x, work, menu);
        ASSERT_NE(window, 0u) << testsupport::ReadText(err);
        ASSERT_TRUE(menu.has_value());
    }

    windowtest::X11Session x;
    testsupport::TempDir work;
    const std::filesystem::path err = work / "stderr.txt";
    std::optional<windowtest::Shot> menu;
    unsigned long window = 0;
};

TEST_F(WindowTest, TheGameRunsFromTitleToExitInARealWindow) {
    EXPECT_TRUE(Shows(*menu, 0xFFFFFF)) << "the welcome line in white";
    EXPECT_TRUE(Shows(*menu, 0x5555FF)) << "the menu lines in light blue";
    // The menu screen fills the window (it is 4:3 itself): text reaches the top-left corner.
    bool inkNearTop = false;
    for (int y = 0; y < menu->height / 30 && !inkNearTop; ++y)
        for (int x0 = 0; x0 < menu->width / 4; ++x0) inkNearTop |= menu->at(x0, y) == 0xFFFFFF;
    EXPECT_TRUE(inkNearTop);

    // Alt+Enter to full screen and back, on a display without a window manager: the menu
    // fills the window's 4:3 area again, as it did before.
    ASSERT_TRUE(x.Key(window, "alt+Return"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_TRUE(x.Key(window, "alt+Return"));
    std::optional<windowtest::Shot> back;
    for (int tries = 0; tries < 50; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        back = x.Screenshot(window);
        if (back && back->width == menu->width && back->rgb == menu->rgb) break;
    }
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, menu->width);
    EXPECT_EQ(back->height, menu->height);
    EXPECT_TRUE(back->rgb == menu->rgb) << "the menu is not drawn as it was";

    // An answer other than 1 or 2 leads to the exit screen; a key ends its pause.
    ASSERT_TRUE(x.Key(window, "3 Return"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    x.Key(window, "space");
    auto code = x.WaitForExit(20);
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, 0) << testsupport::ReadText(err);
}

// How much of `picture`'s ink shows, scaled, in the largest centred 4:3 area of `screen`:
// the share of its lit pixels found lit alike where they fall, give or take a pixel.
double ShownScaled(const windowtest::Shot& screen, const windowtest::Shot& picture) {
    int w = screen.width, h = screen.height, x0 = 0, y0 = 0;
    if (w * 3 > h * 4) {
        w = h * 4 / 3;
        x0 = (screen.width - w) / 2;
    } else {
        h = w * 3 / 4;
        y0 = (screen.height - h) / 2;
    }
    int same = 0, lit = 0;
    for (int py = 0; py < picture.height; ++py)
        for (int px = 0; px < picture.width; ++px) {
            const std::uint32_t ink = picture.at(px, py);
            if (ink == 0) continue;
            ++lit;
            // Either scaling may round a glyph's edge a pixel the other way.
            const int sx = x0 + int((px + 0.5) * w / picture.width);
            const int sy = y0 + int((py + 0.5) * h / picture.height);
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int x = sx + dx, y = sy + dy;
                    found = x >= 0 && y >= 0 && x < screen.width && y < screen.height &&
                            screen.at(x, y) == ink;
                }
            same += found;
        }
    return lit == 0 ? 0 : double(same) / lit;
}

// Without a window manager, Alt+Enter makes the window the whole screen and the picture is
// scaled into it, as a window manager's full screen shows it.
TEST_F(WindowTest, FullScreenWithoutAWindowManagerScalesThePictureIntoTheScreen) {
    Display* d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr);
    const unsigned long root = DefaultRootWindow(d);
    ASSERT_TRUE(x.Key(window, "alt+Return"));
    std::optional<windowtest::Shot> screen;
    double shown = 0;
    for (int tries = 0; tries < 50 && shown < 0.98; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        screen = x.Screenshot(root);
        if (screen) shown = ShownScaled(*screen, *menu);
    }
    ASSERT_TRUE(screen.has_value());
    EXPECT_GE(shown, 0.98) << "the screen does not show the whole menu scaled into it";
    XWindowAttributes a;
    ASSERT_NE(XGetWindowAttributes(d, window, &a), 0);
    EXPECT_EQ(a.width, screen->width);
    EXPECT_EQ(a.height, screen->height);
    XCloseDisplay(d);
}

// Every client finds the window by its name: WM_NAME in a type the old calls read
// (XFetchName takes STRING only), _NET_WM_NAME in UTF-8 for window managers.
TEST_F(WindowTest, TheWindowsNameIsReadByEveryClient) {
    Display* d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr);
    char* name = nullptr;
    ASSERT_NE(XFetchName(d, window, &name), 0) << "WM_NAME is of a type XFetchName refuses";
    EXPECT_STREQ(name, "ZAT puzzle");
    XFree(name);
    const struct {
        const char* property;
        const char* type;
    } cases[] = {
        {"WM_NAME", "STRING"}, {"WM_ICON_NAME", "STRING"}, {"_NET_WM_NAME", "UTF8_STRING"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        XTextProperty p{};
        ASSERT_NE(XGetTextProperty(d, window, &p, XInternAtom(d, c.property, False)), 0);
        char* type = XGetAtomName(d, p.encoding);
        EXPECT_STREQ(type, c.type);
        XFree(type);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(p.value), p.nitems), "ZAT puzzle");
        XFree(p.value);
    }
    XCloseDisplay(d);
}

// A click on the menu's first game line answers it: with no animation to choose, the
// chooser returns at once and the program ends, where without the click it would wait at
// the menu for ever.
TEST_F(WindowTest, AClickOnAMenuLineInTheRealWindowAnswersIt) {
    // Row 5 of 30, column 10 of 80, in the window's own pixels (the menu fills it).
    ASSERT_TRUE(x.Click(window, menu->width * 9 / 80 + 4, menu->height * 4 / 30 + 8));
    auto code = x.WaitForExit(10);
    ASSERT_TRUE(code.has_value()) << "the click was not taken";
    EXPECT_EQ(*code, 0) << testsupport::ReadText(err);
}

// A container sound for every check the chooser makes before it asks for a title: the
// magic, a palette, two records of a few bytes, the end marker and the count.
std::vector<std::uint8_t> SmallContainer() {
    std::string bytes = "DLZATS" + std::string(768, '\x07');
    for (int f = 1; f <= 2; ++f) bytes += "5      " + std::string(5, char('a' + f)) + "5      ";
    bytes += "<ENDZAT00000002";
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Ended from outside at the title question of a registration, the real program ends as it
// does when its window is closed: exit code 0, the container back where the player left it.
// Each way of ending runs as a test of its own, in a process and on a display of its own.
struct Ending {
    const char* name;
    std::function<void(windowtest::X11Session&)> end;
};
void PrintTo(const Ending& e, std::ostream* out) {
    *out << e.name;
}

class WindowEndedFromOutside : public ::testing::TestWithParam<Ending> {};

INSTANTIATE_TEST_SUITE_P(
    Ways, WindowEndedFromOutside,
    ::testing::Values(Ending{"SIGHUP", [](windowtest::X11Session& x) { ::kill(x.pid(), SIGHUP); }},
                      Ending{"SIGQUIT",
                             [](windowtest::X11Session& x) { ::kill(x.pid(), SIGQUIT); }},
                      Ending{"DisplayGone", [](windowtest::X11Session& x) { x.StopServer(); }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_P(WindowEndedFromOutside, AtTheTitleQuestionThePlayersContainerGoesBack) {
    {
        const Ending& c = GetParam();
        windowtest::X11Session x;
        if (!x.available()) GTEST_SKIP() << x.whyNot();
        ASSERT_TRUE(x.Start()) << "the virtual display did not start";
        testsupport::TempDir work;
        testsupport::WriteBytes(work / "DEMO.ZAT", SmallContainer());
        const auto err = work / "stderr.txt";
        std::optional<windowtest::Shot> menu;
        const unsigned long window = StartToMenu(x, work, menu);
        ASSERT_NE(window, 0u) << testsupport::ReadText(err);
        ASSERT_TRUE(menu.has_value()) << "the menu never came";

        // 1 at the menu and 1 at the chooser: the container moves into its directory just
        // before the question.
        ASSERT_TRUE(x.Key(window, "1 Return"));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ASSERT_TRUE(x.Key(window, "1 Return"));
        const auto moved = work / "DEMO" / "DEMO.ZAT";
        const auto start = std::chrono::steady_clock::now();
        while (!std::filesystem::exists(moved) &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(std::filesystem::exists(moved)) << "the title question never came";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        c.end(x);
        const auto code = x.WaitForExit(20);
        ASSERT_TRUE(code.has_value()) << "the program did not end";
        EXPECT_EQ(*code, 0) << testsupport::ReadText(err);
        EXPECT_TRUE(std::filesystem::exists(work / "DEMO.ZAT")) << "the container was not put back";
        EXPECT_FALSE(std::filesystem::exists(moved));
        EXPECT_FALSE(std::filesystem::exists(work / "DEMO.set"));
    }
}

}  // namespace
