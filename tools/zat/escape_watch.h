// What `zat play` puts in front of its window: Esc ends the program.
#pragma once

#include <string>

#include "platform/backend.h"

namespace zattool {

// The library's playback does not look at the keyboard. This backend stands in front of
// another one while it is installed and ends the program when Esc arrives; other keys are
// dropped. A wait, however long (a frame held for a minute), is made of short ones, so
// that Esc and the close button are answered at once.
class EscapeWatch : public platform::Backend {
  public:
    // Longest step of a wait before the keys are looked at again.
    static constexpr double kStep = 0.02;

    explicit EscapeWatch(platform::Backend& inner);
    ~EscapeWatch() override;
    EscapeWatch(const EscapeWatch&) = delete;
    EscapeWatch& operator=(const EscapeWatch&) = delete;

    double Now() override { return inner_.Now(); }
    double TimeOfDay() override { return inner_.TimeOfDay(); }
    void WaitUntil(double deadline, bool retrace) override;
    void PollInput() override { inner_.PollInput(); }
    void KeepAlive() override;
    void Beep() override { inner_.Beep(); }
    void ShowFatal(const std::string& message) override { inner_.ShowFatal(message); }

  private:
    void CheckKeys();

    platform::Backend& inner_;
};

}  // namespace zattool
