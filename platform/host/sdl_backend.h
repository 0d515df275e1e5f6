// The real window: every mode fills a 4:3 area, scaled without blur; Alt+Enter switches to
// full screen and back; closing the window ends the program with exit code 0.
//
// The window lives on a thread of its own: it opens the host's display, creates the window,
// presents and answers the host there, while the program goes on with its start-up, its
// retrace waits and its file work. The program hands each finished picture (the framebuffer
// or text memory with the colour table) to the window through a mailbox that keeps only the
// newest, and takes the host's input from a queue the window fills.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/backend.h"
#include "platform/host/idle_polls.h"
#include "platform/host/render.h"
#include "platform/host/sdl_audio.h"
#include "platform/host/window_policy.h"
#include "platform/mouse.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

// The named key an SDL scan code is (the keypad's keys are the cursor keys without Num
// Lock), or nothing. `modifiers` are SDL's key modifier bits.
std::optional<HostKey> HostKeyOf(int scancode, unsigned modifiers);

// The keys a host key-down gives (nothing for keys that arrive as text instead).
// `scancode` and `keycode` are SDL's, `modifiers` SDL's key modifier bits.
std::optional<std::string> KeyFromKeyDown(int scancode, int keycode, unsigned modifiers);

// The message bus address to use when the environment names none: the user's bus in the
// runtime folder when it is there, else one the bus library turns down at once, rather than
// forking a helper to start a bus.
std::string SessionBusAddress(const char* runtimeDir);

class SdlBackend : public Backend {
  public:
    // Starts the window and installs itself as the current backend. A window that cannot be
    // opened ends the program with FatalError at its next wait or poll.
    explicit SdlBackend(const std::string& title = "ZAT puzzle");
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    double Now() override;
    double TimeOfDay() override;
    void WaitUntil(double deadline, bool retrace) override;
    void PollInput() override;
    void KeepAlive() override;
    void Beep() override;
    void ShowFatal(const std::string& message) override;
    void SetTitle(const std::string& utf8) override;
    void SetClipboard(const std::string& utf8) override;
    bool Minimised() override;

    // Takes one host event as the window's event loop would, and gathers what it gave
    // (public for tests).
    void HandleEvent(const SDL_Event& event);
    // Runs `task` on the window's thread once the newest picture handed over is presented;
    // false when there is no window (public for tests).
    bool OnWindowThread(const std::function<void()>& task);

  private:
    // What the host gave, as the window gathered it for the program.
    struct HostInput {
        enum class Kind { Key, RepeatedKey, Mouse, Drop };
        Kind kind = Kind::Key;
        std::string text;  // of a key; the path of a dropped file
        MouseEvent::Kind mouse = MouseEvent::Kind::Move;
        MouseButton button = MouseButton::Left;
        int x = 0;  // in the window, which was windowWidth x windowHeight then
        int y = 0;
        int windowWidth = 0;
        int windowHeight = 0;
    };

    // --- the program's thread (sdl_program.cpp) ---
    // Takes what the window gathered: keys into the key buffer, mouse events in the pixels
    // of the mode shown now, dropped files; the close button ends the program, and a window that
    // could not open is a fatal error.
    void TakeInput();
    void Present();
    void PresentIfDue();
    void WakeWindow();

    // --- the window's thread (sdl_window.cpp) ---
    void WindowMain(std::string title);
    bool OpenWindow(const std::string& title);
    void CloseWindow();
    // Gathers what one host event gives; true when the window needs painting again.
    bool HandleHostEvent(const SDL_Event& event);
    void GatherMouse(MouseEvent::Kind kind, MouseButton button, int x, int y);
    void Gather(HostInput in);
    void ToggleFullScreen();
    bool FullScreen() const;
    // Presents the newest picture (`fresh`: just taken from the mailbox) or the last again.
    void Show(bool fresh);
    // Presents only `part` of the scaled texture, shown at the window's `area`, over what the
    // window shows already; false where it cannot.
    bool PresentPart(const PixelRect& part, const PixelRect& area);
    // Sleeps until the program or the host has something for the window.
    void SleepUntilWanted();

    // Only the program's thread.
    ScreenWatch watch_;
    PresentCadence cadence_;
    IdlePolls idle_;
    std::deque<HostInput> taken_;
    bool failureReported_ = false;

    // Only the window's thread.
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    // The last picture presented, scaled to the window's 4:3 area.
    SDL_Texture* scaled_ = nullptr;
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;
    // What of picture_ the scaled texture does not show yet.
    PictureChanges unscaled_;
    // The renderer draws into the window's own surface, which keeps what was drawn into it:
    // a picture that changed only in part can go out in that part alone.
    bool drawsIntoWindow_ = false;
    // The window shows the whole texture, presented into this output size and area.
    bool shownWhole_ = false;
    int shownWidth_ = 0;
    int shownHeight_ = 0;
    PixelRect shownArea_;
    // The title the window opened with, the one it has now, and the status line drawn
    // over the scaled picture in full screen (empty: none).
    std::string windowName_;
    std::string currentTitle_;
    std::string statusLine_;
    SdlBeeper beeper_;
    ScreenPainter painter_;
    Screen screen_;
    Picture picture_;
    bool dropNextText_ = false;
    bool textRepeats_ = false;
    int displayFd_ = -1;  // the display connection, when the window can watch it
    // Full screen made by hand, without a window manager to make it: the window borderless
    // over the whole display.
    bool ownFullScreen_ = false;
    // Where the window stood and how large it was before it went to full screen.
    int windowedX_ = 0;
    int windowedY_ = 0;
    int windowedWidth_ = 0;
    int windowedHeight_ = 0;

    // Shared between the two: behind mutex_, or atomic.
    std::mutex mutex_;
    std::condition_variable inputArrived_;  // for the program: input, the window up, a task done
    bool opened_ = false;                   // the window is up
    bool ended_ = false;                    // the window's thread is done (failed or stopped)
    std::string failure_;                   // why the window could not open
    bool stop_ = false;
    Screen mailbox_;            // the newest picture handed over, kept whole
    bool mailboxFull_ = false;  // not taken by the window yet
    bool beepWanted_ = false;
    std::optional<std::string> title_;
    std::optional<std::string> clipboard_;
    const std::function<void()>* task_ = nullptr;
    std::uint64_t tasksDone_ = 0;
    std::deque<HostInput> input_;
    bool closed_ = false;                   // the close button was pressed
    std::atomic<bool> displayLost_{false};  // set from inside the window system's library
    std::atomic<bool> minimised_{false};

    int wakeFd_ = -1;  // written by the program to wake the window; set before it starts
    std::thread thread_;
};

}  // namespace platform
