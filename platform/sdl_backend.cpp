#include "sdl_backend.h"

#include <SDL.h>
#include <langinfo.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "cp437.h"
#include "drop.h"
#include "ending.h"
#include "fatal.h"
#include "keyboard.h"
#include "mouse.h"

// Last: the window system's own headers define short macros (None, Status, ...).
#include <SDL_syswm.h>

namespace platform {

namespace {

constexpr double kPresentInterval = 1.0 / 70.0;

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
// without the display; the end comes at the program's next poll or wait.
bool displayLost = false;

void EndWhenTheDisplayGoes(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XSetIOErrorHandler([](Display*) { return 0; });
    XSetIOErrorExitHandler(
        info.info.x11.display,
        [](Display*, void*) {
            displayLost = true;
            RequestEnd();
        },
        nullptr);
#else
    (void)window;
#endif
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
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Scaling one small picture a frame is light work; SDL's own software renderer does it
    // without loading a GL driver, which would take longer to start than the whole game
    // and hold several times its memory. SDL_RENDER_DRIVER in the environment still wins.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0)
        throw FatalError{std::string("Cannot open the display: ") + SDL_GetError()};
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960,
                               720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (window_ && !sdlRenderer_)
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!window_ || !sdlRenderer_) {
        std::string error = SDL_GetError();
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
        throw FatalError{"Cannot open a window: " + error};
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    EndWhenTheDisplayGoes(window_);
    SDL_StartTextInput();

    // Nothing is presented yet: the first retrace wait of the start-up, a few milliseconds
    // away, shows the first picture, and a black one before it would only delay it.
    SetBackend(this);
}

SdlBackend::~SdlBackend() {
    if (&CurrentBackend() == this) SetBackend(nullptr);
    // Closing a window on a display that is gone would end in the library's own exit; the
    // process is about to end, which frees all of it.
    if (displayLost) return;
    beeper_.Close();
    for (auto& [size, texture] : textures_) SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(sdlRenderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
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
    idleSincePoll_ = false;
    for (;;) {
        PumpEvents();
        PresentIfDue();
        const double left = deadline - Now();
        if (left <= 0) break;
        // The program reads no key while it waits here, so a plain sleep serves: at most
        // 10 ms, so that the window keeps answering, and to the deadline itself at the end
        // (the host's sleeps are accurate to a fraction of a millisecond).
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 0.010)));
    }
    if (retrace) Present(false);
}

void SdlBackend::PollInput() {
    PumpEvents();
    PresentIfDue();
    if (KeyWaiting()) {
        idleSincePoll_ = false;
        idlePolls_ = 0;
        return;
    }
    // A loop that does nothing but poll must not burn a core: when nothing at all happened
    // since the previous empty poll, sleep on the event queue, longer once the idling has
    // lasted a while. Input ends the sleep at once, so keys are not delayed.
    if (idleSincePoll_) {
        idlePolls_ = std::min(idlePolls_ + 1, 1000);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, idlePolls_ > 50 ? 50 : 1)) HandleEvent(event);
    }
    idleSincePoll_ = true;
}

void SdlBackend::KeepAlive() {
    EndIfRequested();
    idleSincePoll_ = false;
    idlePolls_ = 0;
    if (Now() - lastPresent_ < kPresentInterval) return;
    PumpEvents();
    Present(false);
}

void SdlBackend::Beep() {
    beeper_.Beep();
}

void SdlBackend::ShowFatal(const std::string&) {
    // The message is on the text screen; leave it there until a key, the close button or
    // half a minute has passed.
    Present(true);
    const double until = Now() + 30.0;
    while (Now() < until && !KeyWaiting()) WaitUntil(std::min(until, Now() + 0.05), false);
}

void SdlBackend::PumpEvents() {
    EndIfRequested();
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
}

void SdlBackend::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            EndProgram(0);
        case SDL_KEYDOWN: {
            const SDL_Keysym& k = event.key.keysym;
            if ((k.scancode == SDL_SCANCODE_RETURN || k.scancode == SDL_SCANCODE_KP_ENTER) &&
                (k.mod & KMOD_ALT)) {
                if (!event.key.repeat) ToggleFullScreen();
                break;
            }
            // A key held down repeats only into an empty buffer, its text as well.
            textRepeats_ = event.key.repeat != 0;
            if (auto key = KeyFromKeyDown(k.scancode, k.sym, k.mod)) {
                if (event.key.repeat)
                    PushRepeatedKey(*key);
                else
                    PushKey(*key);
                // The host may still deliver the letter of an Alt or Ctrl combination, or
                // the blank of Shift+Space, as text.
                dropNextText_ =
                    ((k.mod & (KMOD_ALT | KMOD_CTRL)) && k.sym >= 'a' && k.sym <= 'z') ||
                    *key == Extended(kScanSpace);
            }
            break;
        }
        case SDL_TEXTINPUT: {
            if (dropNextText_) {
                dropNextText_ = false;
                break;
            }
            for (char c : Cp437FromUtf8(event.text.text)) {
                if (static_cast<unsigned char>(c) < 32) continue;
                if (textRepeats_)
                    PushRepeatedKey(std::string(1, c));
                else
                    PushKey(std::string(1, c));
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            HandleMouseButton(event.button.button, event.type == SDL_MOUSEBUTTONDOWN,
                              event.button.x, event.button.y);
            break;
        case SDL_MOUSEMOTION:
            PushMouseAt(MouseEvent::Kind::Move, MouseButton::Left, event.motion.x, event.motion.y);
            break;
        case SDL_DROPFILE:
            if (event.drop.file) {
                PushDroppedFile(event.drop.file);
                SDL_free(event.drop.file);
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                needsRepaint_ = true;
            break;
        default:
            break;
    }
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
    needsRepaint_ = true;
}

void SdlBackend::HandleMouseButton(int button, bool down, int x, int y) {
    if (button != SDL_BUTTON_LEFT && button != SDL_BUTTON_RIGHT) return;
    PushMouseAt(down ? MouseEvent::Kind::Press : MouseEvent::Kind::Release,
                button == SDL_BUTTON_LEFT ? MouseButton::Left : MouseButton::Right, x, y);
}

void SdlBackend::PushMouseAt(MouseEvent::Kind kind, MouseButton button, int x, int y) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const ModePoint size = ModeSize();
    // A press outside the picture is no click; a drag that leaves it goes on at its edge.
    const bool clamp = kind != MouseEvent::Kind::Press;
    if (const auto at = WindowToMode(w, h, size.x, size.y, x, y, clamp))
        PushMouse({kind, button, at->x, at->y});
}

void SdlBackend::SetTitle(const std::string& utf8) {
    SDL_SetWindowTitle(window_, utf8.c_str());
}

bool SdlBackend::Minimised() {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

void SdlBackend::PresentIfDue() {
    if (needsRepaint_ || Now() - lastPresent_ >= kPresentInterval) Present(false);
}

void SdlBackend::Present(bool force) {
    lastPresent_ = Now();
    const bool changed = renderer_.Update();
    if (!changed && !force && !needsRepaint_) return;
    needsRepaint_ = false;
    const Picture& picture = renderer_.picture();
    if (picture.width <= 0 || picture.height <= 0) return;
    SDL_Texture*& texture = textures_[{picture.width, picture.height}];
    const bool fresh = texture == nullptr;
    if (fresh)
        texture = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
    if (!texture) return;
    if (changed || force || fresh)
        SDL_UpdateTexture(texture, nullptr, picture.argb.data(), picture.width * 4);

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
    SDL_SetRenderDrawColor(sdlRenderer_, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer_);
    SDL_RenderCopy(sdlRenderer_, texture, nullptr, &area);
    SDL_RenderPresent(sdlRenderer_);
}

}  // namespace platform
