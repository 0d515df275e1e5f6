/*
 * Queues dropped paths and counts the overflow; a push only stores, and ServeDrops later runs the
 * handler, which can take them, all on state without locks, so calls must not overlap between
 * threads.
 */
#include "platform/drop.h"

#include <deque>

namespace platform {

namespace {

// Far more than a hand drops at once; beyond it the files are counted, not kept.
constexpr std::size_t kMostWaiting = 1024;

std::size_t lost = 0;

std::deque<std::string>& Dropped() {
    static std::deque<std::string> files;
    return files;
}

std::function<void()>& Handler() {
    static std::function<void()> handler;
    return handler;
}

bool serving = false;

}  // namespace

bool TakeDroppedFile(std::string& path) {
    // With nothing waiting, path keeps its old value.
    if (Dropped().empty()) return false;
    path = std::move(Dropped().front());
    Dropped().pop_front();
    return true;
}

void PushDroppedFile(const std::string& path) {
    if (Dropped().size() < kMostWaiting)
        Dropped().push_back(path);
    else
        ++lost;
}

std::size_t TakeLostDropCount() {
    const std::size_t count = lost;
    lost = 0;
    return count;
}

void ClearDroppedFiles() {
    Dropped().clear();
    lost = 0;
}

void SetDropHandler(std::function<void()> handler) {
    Handler() = std::move(handler);
}

void ServeDrops() {
    // Calling an empty std::function would throw std::bad_function_call.
    if (!Handler() || serving) return;
    serving = true;
    // The destructor resets the flag even when the handler throws, as EndProgram does; left set,
    // it would turn every later call away.
    struct Done {
        ~Done() { serving = false; }
    } done;
    Handler()();
}

}  // namespace platform
