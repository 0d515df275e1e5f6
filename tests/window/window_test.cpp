// The real binary in a real window: it opens at 4:3, passes the title on a key, shows the
// menu, comes back from full screen as it was, and leaves through the exit screen with exit
// code 0.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/x11_session.h"

namespace {

bool Shows(const windowtest::Shot& shot, std::uint32_t rgb) {
    for (auto p : shot.rgb)
        if (p == rgb) return true;
    return false;
}

TEST(WindowTest, TheGameRunsFromTitleToExitInARealWindow) {
    windowtest::X11Session x;
    if (!x.available()) GTEST_SKIP() << x.whyNot();
    ASSERT_TRUE(x.Start()) << "the virtual display did not start";
    testsupport::TempDir work;
    const auto err = work / "stderr.txt";
    ASSERT_TRUE(x.Launch(ZATPUZZLE_BINARY, work.path(), err));
    const unsigned long window = x.WaitForWindow("ZAT puzzle", 20);
    ASSERT_NE(window, 0u) << testsupport::ReadText(err);

    auto first = x.Screenshot(window);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->width * 3, first->height * 4) << "the window opens at 4:3";

    // Keys during the title's fade-in are dropped; once it has faded in, a key passes the
    // title and the menu follows its fade-out. On a slow machine the fade may still be going
    // on after the first wait: then a second key passes the title (or, if the first was
    // taken, is the menu's answer, which still leads to the exit screen below).
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_TRUE(x.Key(window, "space"));
    std::optional<windowtest::Shot> menu;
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
    ASSERT_TRUE(menu.has_value());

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

// Waits for the menu (white and light blue text), with a second key for a title that was
// still fading in when the first came.
bool WaitForMenu(windowtest::X11Session& x, unsigned long window) {
    const auto start = std::chrono::steady_clock::now();
    bool askedAgain = false;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        const auto shot = x.Screenshot(window);
        if (shot && Shows(*shot, 0xFFFFFF) && Shows(*shot, 0x5555FF)) return true;
        if (!askedAgain && std::chrono::steady_clock::now() - start > std::chrono::seconds(6)) {
            x.Key(window, "space");
            askedAgain = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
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
TEST(WindowTest, EndedFromOutsideAtTheTitleQuestionThePlayersContainerGoesBack) {
    const struct {
        const char* what;
        std::function<void(windowtest::X11Session&)> end;
    } cases[] = {
        {"SIGHUP", [](windowtest::X11Session& x) { ::kill(x.pid(), SIGHUP); }},
        {"SIGQUIT", [](windowtest::X11Session& x) { ::kill(x.pid(), SIGQUIT); }},
        {"the display gone", [](windowtest::X11Session& x) { x.StopServer(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        windowtest::X11Session x;
        if (!x.available()) GTEST_SKIP() << x.whyNot();
        ASSERT_TRUE(x.Start()) << "the virtual display did not start";
        testsupport::TempDir work;
        testsupport::WriteBytes(work / "DEMO.ZAT", SmallContainer());
        const auto err = work / "stderr.txt";
        ASSERT_TRUE(x.Launch(ZATPUZZLE_BINARY, work.path(), err));
        const unsigned long window = x.WaitForWindow("ZAT puzzle", 20);
        ASSERT_NE(window, 0u) << testsupport::ReadText(err);

        // Past the title (a key again while it may still fade in), 1 at the menu and 1 at
        // the chooser: the container moves into its directory just before the question.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        ASSERT_TRUE(x.Key(window, "space"));
        ASSERT_TRUE(WaitForMenu(x, window)) << "the menu never came";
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
