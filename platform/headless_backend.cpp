/*
 * Runs the program on a virtual clock, moved on by waits and key polls instead of real time. Each
 * wait or poll runs its hook, counts a changed picture, then checks the time limit and a requested
 * end. Scripted keys wait in a queue that the polls empty.
 */
#include "headless_backend.h"

#include <cmath>

#include "ending.h"
#include "keyboard.h"

namespace platform {

namespace {
// How far a key poll moves the virtual clock.
constexpr double kPollTime = 0.001;
}  // namespace

HeadlessBackend::HeadlessBackend() {
    SetBackend(this);
}

HeadlessBackend::~HeadlessBackend() {
    if (&CurrentBackend() == this) SetBackend(nullptr);
}

double HeadlessBackend::TimeOfDay() {
    // Wraps at midnight: a start of 86390 with the clock at 20 gives 10.
    return std::fmod(startOfDay_ + clock_, 86400.0);
}

void HeadlessBackend::WaitUntil(double deadline, bool retrace) {
    if (waitHook_) waitHook_(*this, retrace);
    if (deadline > clock_) clock_ = deadline;
    if (retrace) ++retraces_;
    Present();
    CheckLimit();
    EndIfRequested();
}

void HeadlessBackend::PollInput() {
    clock_ += kPollTime;
    ++polls_;
    // At most one scripted key a poll, held back while an earlier one is unread.
    if (!script_.empty() && !KeyWaiting()) {
        PushKey(script_.front());
        script_.pop_front();
    }
    if (hook_) hook_(*this);
    Present();
    CheckLimit();
    EndIfRequested();
}

void HeadlessBackend::Script(std::initializer_list<std::string> keys) {
    for (const auto& k : keys) script_.push_back(k);
}

void HeadlessBackend::ScriptText(std::string_view text) {
    for (char c : text) script_.push_back(std::string(1, c));
}

bool HeadlessBackend::SaveScreenshot(const std::string& pngPath) const {
    return WritePng(Screenshot(), pngPath);
}

void HeadlessBackend::Present() {
    // Only counted: the picture itself is drawn when a test asks for a screenshot.
    if (renderer_.Changed()) ++presents_;
}

void HeadlessBackend::CheckLimit() const {
    // A limit of zero or less never times out.
    if (limit_ > 0 && clock_ > limit_) throw HeadlessTimeout{clock_};
}

}  // namespace platform
