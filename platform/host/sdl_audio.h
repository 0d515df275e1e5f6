// The beep of the real window: a short square wave queued on the host's audio device. The
// device is opened at the first beep, not at start-up: probing the host's sound system can
// take longer than opening the window, and a game that never beeps never needs it.
#pragma once

namespace platform {

class SdlBeeper {
  public:
    SdlBeeper() = default;
    ~SdlBeeper();
    SdlBeeper(const SdlBeeper&) = delete;
    SdlBeeper& operator=(const SdlBeeper&) = delete;

    // Queues one beep; without an audio device the beep is silent.
    void Beep();
    // Closes the device, if it was opened; before the host's audio is shut down.
    void Close();

  private:
    bool Open();

    bool tried_ = false;
    unsigned device_ = 0;
};

// Keeps the host's sound library from printing its complaints (a machine without a sound
// card gets a screenful of them) on the terminal the game was started from.
void QuietSoundLibrary();

}  // namespace platform
