// How long a key poll that found nothing may sleep, the same in every window backend.
#pragma once

#include <algorithm>

namespace platform {

// A poll never delays a caller that does other work between polls; only a loop that does
// nothing but poll sleeps: 1 ms a poll, 50 ms once the idling has lasted 50 polls. The
// backend's sleep ends at once when input arrives, so keys are not delayed.
class IdlePolls {
  public:
    // The program waited or worked since the last poll: the next empty poll does not sleep.
    void Worked() { idle_ = false; }
    // A key came, or long work is going on: the idling starts again from the beginning.
    void Restart() {
        idle_ = false;
        count_ = 0;
    }
    // A poll found no key: the seconds it may sleep (0: none).
    double EmptyPoll() {
        const bool sleep = idle_;
        idle_ = true;
        if (!sleep) return 0;
        count_ = std::min(count_ + 1, 1000);
        return count_ > 50 ? 0.050 : 0.001;
    }

  private:
    bool idle_ = false;  // nothing at all happened since the previous empty poll
    int count_ = 0;      // empty polls in a row that slept
};

}  // namespace platform
