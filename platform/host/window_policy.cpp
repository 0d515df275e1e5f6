/*
 * Gives window backends the strings for the keys their host names, the local clock, and the wait
 * behind a fatal message. ProgramKey yields one control character or an Extended pair, the forms
 * the key buffer holds. HoldFatalMessage makes no PollInput call of its own, so new input can end
 * it only if it arrives during WaitUntil.
 */
#include "platform/host/window_policy.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/backend.h"
#include "platform/keyboard.h"

namespace platform {

std::string ProgramKey(HostKey key) {
    switch (key) {
        case HostKey::Enter:
            return std::string(1, '\r');
        case HostKey::Backspace:
            return std::string(1, '\b');
        case HostKey::Escape:
            return std::string(1, '\x1B');
        case HostKey::Tab:
            return std::string(1, '\t');
        case HostKey::Up:
            return Extended(kScanUp);
        case HostKey::Down:
            return Extended(kScanDown);
        case HostKey::Left:
            return Extended(kScanLeft);
        case HostKey::Right:
            return Extended(kScanRight);
        case HostKey::Home:
            return Extended(kScanHome);
        case HostKey::End:
            return Extended(kScanEnd);
        case HostKey::PageUp:
            return Extended(kScanPageUp);
        case HostKey::PageDown:
            return Extended(kScanPageDown);
        case HostKey::Insert:
            return Extended(kScanInsert);
        case HostKey::Delete:
            return Extended(kScanDelete);
        case HostKey::F11:
            return Extended(kScanF11);
        case HostKey::F12:
            return Extended(kScanF12);
        // F3 gives 59 + 2 = 61. F11 and F12 need their own cases because 133 and 134 do not
        // continue this run.
        default:
            // F1 to F10, whose codes follow one another.
            return Extended(kScanF1 + (static_cast<int>(key) - static_cast<int>(HostKey::F1)));
    }
}

std::optional<HostKey> FunctionKey(int number) {
    if (number < 1 || number > 12) return std::nullopt;
    return static_cast<HostKey>(static_cast<int>(HostKey::F1) + number - 1);
}

double LocalTimeOfDay() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The broken-down time holds whole seconds, so the fraction comes from the same clock reading:
    // 01:02:03.25 gives 3723.25.
    const double seconds = duration<double>(now.time_since_epoch()).count();
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
           (seconds - std::floor(seconds));
}

void HoldFatalMessage(Backend& backend) {
    const double until = backend.Now() + kFatalMessageSeconds;
    // A key already in the buffer ends the hold at once and stays there, while TakeClick empties
    // the mouse queue.
    while (backend.Now() < until && !KeyWaiting() && !TakeClick())
        backend.WaitUntil(std::min(until, backend.Now() + 0.05), false);
}

}  // namespace platform
