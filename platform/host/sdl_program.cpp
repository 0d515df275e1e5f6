// The program's side of the window: its clock and waits, its polls, which take what the
// window gathered, and the pictures it hands over.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/drop.h"
#include "platform/fatal.h"
#include "platform/host/sdl_backend.h"
#include "platform/host/window_policy.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace platform {

double SdlBackend::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SdlBackend::TimeOfDay() {
    return LocalTimeOfDay();
}

void SdlBackend::WaitUntil(double deadline, bool retrace) {
    idle_.Worked();
    if (PresentCadence::AtWaitStart(retrace)) Present();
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
    if (!cadence_.Due(Now())) return;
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
    // The message is on the text screen; leave it there until a key, a click, the close
    // button or half a minute has passed. Without a window there is nobody to show it to.
    Present();
    {
        std::lock_guard lock(mutex_);
        if (ended_) return;
    }
    HoldFatalMessage(*this);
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
    if (cadence_.Due(Now())) Present();
}

void SdlBackend::Present() {
    cadence_.Presented(Now());
    if (!watch_.Look()) return;
    {
        std::lock_guard lock(mutex_);
        // The mailbox holds the newest picture, brought up to date in place where it
        // changed. Only the newest counts: what changed in one the window has not taken
        // yet counts as changed in the newer one.
        const std::optional<PixelRect> untaken =
            mailboxFull_ ? mailbox_.changed : std::optional(PixelRect{});
        watch_.Give(mailbox_, true);
        if (mailbox_.changed)
            mailbox_.changed =
                untaken ? std::optional(Union(*untaken, *mailbox_.changed)) : std::nullopt;
        mailboxFull_ = true;
    }
    WakeWindow();
}

}  // namespace platform
