// Host key and text events as the window backend turns them into the program's keys.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/drop.h"
#include "platform/fatal.h"
#include "platform/host/render.h"
#include "platform/host/sdl_backend.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "tests/support/test_support.h"

namespace {

std::string Ext(int scan) {
    return std::string(1, '\0') + char(scan);
}

class SdlKeysTest : public ::testing::Test {
  public:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        window_ = std::make_unique<platform::SdlBackend>("test");
        platform::ClearKeyBuffer();
    }
    void TearDown() override {
        platform::ClearKeyBuffer();
        window_.reset();
    }

    void KeyDown(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE,
                 bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat ? 1 : 0;
        window_->HandleEvent(e);
    }
    void Repeat(SDL_Scancode scancode, SDL_Keycode sym) { KeyDown(scancode, sym, KMOD_NONE, true); }
    void Mouse(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        window_->HandleEvent(e);
    }
    void Text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        window_->HandleEvent(e);
    }
    std::vector<std::string> Keys() {
        std::vector<std::string> keys;
        for (std::string k; !(k = platform::PollKey()).empty();) keys.push_back(k);
        return keys;
    }

    std::unique_ptr<platform::SdlBackend> window_;
};

TEST_F(SdlKeysTest, HostEventsGiveTheProgramsKeyCodes) {
    struct Case {
        const char* what;
        std::function<void(SdlKeysTest&)> events;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {"a letter: its key-down gives nothing, its text the letter",
         [](SdlKeysTest& t) {
             t.KeyDown(SDL_SCANCODE_A, SDLK_a);
             t.Text("a");
         },
         {"a"}},
        {"shifted letter",
         [](SdlKeysTest& t) {
             t.KeyDown(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT);
             t.Text("A");
         },
         {"A"}},
        {"space",
         [](SdlKeysTest& t) {
             t.KeyDown(SDL_SCANCODE_SPACE, SDLK_SPACE);
             t.Text(" ");
         },
         {" "}},
        {"a dot", [](SdlKeysTest& t) { t.Text("."); }, {"."}},
        {"Enter", [](SdlKeysTest& t) { t.KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN); }, {"\r"}},
        {"keypad Enter",
         [](SdlKeysTest& t) { t.KeyDown(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER); },
         {"\r"}},
        {"Backspace",
         [](SdlKeysTest& t) { t.KeyDown(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE); },
         {"\b"}},
        {"Esc", [](SdlKeysTest& t) { t.KeyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); }, {"\x1B"}},
        {"Tab", [](SdlKeysTest& t) { t.KeyDown(SDL_SCANCODE_TAB, SDLK_TAB); }, {"\t"}},
        {"arrows",
         [](SdlKeysTest& t) {
             t.KeyDown(SDL_SCANCODE_UP, SDLK_UP);
             t.KeyDown(SDL_SCANCODE_DOWN, SDLK_DOWN);
             t.KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT);
             t.KeyDown(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
         },
         {Ext(72), Ext(80), Ext(75), Ext(77)}},
        {"keypad arrows without Num Lock",
         [](SdlKeysTest& t) {
             t.KeyDown(SDL_SCANCODE_KP_8, SDLK_KP_8);
             t.KeyDown(SDL_SCANCODE_KP_6, SDLK_KP_6);
         },
         {Ext(72), Ext(77)}},
        {"keypad digits with Num Lock come as text",
         [](SdlKeysTest& t) {
             t.KeyDown(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM);
             t.Text("8");
         },
         {"8"}},
        {"function keys",
         [](SdlKeysTest& t) {
             t.KeyDown(SDL_SCANCODE_F1, SDLK_F1);
             t.KeyDown(SDL_SCANCODE_F10, SDLK_F10);
             t.KeyDown(SDL_SCANCODE_F12, SDLK_F12);
         },
         {Ext(59), Ext(68), Ext(134)}},
        {"Home, End, Page Up, Page Down, Insert, Delete",
         [](SdlKeysTest& t) {
             t.KeyDown(SDL_SCANCODE_HOME, SDLK_HOME);
             t.KeyDown(SDL_SCANCODE_END, SDLK_END);
             t.KeyDown(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP);
             t.KeyDown(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
             t.KeyDown(SDL_SCANCODE_INSERT, SDLK_INSERT);
             t.KeyDown(SDL_SCANCODE_DELETE, SDLK_DELETE);
         },
         {Ext(71), Ext(79), Ext(73), Ext(81), Ext(82), Ext(83)}},
        {"Ctrl+C is a control character, its text dropped",
         [](SdlKeysTest& t) {
             t.KeyDown(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
             t.Text("c");
         },
         {"\x03"}},
        {"Alt+X is an extended key, its text dropped",
         [](SdlKeysTest& t) {
             t.KeyDown(SDL_SCANCODE_X, SDLK_x, KMOD_LALT);
             t.Text("x");
             t.Text("y");
         },
         {Ext(45), "y"}},
        {"Alt+Enter switches the screen and gives no key",
         [](SdlKeysTest& t) { t.KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT); },
         {}},
        {"text beyond ASCII in code page 437",
         [](SdlKeysTest& t) {
             t.Text("é");
             t.Text("ß£");
         },
         {"\x82", "\xE1", "\x9C"}},
        {"text without a code page 437 character is dropped",
         [](SdlKeysTest& t) {
             t.Text("€");
             t.Text("漢");
         },
         {}},
        {"Shift+Space is a key of its own, its blank dropped",
         [](SdlKeysTest& t) {
             t.KeyDown(SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LSHIFT);
             t.Text(" ");
         },
         {Ext(57)}},
        {"a held arrow repeats only into an empty buffer",
         [](SdlKeysTest& t) {
             t.KeyDown(SDL_SCANCODE_UP, SDLK_UP);
             t.Repeat(SDL_SCANCODE_UP, SDLK_UP);
             t.Repeat(SDL_SCANCODE_UP, SDLK_UP);
         },
         {Ext(72)}},
        {"a held Space repeats its text only into an empty buffer",
         [](SdlKeysTest& t) {
             t.KeyDown(SDL_SCANCODE_SPACE, SDLK_SPACE);
             t.Text(" ");
             t.Repeat(SDL_SCANCODE_SPACE, SDLK_SPACE);
             t.Text(" ");
         },
         {" "}},
        {"keys typed fast still queue",
         [](SdlKeysTest& t) {
             t.KeyDown(SDL_SCANCODE_UP, SDLK_UP);
             t.KeyDown(SDL_SCANCODE_UP, SDLK_UP);
             t.KeyDown(SDL_SCANCODE_A, SDLK_a);
             t.Text("a");
             t.KeyDown(SDL_SCANCODE_A, SDLK_a);
             t.Text("a");
         },
         {Ext(72), Ext(72), "a", "a"}},
        {"a repeat into an empty buffer is taken",
         [](SdlKeysTest& t) { t.Repeat(SDL_SCANCODE_DOWN, SDLK_DOWN); },
         {Ext(80)}},
        {"shift alone gives nothing",
         [](SdlKeysTest& t) { t.KeyDown(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.events(*this);
        EXPECT_EQ(Keys(), c.keys);
    }
}

// The window opens at 960 x 720, a 4:3 area of its own: three window pixels across and 3.6
// down to a pixel of the 320 x 200 mode.
TEST_F(SdlKeysTest, MouseEventsComeInTheModesPixels) {
    platform::SetVideoMode(platform::VideoMode::Graphics320x200);
    const int w = 960, h = 720;
    platform::DiscardMouse();
    Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, w / 2, h / 2);
    Mouse(SDL_MOUSEMOTION, 0, w / 4, h / 4);
    Mouse(SDL_MOUSEMOTION, 0, w - 1, h - 1);
    Mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, w + 50, h + 50);
    Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 0, 0);
    Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 0);

    using Kind = platform::MouseEvent::Kind;
    struct Seen {
        Kind kind;
        platform::MouseButton button;
        int x, y;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (platform::MouseEvent e; platform::PollMouse(e);)
        seen.push_back(
            {e.kind, e.kind == Kind::Move ? platform::MouseButton::Left : e.button, e.x, e.y});
    const std::vector<Seen> expected = {
        {Kind::Press, platform::MouseButton::Left, 160, 100},
        // Two moves in a row: only the last one is kept.
        {Kind::Move, platform::MouseButton::Left, 319, 199},
        // A release beyond the window ends the drag at the picture's edge.
        {Kind::Release, platform::MouseButton::Left, 319, 199},
        {Kind::Press, platform::MouseButton::Right, 0, 0},
    };
    EXPECT_TRUE(seen == expected);
}

TEST_F(SdlKeysTest, ClosingTheWindowEndsTheProgramWithCodeZero) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    const int code = platform::RunProgram([&] {
        window_->HandleEvent(e);
        ADD_FAILURE() << "the program went on after the window closed";
    });
    EXPECT_EQ(code, 0);
}

TEST_F(SdlKeysTest, FilesDroppedOnTheWindowComeInTheirOrder) {
    platform::ClearDroppedFiles();
    for (const char* path : {"/home/me/clip one.mp4", "/tmp/b.gif"}) {
        SDL_Event e{};
        e.type = SDL_DROPFILE;
        e.drop.file = SDL_strdup(path);  // the window frees it, as it frees the host's
        window_->HandleEvent(e);
    }
    std::vector<std::string> taken;
    for (std::string path; platform::TakeDroppedFile(path);) taken.push_back(path);
    EXPECT_EQ(taken, (std::vector<std::string>{"/home/me/clip one.mp4", "/tmp/b.gif"}));
}

TEST_F(SdlKeysTest, TheCloseButtonEndsTheProgramFromWhereverItIs) {
    const struct {
        const char* what;
        std::function<void()> step;
    } cases[] = {
        {"long work", [] { platform::CurrentBackend().KeepAlive(); }},
        {"retrace waits", [] { platform::WaitVerticalRetrace(); }},
        {"key polls", [] { platform::PollKey(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window_.reset();  // one window at a time: the host library is one for the process
        window_ = std::make_unique<platform::SdlBackend>("test");
        // The host's close button, as it arrives in the window's own event queue.
        ASSERT_TRUE(window_->OnWindowThread([] {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }));
        const auto start = std::chrono::steady_clock::now();
        const int code = platform::RunProgram([&] {
            while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) c.step();
            ADD_FAILURE() << "the program went on for 5 s after the window closed";
        });
        EXPECT_EQ(code, 0);
    }
}

TEST_F(SdlKeysTest, AWindowThatCannotOpenEndsTheProgramWithItsReason) {
    window_.reset();
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    window_ = std::make_unique<platform::SdlBackend>("test");
    // Returns once the window's thread has given up.
    EXPECT_FALSE(window_->OnWindowThread([] {}));
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    const int code = platform::RunProgram([&] {
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            platform::WaitVerticalRetrace();
    });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.find("Cannot open the display"), std::string::npos) << said;
}

// With no window system to reach, the host library would settle for a driver that draws
// nowhere: the game would wait unseen at its title. It ends with its reason instead.
TEST_F(SdlKeysTest, NoWindowSystemWithinReachIsAWindowThatCannotOpen) {
    if (std::filesystem::exists("/dev/dri")) GTEST_SKIP() << "a console display could answer here";
    window_.reset();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string keptRuntime = runtime ? runtime : "";
    unsetenv("XDG_RUNTIME_DIR");
    // A display number nobody serves: no socket of that number.
    int number = 900;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    const char* display = std::getenv("DISPLAY");
    const std::string keptDisplay = display ? display : "";
    setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    window_ = std::make_unique<platform::SdlBackend>("test");
    const bool opened = window_->OnWindowThread([] {});
    testing::internal::CaptureStderr();
    const int code = platform::RunProgram([] {
        for (int i = 0; i < 10; ++i) platform::WaitVerticalRetrace();
    });
    const std::string said = testing::internal::GetCapturedStderr();
    window_.reset();
    keptDisplay.empty() ? unsetenv("DISPLAY") : setenv("DISPLAY", keptDisplay.c_str(), 1);
    if (!keptRuntime.empty()) setenv("XDG_RUNTIME_DIR", keptRuntime.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_FALSE(opened);
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.find("Cannot open the display: no window system answered on DISPLAY :" +
                        std::to_string(number)),
              std::string::npos)
        << said;
}

// The colour the window shows at (x, y), as 0xRRGGBB, read on the window's thread once the
// newest picture handed over is presented.
std::uint32_t WindowPixel(platform::SdlBackend& window, int x, int y) {
    std::uint32_t rgb = 0xFFFFFFFFu;
    window.OnWindowThread([&] {
        SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(1));
        Uint32 pixel = 0;
        const SDL_Rect at{x, y, 1, 1};
        if (renderer &&
            SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) == 0)
            rgb = pixel & 0xFFFFFFu;
    });
    return rgb;
}

// Entry `index` of the colour table as the window shows it.
std::uint32_t TableColour(int index) {
    std::uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
        const unsigned v = platform::DacTable()[size_t(index * 3 + c)];
        rgb = rgb << 8 | ((v << 2) | (v >> 4));
    }
    return rgb;
}

TEST_F(SdlKeysTest, ThePictureIsPresentedWhileTheProgramWaits) {
    platform::SetVideoMode(platform::VideoMode::Graphics320x200);
    const struct {
        const char* what;
        std::uint8_t colour;
        std::function<void()> wait;
    } cases[] = {
        {"a retrace", 4, [] { platform::WaitVerticalRetrace(); }},
        {"a key poll", 2, [] { platform::PollKey(); }},
        {"a timed wait", 1, [this] { window_->WaitUntil(window_->Now() + 0.05, false); }},
    };
    // A picture is due 1/70 s after the last one; every kind of wait then brings it out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(platform::Pixels().begin(), platform::Pixels().end(), c.colour);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.wait();
        ASSERT_NE(TableColour(c.colour), TableColour(0));
        // The window is 4:3 itself, so the picture fills it from corner to corner.
        EXPECT_EQ(WindowPixel(*window_, 0, 0), TableColour(c.colour));
        EXPECT_EQ(WindowPixel(*window_, 959, 719), TableColour(c.colour));
    }
}

// What the window shows, whole, as 0xRRGGBB, read on the window's thread once the newest
// picture handed over is presented.
std::vector<std::uint32_t> WindowPicture(platform::SdlBackend& window, int width, int height) {
    std::vector<std::uint32_t> rgb;
    window.OnWindowThread([&] {
        SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(1));
        std::vector<std::uint32_t> read(std::size_t(width) * std::size_t(height));
        if (renderer && SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                             read.data(), width * 4) == 0)
            rgb = std::move(read);
    });
    for (auto& p : rgb) p &= 0xFFFFFFu;
    return rgb;
}

// The display as the window should show it, scaled to width x height.
std::vector<std::uint32_t> Expected(int width, int height) {
    const platform::Picture picture = platform::RenderNow();
    std::vector<std::uint32_t> out(std::size_t(width) * std::size_t(height));
    platform::ScalePicture(picture, out.data(), width, height, width);
    for (auto& p : out) p &= 0xFFFFFFu;
    return out;
}

// Pictures that change in small parts go out in those parts: what the window shows is still
// the whole picture as it is, each time.
TEST_F(SdlKeysTest, APictureThatChangedInPartsIsShownWhole) {
    platform::SetVideoMode(platform::VideoMode::Graphics640x480);
    for (int i = 0; i < 256; ++i) {
        platform::OutPort(platform::kDacWriteIndex, std::uint8_t(i));
        for (int v : {i % 64, (i * 7) % 64, 63 - i % 64})
            platform::OutPort(platform::kDacData, std::uint8_t(v));
    }
    auto plot = [](int x, int y, int colour) {
        platform::Pixels()[std::size_t(y * 640 + x)] = std::uint8_t(colour);
    };
    const std::function<void()> steps[] = {
        [&] {
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) plot(x, y, (x / 3 + y) % 256);
        },
        [&] {
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x) plot(x, y, (x * y) % 251);
        },
        [&] { plot(639, 479, 1); },
        [&] { plot(0, 0, 2), plot(638, 1, 3); },
        [&] {
            for (int x = 136; x < 250; ++x)
                for (int y = 228; y < 236; ++y) plot(x, y, 4);
        },
        [&] {  // a colour changes under pixels that stay
            platform::OutPort(platform::kDacWriteIndex, 4);
            for (int v : {63, 63, 0}) platform::OutPort(platform::kDacData, std::uint8_t(v));
        },
        [&] { plot(321, 240, 5); },
    };
    int step = 0;
    for (const auto& change : steps) {
        SCOPED_TRACE(step++);
        change();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        platform::WaitVerticalRetrace();
        const auto shown = WindowPicture(*window_, 960, 720);
        ASSERT_EQ(shown.size(), std::size_t(960 * 720));
        const auto want = Expected(960, 720);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < want.size(); ++i) wrong += shown[i] != want[i];
        EXPECT_EQ(wrong, 0u) << "pixels the window shows otherwise than the picture";
    }
}

// Two pictures handed over while the window is busy elsewhere: the window takes only the
// newer one, and shows what changed in both.
TEST_F(SdlKeysTest, APictureReplacedBeforeTheWindowTookItIsNotLostInTheNewerOne) {
    platform::SetVideoMode(platform::VideoMode::Graphics640x480);
    auto fill = [](int x0, int y0, int x1, int y1, int colour) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                platform::Pixels()[std::size_t(y * 640 + x)] = std::uint8_t(colour);
    };
    auto present = [this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        window_->WaitUntil(window_->Now(), false);
    };
    fill(0, 0, 640, 480, 1);
    present();
    ASSERT_EQ(WindowPicture(*window_, 960, 720), Expected(960, 720));

    std::promise<void> entered, release;
    std::thread busy([&] {
        window_->OnWindowThread([&] {
            entered.set_value();
            release.get_future().wait();
        });
    });
    entered.get_future().wait();
    fill(10, 10, 50, 50, 2);  // handed over, never taken on its own
    present();
    fill(600, 400, 630, 470, 3);
    present();
    release.set_value();
    busy.join();
    const auto shown = WindowPicture(*window_, 960, 720);
    ASSERT_EQ(shown.size(), std::size_t(960 * 720));
    const auto want = Expected(960, 720);
    EXPECT_EQ(shown[std::size_t(45 * 960 + 45)], want[std::size_t(45 * 960 + 45)])
        << "the first change";
    EXPECT_EQ(shown[std::size_t(650 * 960 + 920)], want[std::size_t(650 * 960 + 920)])
        << "the second";
    EXPECT_TRUE(shown == want);
}

}  // namespace

// Without a bus address in the environment the window names the user's bus when the runtime
// folder holds it, and otherwise one that is turned down at once: never none, which would
// have the bus library fork a helper to start a bus beside the running program.
TEST(SessionBusAddress, TheUsersBusOrOneTurnedDown) {
    testsupport::TempDir plain;
    testsupport::TempDir withBus;
    testsupport::TempDir odd;
    const auto oddDir = odd / "my runtime,dir";
    std::filesystem::create_directories(oddDir);
    for (const auto& dir : {withBus.path(), oddDir}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        const std::string path = (dir / "bus").string();
        ASSERT_LT(path.size(), sizeof at.sun_path);
        std::strcpy(at.sun_path, path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        ::close(fd);
    }
    testsupport::WriteBytes(plain / "bus", {'x'});  // a plain file is no bus
    const struct {
        const char* what;
        std::string runtime;
        std::string address;
    } cases[] = {
        {"no runtime folder", "", "disabled:"},
        {"a runtime folder without a bus", plain.path().string() + "/none", "disabled:"},
        {"a file named like the bus", plain.path().string(), "disabled:"},
        {"the user's bus", withBus.path().string(),
         "unix:path=" + withBus.path().string() + "/bus"},
        {"a folder name to escape", oddDir.string(),
         "unix:path=" + odd.path().string() + "/my%20runtime%2cdir/bus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::SessionBusAddress(c.runtime.empty() ? nullptr : c.runtime.c_str()),
                  c.address);
    }
}
