// The window's side: it opens the window on its own thread, gathers the host's events for
// the program, and presents the pictures the program hands over.
#include <SDL.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/cp437.h"
#include "platform/host/sdl_backend.h"
#include "platform/host/window_policy.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

// Last: the window system's own headers define short macros (None, Status, ...).
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#endif

namespace platform {

namespace {

// Input the window holds for the program; far more than a player gives between two polls.
constexpr std::size_t kMostInputWaiting = 64;
// How long the window sleeps, at most, before it looks at the host's events again: while
// it watches the display's connection, and when it cannot.
constexpr int kQuietInterval = 30;
constexpr int kEventInterval = 10;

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

// The host library writes WM_NAME as UTF8_STRING, a type that clients reading the name the
// old way (XFetchName, window lists, xdotool's name search) do not take. WM_NAME goes out
// again as STRING, or as COMPOUND_TEXT where Latin-1 cannot hold the title; _NET_WM_NAME
// keeps the UTF-8 for window managers that read it.
void WriteWindowNameForEveryClient(SDL_Window* window, const std::string& utf8) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    std::string text = utf8;
    char* list[] = {text.data()};
    XTextProperty name{};
    if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &name) < Success) return;
    XSetWMName(display, info.info.x11.window, &name);
    XSetWMIconName(display, info.info.x11.window, &name);
    XFree(name.value);
    XFlush(display);
#else
    (void)window, (void)utf8;
#endif
}

// Whether a window manager looks after the window's screen: one that follows the desktop
// conventions names its check window on the root window, and that window names it back.
// Without X11 (another video driver) the host library's full screen is taken as it is.
bool WindowManagerRuns(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    auto checkWindow = [&](Window on, Window& found) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool read = XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type,
                                             &format, &count, &after, &data) == Success &&
                          type == XA_WINDOW && format == 32 && count == 1 && data;
        if (read) found = *reinterpret_cast<Window*>(data);
        if (data) XFree(data);
        return read;
    };
    Window named = 0, back = 0;
    return checkWindow(DefaultRootWindow(display), named) && checkWindow(named, back) &&
           back == named;
#else
    (void)window;
    return true;
#endif
}

}  // namespace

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
    // The software renderer draws straight into the window's surface and keeps it between
    // presents; other renderers may not.
    SDL_RendererInfo info{};
    drawsIntoWindow_ = SDL_GetRendererInfo(sdlRenderer_, &info) == 0 && info.name &&
                       std::strcmp(info.name, "software") == 0;
    SDL_SetWindowMinimumSize(window_, 320, 240);
    windowName_ = currentTitle_ = title;
    WriteWindowNameForEveryClient(window_, title);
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
            if (fresh) CopyChanges(mailbox_, screen_);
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
        if (newTitle) {
            SDL_SetWindowTitle(window_, newTitle->c_str());
            WriteWindowNameForEveryClient(window_, *newTitle);
            currentTitle_ = std::move(*newTitle);
            repaint |= StatusLineText(FullScreen(), currentTitle_, windowName_) != statusLine_;
        }
        if (newClipboard) SDL_SetClipboardText(newClipboard->c_str());
        if (repaint) {
            // A picture handed over meanwhile serves as well as the last one again.
            bool newer = false;
            {
                std::lock_guard lock(mutex_);
                newer = std::exchange(mailboxFull_, false);
                if (newer) CopyChanges(mailbox_, screen_);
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
            if (const auto named = HostKeyOf(k.scancode, k.mod);
                named && TogglesFullScreen(*named, (k.mod & KMOD_ALT) != 0)) {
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
    if (ownFullScreen_) {
        ownFullScreen_ = false;
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
        SDL_SetWindowPosition(window_, windowedX_, windowedY_);
        return;
    }
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (full) {
        SDL_SetWindowFullscreen(window_, 0);
        // Without a window manager nobody gives the window its old size back: it would
        // stay as large as the screen, the picture cut off at its edges.
        SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
        return;
    }
    SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    SDL_Rect bounds{};
    if (!WindowManagerRuns(window_) &&
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &bounds) == 0) {
        // The host library's full screen asks the window manager for it, and with none it
        // takes the window for the screen's size while the window keeps its own: only a
        // corner of a picture drawn for the screen would show. The window covers the
        // screen itself instead, and the picture is scaled into it as into any window.
        ownFullScreen_ = true;
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        SDL_RaiseWindow(window_);
        return;
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool SdlBackend::FullScreen() const {
    return ownFullScreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlBackend::Show(bool fresh) {
    if (fresh) unscaled_.Add(painter_.PaintChanges(screen_, picture_));
    if (std::string line = StatusLineText(FullScreen(), currentTitle_, windowName_);
        line != statusLine_) {
        statusLine_ = std::move(line);
        unscaled_.AddAll();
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
        unscaled_.AddAll();
        shownWhole_ = false;
        if (!scaled_) return;
    }
    // The status strip darkens what it covers: it is drawn over a whole picture only.
    if (!statusLine_.empty() && !unscaled_.UpToDate()) unscaled_.AddAll();
    // Where the texture changes; all of it when the picture may have changed all over.
    const bool whole = unscaled_.All();
    const PixelRect changed = whole ? PixelRect{0, 0, area.w, area.h}
                                    : ScaledPart(picture_, area.w, area.h, unscaled_.Part());
    if (!unscaled_.UpToDate()) {
        if (!changed.Empty()) {
            const SDL_Rect lock{changed.left, changed.top, changed.right - changed.left,
                                changed.bottom - changed.top};
            void* pixels = nullptr;
            int pitch = 0;
            if (SDL_LockTexture(scaled_, whole ? nullptr : &lock, &pixels, &pitch) != 0) return;
            auto* to = static_cast<std::uint32_t*>(pixels);
            ScalePicturePart(picture_, to, area.w, area.h, pitch / 4, changed);
            if (whole) DrawStatusLine(to, area.w, area.h, pitch / 4, statusLine_);
            SDL_UnlockTexture(scaled_);
        }
        unscaled_.Clear();
    }
    const PixelRect at{area.x, area.y, area.x + area.w, area.y + area.h};
    // A new picture that changed in part goes out in that part, onto the window that shows
    // the one before it; a picture shown again goes out whole, as the window may have lost
    // what it showed.
    if (fresh && !whole && shownWhole_ && w == shownWidth_ && h == shownHeight_ &&
        at == shownArea_) {
        if (changed.Empty() || PresentPart(changed, at)) return;
    }
    if (area.w != w || area.h != h) {
        SDL_SetRenderDrawColor(sdlRenderer_, 0, 0, 0, 255);
        SDL_RenderClear(sdlRenderer_);
    }
    SDL_RenderCopy(sdlRenderer_, scaled_, nullptr, &area);
    SDL_RenderPresent(sdlRenderer_);
    shownWhole_ = true;
    shownWidth_ = w;
    shownHeight_ = h;
    shownArea_ = at;
}

bool SdlBackend::PresentPart(const PixelRect& part, const PixelRect& area) {
    if (!drawsIntoWindow_) return false;
    const SDL_Rect from{part.left, part.top, part.right - part.left, part.bottom - part.top};
    const SDL_Rect to{area.left + part.left, area.top + part.top, from.w, from.h};
    if (SDL_RenderCopy(sdlRenderer_, scaled_, &from, &to) != 0 ||
        SDL_RenderFlush(sdlRenderer_) != 0)
        return false;
    // Drawn into the window's surface: only that part of it goes to the display.
    return SDL_UpdateWindowSurfaceRects(window_, &to, 1) == 0;
}

}  // namespace platform
