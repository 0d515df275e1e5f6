// The real window: every mode fills a 4:3 area, scaled without blur; Alt+Enter switches to
// full screen and back; closing the window ends the program with exit code 0.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "backend.h"
#include "mouse.h"
#include "render.h"
#include "sdl_audio.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

// The keys a host key-down gives (nothing for keys that arrive as text instead).
// `scancode` and `keycode` are SDL's, `modifiers` SDL's key modifier bits.
std::optional<std::string> KeyFromKeyDown(int scancode, int keycode, unsigned modifiers);

class SdlBackend : public Backend {
  public:
    // Opens the window and installs itself as the current backend. Throws FatalError when
    // no window can be opened.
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
    bool Minimised() override;

    // Takes one host event as the event loop would (public for tests).
    void HandleEvent(const SDL_Event& event);

  private:
    void PumpEvents();
    void ToggleFullScreen();
    void Present(bool force);
    void PresentIfDue();
    void HandleMouseButton(int button, bool down, int x, int y);
    void PushMouseAt(MouseEvent::Kind kind, MouseButton button, int x, int y);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::map<std::pair<int, int>, SDL_Texture*> textures_;
    SdlBeeper beeper_;
    Renderer renderer_;
    double lastPresent_ = -1;
    bool dropNextText_ = false;
    bool textRepeats_ = false;
    bool idleSincePoll_ = false;
    int idlePolls_ = 0;
    bool needsRepaint_ = true;
    // The window's size before it went to full screen.
    int windowedWidth_ = 0;
    int windowedHeight_ = 0;
};

}  // namespace platform
