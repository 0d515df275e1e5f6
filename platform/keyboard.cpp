/*
 * Keeps waiting keys in one queue that backends fill through PushKey and the program empties
 * through PollKey. PollKey has the backend gather input before it looks at the queue, and WaitKey
 * and Pause repeat such polls with short sleeps between them. Both also take clicks, which wait in
 * the mouse queue.
 */
#include "platform/keyboard.h"

#include <algorithm>
#include <deque>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/drop.h"
#include "platform/mouse.h"

namespace platform {

namespace {

constexpr size_t kBufferSize = 15;

std::deque<std::string>& Buffer() {
    static std::deque<std::string> buffer;
    return buffer;
}

}  // namespace

void PushKey(const std::string& key) {
    // An empty string is PollKey's sign for no key, so queuing one would hide the keys behind it.
    if (key.empty() || Buffer().size() >= kBufferSize) return;
    Buffer().push_back(key);
}

void PushRepeatedKey(const std::string& key) {
    if (Buffer().empty()) PushKey(key);
}

bool KeyWaiting() {
    return !Buffer().empty();
}
void ClearKeyBuffer() {
    Buffer().clear();
}

std::string PollKey() {
    CurrentBackend().PollInput();
    ServeDrops();
    ServeWindowTitle();
    if (Buffer().empty()) return {};
    std::string key = std::move(Buffer().front());
    Buffer().pop_front();
    return key;
}

void DiscardKeys() {
    while (!PollKey().empty()) {
    }
    // Clicks made meanwhile are as stale as the keys.
    DiscardMouse();
}

void DropTypedKeys() {
    ClearKeyBuffer();
    DiscardMouse();
}

bool TakeClick() {
    MouseEvent event;
    bool pressed = false;
    while (PollMouse(event))
        if (event.kind == MouseEvent::Kind::Press) pressed = true;
    return pressed;
}

std::string WaitKey() {
    Backend& b = CurrentBackend();
    for (;;) {
        std::string key = PollKey();
        if (!key.empty()) return key;
        // Keys go first: a click made along with a key stays queued when the key is returned.
        if (TakeClick()) return "\r";
        b.WaitUntil(b.Now() + 0.01, false);
    }
}

void Beep() {
    CurrentBackend().Beep();
}

void Pause(double seconds) {
    Backend& b = CurrentBackend();
    const double deadline = b.Now() + seconds;
    for (;;) {
        b.PollInput();
        // Tested before the deadline, so a key already waiting ends even a pause of zero seconds.
        if (KeyWaiting() || TakeClick()) return;
        const double now = b.Now();
        if (now >= deadline) return;
        b.WaitUntil(std::min(deadline, now + 0.01), false);
    }
}

LineWait::LineWait(int maxLength) {
    CurrentBackend().LineWaiting(true, maxLength);
}

LineWait::~LineWait() {
    CurrentBackend().LineWaiting(false, 0);
}

std::string Extended(int scan) {
    // The zero is built by count because a literal "\0" would convert to an empty string. Up gives
    // 0, 72; codes above 127, such as F11's 133, must be read back as unsigned char.
    return std::string(1, '\0') + char(scan);
}

int LetterScanCode(char letter) {
    static const int codes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                  49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    // Only 'a' to 'z' are valid indexes: 'c' picks entry 2, which is 46.
    return codes[letter - 'a'];
}

}  // namespace platform
