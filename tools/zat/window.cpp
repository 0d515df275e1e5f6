#include "tools/zat/window.h"

#include "platform/fatal.h"
#include "platform/keyboard.h"
#include "platform/sdl_backend.h"

namespace zattool {

namespace {

// The library's playback does not look at the keyboard. This backend stands in front of
// the window and ends the program when Esc arrives; other keys are dropped.
class EscapeWatch : public platform::Backend {
  public:
    explicit EscapeWatch(platform::Backend& inner) : inner_(inner) { platform::SetBackend(this); }
    ~EscapeWatch() override { platform::SetBackend(&inner_); }
    EscapeWatch(const EscapeWatch&) = delete;
    EscapeWatch& operator=(const EscapeWatch&) = delete;

    double Now() override { return inner_.Now(); }
    double TimeOfDay() override { return inner_.TimeOfDay(); }
    void WaitUntil(double deadline, bool retrace) override {
        inner_.WaitUntil(deadline, retrace);
        CheckKeys();
    }
    void PollInput() override { inner_.PollInput(); }
    void KeepAlive() override {
        inner_.KeepAlive();
        CheckKeys();
    }
    void Beep() override { inner_.Beep(); }
    void ShowFatal(const std::string& message) override { inner_.ShowFatal(message); }

  private:
    void CheckKeys() {
        while (platform::KeyWaiting())
            if (platform::PollKey() == "\x1B") platform::EndProgram(0);
    }

    platform::Backend& inner_;
};

struct PlayWindow {
    explicit PlayWindow(const std::string& title) : sdl(title), watch(sdl) {}
    platform::SdlBackend sdl;
    EscapeWatch watch;
};

}  // namespace

std::shared_ptr<void> OpenPlayWindow(const std::string& title, platform::Backend& after) {
    return std::shared_ptr<void>(new PlayWindow(title), [&after](void* window) {
        delete static_cast<PlayWindow*>(window);
        platform::SetBackend(&after);
    });
}

}  // namespace zattool
