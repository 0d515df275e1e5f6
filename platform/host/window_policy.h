// What every window backend does the same way, whatever its host: the host's named keys
// and the program's keys they give, when a picture goes out, the time of day, how long a
// fatal error's message stays up, and the key that switches to full screen and back.
#pragma once

#include <optional>
#include <string>

namespace platform {

class Backend;

// The keys a host names that the program tells apart; printable keys arrive as text.
enum class HostKey {
    Enter,
    Backspace,
    Escape,
    Tab,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// The key the program's key buffer takes for a host key.
std::string ProgramKey(HostKey key);
// F1 to F12 by number; nothing for another number.
std::optional<HostKey> FunctionKey(int number);

// Enter with Alt switches the window to full screen and back: the program never sees it,
// and a held key switches only once.
inline bool TogglesFullScreen(HostKey key, bool alt) {
    return alt && key == HostKey::Enter;
}

// When the picture goes out. A retrace shows what was drawn before it: the picture goes out
// as the wait for it begins, as the adapter scans out colours the moment they are written,
// rather than a retrace later (still once a retrace, since each wait ends on one). Other
// waits, polls and long work present once 1/70 s has passed since the last picture.
class PresentCadence {
  public:
    static constexpr double kInterval = 1.0 / 70.0;

    // Whether a wait presents as it begins.
    static bool AtWaitStart(bool retrace) { return retrace; }
    bool Due(double now) const { return now - last_ >= kInterval; }
    // Whether `interval` has passed since the last picture (a longer one than the usual).
    bool Passed(double now, double interval) const { return now - last_ >= interval; }
    // When the next picture is due.
    double Next() const { return last_ + kInterval; }
    void Presented(double now) { last_ = now; }

  private:
    double last_ = -1;
};

// Seconds since the host's local midnight, with their fraction.
double LocalTimeOfDay();

// How long a fatal error's message stays up at most.
inline constexpr double kFatalMessageSeconds = 30.0;
// Leaves the message that is on the text screen there until a key, a click, the end of the
// program (the window closed) or half a minute, waiting on `backend`.
void HoldFatalMessage(Backend& backend);

}  // namespace platform
