/*
 * Forwards waits and keep-alives to the wrapped backend and looks at the keys around them, so that
 * Esc ends the program with code 0.
 */
#include "tools/zat/escape_watch.h"

#include <algorithm>

#include "platform/fatal.h"
#include "platform/keyboard.h"

namespace zattool {

EscapeWatch::EscapeWatch(platform::Backend& inner) : inner_(inner) {
    platform::SetBackend(this);
}

EscapeWatch::~EscapeWatch() {
    platform::SetBackend(&inner_);
}

void EscapeWatch::WaitUntil(double deadline, bool retrace) {
    for (;;) {
        CheckKeys();
        const double step = std::min(deadline, inner_.Now() + kStep);
        const bool last = step >= deadline;
        // Only the last step passes the retrace request on: with 0.05 seconds to wait, the steps
        // end at about 0.02, 0.04 and 0.05.
        inner_.WaitUntil(step, retrace && last);
        if (last) break;
        // Keys pressed meanwhile reach the buffer (a window gathers them while it waits).
        inner_.PollInput();
    }
    CheckKeys();
}

void EscapeWatch::KeepAlive() {
    inner_.KeepAlive();
    CheckKeys();
}

void EscapeWatch::CheckKeys() {
    while (platform::KeyWaiting())
        if (platform::PollKey() == "\x1B") platform::EndProgram(0);
}

}  // namespace zattool
