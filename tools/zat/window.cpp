/*
 * Ties a window and its watch to one shared handle, whose deleter ends both.
 */
#include "tools/zat/window.h"

#include "platform/host/sdl_backend.h"
#include "tools/zat/escape_watch.h"

namespace zattool {

namespace {

struct PlayWindow {
    explicit PlayWindow(const std::string& title) : sdl(title), watch(sdl) {}
    // Must stay declared before watch, which is built from it and destroyed first.
    platform::SdlBackend sdl;
    EscapeWatch watch;
};

}  // namespace

std::shared_ptr<void> OpenPlayWindow(const std::string& title, platform::Backend& after) {
    // `after` is captured by reference, so it must outlive the last copy of the handle.
    return std::shared_ptr<void>(new PlayWindow(title), [&after](void* window) {
        delete static_cast<PlayWindow*>(window);
        platform::SetBackend(&after);
    });
}

}  // namespace zattool
