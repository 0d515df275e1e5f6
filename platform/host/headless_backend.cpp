/*
 * Drives the program without a window, on a virtual clock that waits and input polls move on.
 * Tests queue keys and mouse gestures as steps, and a poll hands over the next step once earlier
 * input has been taken. A held key is turned into repeats by the polls, from the virtual time that
 * has passed. Waits and polls both end by counting a changed picture and checking the time limit
 * and a requested end.
 */
#include "platform/host/headless_backend.h"

#include <cmath>

#include "platform/drop.h"
#include "platform/fatal.h"
#include "platform/keyboard.h"

namespace platform {

namespace {
// How far a key poll moves the virtual clock.
constexpr double kPollTime = 0.001;
}  // namespace

HeadlessBackend::HeadlessBackend() {
    SetBackend(this);
}

HeadlessBackend::~HeadlessBackend() {
    // A backend set after this one stays in place.
    if (&CurrentBackend() == this) SetBackend(nullptr);
}

double HeadlessBackend::TimeOfDay() {
    return std::fmod(startOfDay_ + clock_, 86400.0);
}

void HeadlessBackend::WaitUntil(double deadline, bool retrace) {
    if (waitHook_) waitHook_(*this, retrace);
    // A deadline already past leaves the clock alone, so time never runs backwards here.
    if (deadline > clock_) clock_ = deadline;
    if (retrace) ++retraces_;
    Present();
    CheckLimit();
    EndIfRequested();
}

void HeadlessBackend::PollInput() {
    clock_ += kPollTime;
    ++polls_;
    RepeatHeldKey();
    if (!script_.empty() && !KeyWaiting() && !MouseWaiting()) {
        PushKey(script_.front().key);
        // A step's mouse events all go in during the same poll, so a click or drag arrives whole.
        for (const MouseEvent& event : script_.front().mouse) PushMouse(event);
        script_.pop_front();
    }
    if (hook_) hook_(*this);
    Present();
    CheckLimit();
    EndIfRequested();
}

void HeadlessBackend::Script(std::initializer_list<std::string> keys) {
    for (const auto& k : keys) script_.push_back({k, {}});
}

void HeadlessBackend::ScriptText(std::string_view text) {
    for (char c : text) script_.push_back({std::string(1, c), {}});
}

void HeadlessBackend::ScriptMouse(std::vector<MouseEvent> events) {
    script_.push_back({"", std::move(events)});
}

void HeadlessBackend::ScriptClick(int x, int y, MouseButton button) {
    using Kind = MouseEvent::Kind;
    ScriptMouse({{Kind::Press, button, x, y}, {Kind::Release, button, x, y}});
}

void HeadlessBackend::ScriptDrag(std::vector<ModePoint> points, MouseButton button) {
    using Kind = MouseEvent::Kind;
    // With no points there is no place to press or release, so nothing is queued.
    if (points.empty()) return;
    std::vector<MouseEvent> events{{Kind::Press, button, points.front().x, points.front().y}};
    // Three points give a press at the first, moves to the second and third, and a release at the
    // third.
    for (std::size_t i = 1; i < points.size(); ++i)
        events.push_back({Kind::Move, button, points[i].x, points[i].y});
    events.push_back({Kind::Release, button, points.back().x, points.back().y});
    ScriptMouse(std::move(events));
}

void HeadlessBackend::HoldKey(const std::string& key, double seconds, double delay,
                              double interval) {
    PushKey(key);
    heldKey_ = key;
    heldUntil_ = clock_ + seconds;
    nextRepeat_ = clock_ + delay;
    repeatInterval_ = interval;
}

// Every repeat the host would have sent since the last poll, each as it would have come.
void HeadlessBackend::RepeatHeldKey() {
    if (heldKey_.empty()) return;
    // Held at clock 0 for 1 second with delay 0.5 and interval 0.25, a poll after a wait to 2
    // sends the repeats of 0.5 and 0.75; the one at 1 falls on the release and is not sent.
    for (; nextRepeat_ <= clock_ && nextRepeat_ < heldUntil_; nextRepeat_ += repeatInterval_)
        PushRepeatedKey(heldKey_);
    if (clock_ >= heldUntil_) heldKey_.clear();
}

void HeadlessBackend::Present() {
    // Only counted: the picture itself is drawn when a test asks for a screenshot.
    if (renderer_.Changed()) ++presents_;
}

void HeadlessBackend::CheckLimit() const {
    if (limit_ > 0 && clock_ > limit_) throw HeadlessTimeout{clock_};
}

void HeadlessBackend::DropFile(const std::string& path) {
    PushDroppedFile(path);
}

}  // namespace platform
