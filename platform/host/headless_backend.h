// A backend without a window, for tests and tools: a virtual clock that moves only when the
// program waits, scripted keys, and everything the window would show open to inspection.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/host/render.h"
#include "platform/mouse.h"

namespace platform {

// Thrown when the program runs past the time limit a test set (it would wait for ever).
struct HeadlessTimeout {
    double virtualSeconds = 0;
};

class HeadlessBackend : public Backend {
  public:
    // Installs itself as the current backend; the destructor uninstalls it.
    HeadlessBackend();
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    double Now() override { return clock_; }
    double TimeOfDay() override;
    void WaitUntil(double deadline, bool retrace) override;
    void PollInput() override;
    void Beep() override { ++beeps_; }
    void ShowFatal(const std::string& message) override { fatalMessage_ = message; }
    void SetTitle(const std::string& utf8) override { title_ = utf8; }
    void SetClipboard(const std::string& utf8) override { clipboard_ = utf8; }
    std::string ShowingCode(const std::string& code) override {
        showingCode_ = code;
        return shareAddress_.empty() || code.empty() ? std::string() : shareAddress_ + code;
    }
    bool StillStart() override { return stillStart_; }
    bool EndsUnannounced() override { return endsUnannounced_; }
    bool Minimised() override { return minimised_; }
    void LineWaiting(bool waiting, int maxLength) override { lineWait_ = waiting ? maxLength : -1; }
    // A file dropped on the window, as the host would deliver it.
    void DropFile(const std::string& path);

    // Called on every key poll, after the clock moved on; may push keys or look around.
    void SetPollHook(std::function<void(HeadlessBackend&)> hook) { hook_ = std::move(hook); }
    // Called on every wait before the clock moves on; `retrace` tells a retrace wait.
    void SetWaitHook(std::function<void(HeadlessBackend&, bool retrace)> hook) {
        waitHook_ = std::move(hook);
    }
    // Keys handed over one at a time, each when the key buffer is empty at a poll.
    void Script(std::initializer_list<std::string> keys);
    void ScriptText(std::string_view text);
    // Mouse events in the same script, handed over together as one step when neither a key
    // nor a mouse event is waiting. Points are in the current mode's pixels.
    void ScriptMouse(std::vector<MouseEvent> events);
    void ScriptClick(int x, int y, MouseButton button = MouseButton::Left);
    // A press at the first point, a move to each further one, the release at the last.
    void ScriptDrag(std::vector<ModePoint> points, MouseButton button = MouseButton::Left);
    // The key goes down now and is held for `seconds`: the host sends it once, and again
    // every `interval` from `delay` on, as a held key repeats.
    void HoldKey(const std::string& key, double seconds, double delay = 0.5,
                 double interval = 1.0 / 30.0);
    // The window as the player left it, and the title it shows.
    void SetMinimised(bool minimised) { minimised_ = minimised; }
    const std::string& title() const { return title_; }
    // What the program put on the clipboard, and the code of the board it said it shows.
    const std::string& clipboard() const { return clipboard_; }
    const std::string& showingCode() const { return showingCode_; }
    // As a page would: links are this text followed by the code ("" for none), and boards
    // start paused.
    void SetShareAddress(const std::string& prefix) { shareAddress_ = prefix; }
    void SetStillStart(bool still) { stillStart_ = still; }
    // As a page: the program may be ended without a word.
    void SetEndsUnannounced(bool unannounced) { endsUnannounced_ = unannounced; }
    // The length of the line the line editor waits for, or -1 while it does not wait.
    int lineWait() const { return lineWait_; }
    bool ScriptDone() const { return script_.empty(); }
    void ClearScript() { script_.clear(); }

    // The clock starts at this time of day (seconds since midnight).
    void SetTimeOfDay(double secondsSinceMidnight) { startOfDay_ = secondsSinceMidnight - clock_; }
    // Virtual seconds after which waiting throws HeadlessTimeout; 0 for none.
    void SetTimeLimit(double seconds) { limit_ = seconds; }

    int beeps() const { return beeps_; }
    long polls() const { return polls_; }
    long retraces() const { return retraces_; }
    long presents() const { return presents_; }
    const std::string& fatalMessage() const { return fatalMessage_; }

    // What the window would show now.
    Picture Screenshot() const { return RenderNow(); }

  private:
    void Present();
    void CheckLimit() const;
    void RepeatHeldKey();

    double clock_ = 0;
    double startOfDay_ = 12 * 3600.0;
    double limit_ = 0;
    int beeps_ = 0;
    int lineWait_ = -1;
    long polls_ = 0;
    long retraces_ = 0;
    long presents_ = 0;
    std::string fatalMessage_;
    std::function<void(HeadlessBackend&)> hook_;
    std::function<void(HeadlessBackend&, bool)> waitHook_;
    // One step of the script: a key, or mouse events.
    struct Step {
        std::string key;
        std::vector<MouseEvent> mouse;
    };
    std::deque<Step> script_;
    std::string heldKey_;
    double heldUntil_ = 0;
    double nextRepeat_ = 0;
    double repeatInterval_ = 0;
    std::string title_;
    std::string clipboard_;
    std::string showingCode_;
    std::string shareAddress_;
    bool stillStart_ = false;
    bool endsUnannounced_ = false;
    bool minimised_ = false;
    Renderer renderer_;
};

}  // namespace platform
