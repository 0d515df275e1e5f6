#include "platform/host/sdl_backend.h"

#include <SDL.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/drop.h"
#include "platform/fatal.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

// Last: the window system's own headers define short macros (None, Status, ...).
#include <SDL_syswm.h>

namespace platform {

namespace {

constexpr double kPresentInterval = 1.0 / 70.0;
// Input the window holds for the program; far more than a player gives between two polls.
constexpr std::size_t kMostInputWaiting = 64;
// How long the window sleeps, at most, before it looks at the host's events again: while
// it watches the display's connection, and when it cannot.
constexpr int kQuietInterval = 30;
constexpr int kEventInterval = 10;

}  // namespace

std::optional<std::string> KeyFromKeyDown(int scancode, int keycode, unsigned modifiers) {
    const bool numLock = (modifiers & KMOD_NUM) != 0;
    switch (scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return std::string(1, '\r');
        case SDL_SCANCODE_BACKSPACE:
            return std::string(1, '\b');
        case SDL_SCANCODE_ESCAPE:
            return std::string(1, '\x1B');
        case SDL_SCANCODE_TAB:
            return std::string(1, '\t');
        case SDL_SCANCODE_SPACE:
            // Shift+Space is a key of its own; a plain Space arrives as text.
            if (modifiers & KMOD_SHIFT) return Extended(kScanSpace);
            break;
        case SDL_SCANCODE_UP:
            return Extended(72);
        case SDL_SCANCODE_DOWN:
            return Extended(80);
        case SDL_SCANCODE_LEFT:
            return Extended(75);
        case SDL_SCANCODE_RIGHT:
            return Extended(77);
        case SDL_SCANCODE_HOME:
            return Extended(71);
        case SDL_SCANCODE_END:
            return Extended(79);
        case SDL_SCANCODE_PAGEUP:
            return Extended(73);
        case SDL_SCANCODE_PAGEDOWN:
            return Extended(81);
        case SDL_SCANCODE_INSERT:
            return Extended(82);
        case SDL_SCANCODE_DELETE:
            return Extended(83);
        case SDL_SCANCODE_F11:
            return Extended(133);
        case SDL_SCANCODE_F12:
            return Extended(134);
        default:
            break;
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return Extended(59 + (scancode - SDL_SCANCODE_F1));
    if (!numLock) {
        // The keypad without Num Lock is a second set of cursor keys.
        switch (scancode) {
            case SDL_SCANCODE_KP_8:
                return Extended(72);
            case SDL_SCANCODE_KP_2:
                return Extended(80);
            case SDL_SCANCODE_KP_4:
                return Extended(75);
            case SDL_SCANCODE_KP_6:
                return Extended(77);
            case SDL_SCANCODE_KP_7:
                return Extended(71);
            case SDL_SCANCODE_KP_1:
                return Extended(79);
            case SDL_SCANCODE_KP_9:
                return Extended(73);
            case SDL_SCANCODE_KP_3:
                return Extended(81);
            case SDL_SCANCODE_KP_0:
                return Extended(82);
            case SDL_SCANCODE_KP_PERIOD:
                return Extended(83);
            default:
                break;
        }
    }
    if (keycode >= 'a' && keycode <= 'z') {
        if (modifiers & KMOD_CTRL) return std::string(1, char(keycode - 'a' + 1));
        if (modifiers & KMOD_ALT) return Extended(LetterScanCode(char(keycode)));
    }
    return std::nullopt;  // printable keys arrive as text
}

namespace {

// A lost connection to the X server ends the program like a closed window, instead of the
// library's own end there and then (a message and exit code 1), which would leave whatever
// the program was in the middle of undone. Once the handlers return, the library goes on
// without the display; the window stops and the program ends at its next poll or wait.
// Returns the connection's file descriptor, to wait on; -1 without one.
int EndWhenTheDisplayGoes(SDL_Window* window, std::atomic<bool>* lost) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    XSetIOErrorHandler([](Display*) { return 0; });
    XSetIOErrorExitHandler(
        info.info.x11.display,
        [](Display*, void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, lost);
    return ConnectionNumber(info.info.x11.display);
#else
    (void)window, (void)lost;
    return -1;
#endif
}

// A value in a message bus address: bytes other than these few are written as %XX.
std::string BusAddressValue(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || (c && std::strchr("-_/.\\*", c))) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string SessionBusAddress(const char* runtimeDir) {
    if (runtimeDir && *runtimeDir) {
        const std::string socket = std::string(runtimeDir) + "/bus";
        struct stat st {};
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
            return "unix:path=" + BusAddressValue(socket);
    }
    return "disabled:";
}

namespace {

// The host library asks the desktop's message bus for an input method and for keeping the
// screen saver away while the window is open. With no bus address in the environment, the
// bus library looks for the user's bus in the runtime folder and, failing that, forks a
// helper to start a bus of its own. A fork while the program's thread goes on is a hazard
// (the child can wait for ever on a lock the other thread held at that moment: the window
// never opens), and a bus started only for this window would serve nothing. So the address
// is settled before the window's thread starts.
void SettleMessageBusAddress() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", SessionBusAddress(std::getenv("XDG_RUNTIME_DIR")).c_str(),
             1);
}

}  // namespace

SdlBackend::SdlBackend(const std::string& title) {
    // An X11 window takes a title beyond ASCII (the dashes, the animation's own title) only
    // from a program whose characters are UTF-8: the user's own character type when it is
    // so, else C.UTF-8. Nothing else of the program depends on it.
    const char* ctype = std::setlocale(LC_CTYPE, "");
    if (!ctype || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    // Waits end on time to the tenth of a millisecond: the host may otherwise let a sleep
    // run late by its default slack, which shows as uneven passes.
    ::prctl(PR_SET_TIMERSLACK, 1000UL);
    SetBackend(this);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    SettleMessageBusAddress();
    // The program goes on with its start-up while the window opens: the first picture it
    // hands over is shown as soon as there is a window to show it in. Signals are for the
    // program's thread, which acts on them: the window's thread (and the host library's
    // threads it starts) block them all.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    thread_ = std::thread(&SdlBackend::WindowMain, this, title);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

SdlBackend::~SdlBackend() {
    if (&CurrentBackend() == this) SetBackend(nullptr);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    WakeWindow();
    thread_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

double SdlBackend::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SdlBackend::TimeOfDay() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const double fraction = duration<double>(now.time_since_epoch()).count() -
                            std::floor(duration<double>(now.time_since_epoch()).count());
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

void SdlBackend::WaitUntil(double deadline, bool retrace) {
    idle_.Worked();
    // A retrace shows what was drawn before it: the picture goes out as the wait for it
    // begins, as the adapter scans out colours the moment they are written, rather than a
    // retrace later. Still once a retrace, since each wait ends on one.
    if (retrace) Present();
    for (;;) {
        TakeInput();
        PresentIfDue();
        const double left = deadline - Now();
        if (left <= 0) break;
        // The program reads no key while it waits here, so a plain sleep serves: at most
        // 10 ms, so that a closed window ends the program soon, and to the deadline itself
        // at the end (the host's sleeps are accurate to a fraction of a millisecond).
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 0.010)));
    }
}

void SdlBackend::PollInput() {
    TakeInput();
    PresentIfDue();
    if (KeyWaiting()) {
        idle_.Restart();
        return;
    }
    // A loop that does nothing but poll must not burn a core: it sleeps until input arrives.
    if (const double sleep = idle_.EmptyPoll(); sleep > 0) {
        {
            std::unique_lock lock(mutex_);
            inputArrived_.wait_for(lock, std::chrono::duration<double>(sleep),
                                   [this] { return !input_.empty() || closed_; });
        }
        TakeInput();
    }
}

void SdlBackend::KeepAlive() {
    EndIfRequested();
    idle_.Restart();
    if (Now() - lastPresent_ < kPresentInterval) return;
    TakeInput();
    Present();
}

void SdlBackend::Beep() {
    {
        std::lock_guard lock(mutex_);
        // A beep asked for while one is still waiting to be queued would not be heard anyway.
        beepWanted_ = true;
    }
    WakeWindow();
}

void SdlBackend::SetTitle(const std::string& utf8) {
    {
        std::lock_guard lock(mutex_);
        title_ = utf8;
    }
    WakeWindow();
}

// The clipboard belongs to the window's thread, as the title does.
void SdlBackend::SetClipboard(const std::string& utf8) {
    {
        std::lock_guard lock(mutex_);
        clipboard_ = utf8;
    }
    WakeWindow();
}

bool SdlBackend::Minimised() {
    return minimised_.load();
}

void SdlBackend::ShowFatal(const std::string&) {
    // The message is on the text screen; leave it there until a key, the close button or
    // half a minute has passed. Without a window there is nobody to show it to.
    Present();
    {
        std::lock_guard lock(mutex_);
        if (ended_) return;
    }
    const double until = Now() + 30.0;
    while (Now() < until && !KeyWaiting()) WaitUntil(std::min(until, Now() + 0.05), false);
}

void SdlBackend::HandleEvent(const SDL_Event& event) {
    OnWindowThread([&] { HandleHostEvent(event); });
    TakeInput();
}

bool SdlBackend::OnWindowThread(const std::function<void()>& task) {
    std::unique_lock lock(mutex_);
    inputArrived_.wait(lock, [this] { return opened_ || ended_; });
    if (ended_) return false;
    const std::uint64_t done = tasksDone_ + 1;
    task_ = &task;
    WakeWindow();
    inputArrived_.wait(lock, [&] { return tasksDone_ >= done || ended_; });
    return tasksDone_ >= done;
}

void SdlBackend::TakeInput() {
    EndIfRequested();
    bool closed = false;
    std::string failure;
    {
        std::lock_guard lock(mutex_);
        std::swap(taken_, input_);
        closed = closed_ || displayLost_.load();
        if (ended_ && !failureReported_) failure = failure_;
    }
    for (const HostInput& in : taken_) {
        switch (in.kind) {
            case HostInput::Kind::Key:
                PushKey(in.text);
                break;
            case HostInput::Kind::RepeatedKey:
                PushRepeatedKey(in.text);
                break;
            case HostInput::Kind::Drop:
                PushDroppedFile(in.text);
                break;
            case HostInput::Kind::Mouse: {
                // Where the event falls in the mode shown now. A press outside the picture
                // is no click; a drag that leaves it goes on at its edge.
                const ModePoint size = ModeSize();
                const bool clamp = in.mouse != MouseEvent::Kind::Press;
                if (const auto at = WindowToMode(in.windowWidth, in.windowHeight, size.x, size.y,
                                                 in.x, in.y, clamp))
                    PushMouse({in.mouse, in.button, at->x, at->y});
                break;
            }
        }
    }
    taken_.clear();
    if (!failure.empty()) {
        failureReported_ = true;
        throw FatalError{failure};
    }
    if (closed) EndProgram(0);
}

void SdlBackend::WakeWindow() {
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0 && ::write(wakeFd_, &one, sizeof one) < 0) {
        // Only a counter at its limit refuses, and then the window is awake anyway.
    }
}

void SdlBackend::PresentIfDue() {
    if (Now() - lastPresent_ >= kPresentInterval) Present();
}

void SdlBackend::Present() {
    lastPresent_ = Now();
    if (!watch_.Take(capture_)) return;
    {
        std::lock_guard lock(mutex_);
        // Only the newest picture counts: one the window has not taken yet is replaced.
        std::swap(mailbox_, capture_);
        mailboxFull_ = true;
    }
    WakeWindow();
}

// --- The window's thread ---

bool SdlBackend::OpenWindow(const std::string& title) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Scaling one small picture a frame is light work; SDL's own software renderer does it
    // without loading a GL driver, which would take longer to start than the whole game
    // and hold several times its memory. SDL_RENDER_DRIVER in the environment still wins.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        failure_ = std::string("Cannot open the display: ") + SDL_GetError();
        return false;
    }
    // With no window system within reach, the host library falls back to drivers that
    // draw nowhere: a game nobody sees would wait at its title for ever. Those serve only
    // when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        const char* display = std::getenv("DISPLAY");
        failure_ = std::string("Cannot open the display: no window system answered") +
                   (display && *display ? std::string(" on DISPLAY ") + display : "");
        SDL_Quit();
        return false;
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960,
                               720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (window_ && !sdlRenderer_)
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!window_ || !sdlRenderer_) {
        failure_ = std::string("Cannot open a window: ") + SDL_GetError();
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    displayFd_ = EndWhenTheDisplayGoes(window_, &displayLost_);
    SDL_StartTextInput();
    return true;
}

void SdlBackend::WindowMain(std::string title) {
    ::prctl(PR_SET_TIMERSLACK, 1000UL);
    // failure_ is written before ended_ is set under the mutex, so whoever sees ended_ sees it.
    const bool ok = OpenWindow(title);
    {
        std::lock_guard lock(mutex_);
        (ok ? opened_ : ended_) = true;
    }
    inputArrived_.notify_all();
    if (!ok) return;

    bool repaint = true;
    for (;;) {
        bool fresh = false, beep = false, stop = false;
        std::optional<std::string> newTitle, newClipboard;
        const std::function<void()>* task = nullptr;
        {
            std::lock_guard lock(mutex_);
            fresh = std::exchange(mailboxFull_, false);
            if (fresh) std::swap(screen_, mailbox_);
            beep = std::exchange(beepWanted_, false);
            newTitle = std::exchange(title_, std::nullopt);
            newClipboard = std::exchange(clipboard_, std::nullopt);
            task = task_;
            stop = stop_;
        }

        // A new picture goes out first; the host's events, which may only ask for the last
        // one again, wait for it.
        if (fresh) {
            Show(true);
            repaint = false;
        }
        SDL_Event event;
        while (!displayLost_ && SDL_PollEvent(&event)) repaint |= HandleHostEvent(event);
        if (displayLost_) break;
        minimised_ =
            (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
        if (newTitle) SDL_SetWindowTitle(window_, newTitle->c_str());
        if (newClipboard) SDL_SetClipboardText(newClipboard->c_str());
        if (repaint) {
            // A picture handed over meanwhile serves as well as the last one again.
            bool newer = false;
            {
                std::lock_guard lock(mutex_);
                newer = std::exchange(mailboxFull_, false);
                if (newer) std::swap(screen_, mailbox_);
            }
            Show(newer);
        }
        repaint = false;
        if (beep) beeper_.Beep();
        if (task) {
            (*task)();
            {
                std::lock_guard lock(mutex_);
                task_ = nullptr;
                ++tasksDone_;
            }
            inputArrived_.notify_all();
        }
        if (stop) break;
        SleepUntilWanted();
    }
    CloseWindow();
}

void SdlBackend::SleepUntilWanted() {
    // What the host library read from the display while the window worked waits in its
    // own queue, where the display's connection no longer shows it.
    SDL_PumpEvents();
    if (displayLost_ || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    {
        std::lock_guard lock(mutex_);
        if (mailboxFull_ || beepWanted_ || title_ || clipboard_ || task_ || stop_) return;
    }
    // Asleep until the display has something for the window or the program wakes it; now
    // and then all the same, for what reaches the host library by other ways (an input
    // method's answers). Without a display connection to watch, the host's events are
    // looked at every few milliseconds.
    pollfd watched[2] = {{wakeFd_, POLLIN, 0}, {displayFd_, POLLIN, 0}};
    const bool both = wakeFd_ >= 0 && displayFd_ >= 0;
    ::poll(watched, 2, both ? kQuietInterval : kEventInterval);
    std::uint64_t wakes = 0;
    if (wakeFd_ >= 0 && ::read(wakeFd_, &wakes, sizeof wakes) < 0) wakes = 0;
}

void SdlBackend::CloseWindow() {
    {
        std::lock_guard lock(mutex_);
        opened_ = false;
        ended_ = true;
    }
    inputArrived_.notify_all();
    // Closing a window on a display that is gone would end in the library's own exit; the
    // process is about to end, which frees all of it.
    if (displayLost_) return;
    beeper_.Close();
    if (scaled_) SDL_DestroyTexture(scaled_);
    scaled_ = nullptr;
    SDL_DestroyRenderer(sdlRenderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool SdlBackend::HandleHostEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: {
            {
                std::lock_guard lock(mutex_);
                closed_ = true;
            }
            inputArrived_.notify_all();
            return false;
        }
        case SDL_KEYDOWN: {
            const SDL_Keysym& k = event.key.keysym;
            if ((k.scancode == SDL_SCANCODE_RETURN || k.scancode == SDL_SCANCODE_KP_ENTER) &&
                (k.mod & KMOD_ALT)) {
                if (!event.key.repeat) ToggleFullScreen();
                return true;
            }
            // A key held down repeats only into an empty buffer, its text as well.
            textRepeats_ = event.key.repeat != 0;
            if (auto key = KeyFromKeyDown(k.scancode, k.sym, k.mod)) {
                Gather(
                    {event.key.repeat ? HostInput::Kind::RepeatedKey : HostInput::Kind::Key, *key});
                // The host may still deliver the letter of an Alt or Ctrl combination, or
                // the blank of Shift+Space, as text.
                dropNextText_ =
                    ((k.mod & (KMOD_ALT | KMOD_CTRL)) && k.sym >= 'a' && k.sym <= 'z') ||
                    *key == Extended(kScanSpace);
            }
            return false;
        }
        case SDL_TEXTINPUT: {
            if (dropNextText_) {
                dropNextText_ = false;
                return false;
            }
            for (char c : Cp437FromUtf8(event.text.text))
                if (static_cast<unsigned char>(c) >= 32)
                    Gather({textRepeats_ ? HostInput::Kind::RepeatedKey : HostInput::Kind::Key,
                            std::string(1, c)});
            return false;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT)
                GatherMouse(
                    event.type == SDL_MOUSEBUTTONDOWN ? MouseEvent::Kind::Press
                                                      : MouseEvent::Kind::Release,
                    event.button.button == SDL_BUTTON_LEFT ? MouseButton::Left : MouseButton::Right,
                    event.button.x, event.button.y);
            return false;
        case SDL_MOUSEMOTION:
            GatherMouse(MouseEvent::Kind::Move, MouseButton::Left, event.motion.x, event.motion.y);
            return false;
        case SDL_DROPFILE:
            if (event.drop.file) {
                Gather({HostInput::Kind::Drop, event.drop.file});
                SDL_free(event.drop.file);
            }
            return false;
        case SDL_WINDOWEVENT:
            return event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
        default:
            return false;
    }
}

void SdlBackend::GatherMouse(MouseEvent::Kind kind, MouseButton button, int x, int y) {
    HostInput in{HostInput::Kind::Mouse, {}};
    in.mouse = kind;
    in.button = button;
    in.x = x;
    in.y = y;
    SDL_GetWindowSize(window_, &in.windowWidth, &in.windowHeight);
    Gather(std::move(in));
}

void SdlBackend::Gather(HostInput in) {
    {
        std::lock_guard lock(mutex_);
        const bool move = in.kind == HostInput::Kind::Mouse && in.mouse == MouseEvent::Kind::Move;
        if (move && !input_.empty() && input_.back().kind == HostInput::Kind::Mouse &&
            input_.back().mouse == MouseEvent::Kind::Move) {
            // Only where the mouse went last matters.
            input_.back() = std::move(in);
        } else if (input_.size() < kMostInputWaiting ||
                   (in.kind == HostInput::Kind::Mouse && in.mouse == MouseEvent::Kind::Release)) {
            // A program that stopped polling loses input, never a release: a drag always ends.
            input_.push_back(std::move(in));
        }
    }
    inputArrived_.notify_all();
}

void SdlBackend::ToggleFullScreen() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (full) {
        SDL_SetWindowFullscreen(window_, 0);
        // Without a window manager nobody gives the window its old size back: it would
        // stay as large as the screen, the picture cut off at its edges.
        SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    } else {
        SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

void SdlBackend::Show(bool fresh) {
    if (fresh) {
        painter_.Paint(screen_, picture_);
        scaledCurrent_ = false;
    }
    if (picture_.width <= 0 || picture_.height <= 0) return;

    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    // The largest 4:3 area that fits, centred; the rest stays black.
    SDL_Rect area{0, 0, w, h};
    if (w * 3 > h * 4) {
        area.w = h * 4 / 3;
        area.x = (w - area.w) / 2;
    } else {
        area.h = w * 3 / 4;
        area.y = (h - area.h) / 2;
    }
    if (area.w <= 0 || area.h <= 0) return;
    // The picture is scaled here, once per picture and window size, into a texture of the
    // area's own size: repeating rows is a copy, where the renderer's own scaling works
    // out every pixel of every frame.
    if (!scaled_ || scaledWidth_ != area.w || scaledHeight_ != area.h) {
        if (scaled_) SDL_DestroyTexture(scaled_);
        scaled_ = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, area.w, area.h);
        scaledWidth_ = area.w;
        scaledHeight_ = area.h;
        scaledCurrent_ = false;
        if (!scaled_) return;
    }
    if (!scaledCurrent_) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(scaled_, nullptr, &pixels, &pitch) != 0) return;
        ScalePicture(picture_, static_cast<std::uint32_t*>(pixels), area.w, area.h, pitch / 4);
        SDL_UnlockTexture(scaled_);
        scaledCurrent_ = true;
    }
    if (area.w != w || area.h != h) {
        SDL_SetRenderDrawColor(sdlRenderer_, 0, 0, 0, 255);
        SDL_RenderClear(sdlRenderer_);
    }
    SDL_RenderCopy(sdlRenderer_, scaled_, nullptr, &area);
    SDL_RenderPresent(sdlRenderer_);
}

}  // namespace platform
