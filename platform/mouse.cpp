/*
 * Queues mouse events between the backends and the program, and converts window points to mode
 * pixels. PushMouse bounds the queue by merging moves and dropping events; PollMouse hands out the
 * oldest first. WindowToMode uses no shared state, while ModeSize reads the current display mode.
 */
#include "platform/mouse.h"

#include <algorithm>
#include <deque>

#include "platform/display.h"

namespace platform {

namespace {

// Far more than a player clicks between two polls.
constexpr std::size_t kQueueSize = 64;

std::deque<MouseEvent>& Queue() {
    static std::deque<MouseEvent> queue;
    return queue;
}

}  // namespace

bool PollMouse(MouseEvent& event) {
    if (Queue().empty()) return false;
    event = Queue().front();
    Queue().pop_front();
    return true;
}

void DiscardMouse() {
    Queue().clear();
}

bool MouseWaiting() {
    return !Queue().empty();
}

void PushMouse(const MouseEvent& event) {
    auto& queue = Queue();
    // Only the newest event is replaced, so a move after a press stays behind that press.
    if (event.kind == MouseEvent::Kind::Move && !queue.empty() &&
        queue.back().kind == MouseEvent::Kind::Move) {
        queue.back() = event;
        return;
    }
    if (queue.size() >= kQueueSize) {
        if (event.kind != MouseEvent::Kind::Release) return;
        // Dropping the oldest event makes room for the release and keeps the size at 64.
        queue.pop_front();
    }
    queue.push_back(event);
}

std::optional<ModePoint> WindowToMode(int windowWidth, int windowHeight, int modeWidth,
                                      int modeHeight, int x, int y, bool clamp) {
    if (windowWidth <= 0 || windowHeight <= 0 || modeWidth <= 0 || modeHeight <= 0) return {};
    // The same area the picture is drawn in: the largest 4:3 one, centred.
    int areaX = 0, areaY = 0, areaW = windowWidth, areaH = windowHeight;
    // Compares the ratios without division: 1920 x 1080 gives 5760 > 4320, hence an area of 1440 x
    // 1080 starting at x = 240.
    if (windowWidth * 3 > windowHeight * 4) {
        areaW = windowHeight * 4 / 3;
        areaX = (windowWidth - areaW) / 2;
    } else {
        areaH = windowWidth * 3 / 4;
        areaY = (windowHeight - areaH) / 2;
    }
    // A window 1 pixel wide gets a height of 1 * 3 / 4 = 0, which would be a zero divisor below.
    if (areaW <= 0 || areaH <= 0) return {};
    int ax = x - areaX;
    int ay = y - areaY;
    const bool inside = ax >= 0 && ax < areaW && ay >= 0 && ay < areaH;
    if (!inside && !clamp) return {};
    // Staying within the area keeps the result inside the mode: 1439 of 1440 at mode width 640
    // gives 2879 * 640 / 2880 = 639.
    ax = std::clamp(ax, 0, areaW - 1);
    ay = std::clamp(ay, 0, areaH - 1);
    // The mode pixel the centre of the window pixel samples when the picture is scaled.
    return ModePoint{int((2 * long(ax) + 1) * modeWidth / (2 * long(areaW))),
                     int((2 * long(ay) + 1) * modeHeight / (2 * long(areaH)))};
}

ModePoint ModeSize() {
    if (IsGraphicsMode()) return {PixelWidth(), PixelHeight()};
    return {TextColumns() * 8, TextRows() * 16};
}

}  // namespace platform
