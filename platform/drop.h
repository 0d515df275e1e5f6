// Files dropped on the window, in the order they came, and a handler the program may have
// called from every key poll to deal with them (so that a drop is answered wherever the
// program happens to be waiting for keys).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// The oldest dropped file not taken yet, as the host names it.
bool TakeDroppedFile(std::string& path);

// Backends put the host's drops here. At most 1024 wait; more are counted as lost.
void PushDroppedFile(const std::string& path);
// How many drops were lost since the last call.
std::size_t TakeLostDropCount();
void ClearDroppedFiles();

// Called from every key poll once installed; an empty function uninstalls it. The handler
// must not poll the keyboard itself.
void SetDropHandler(std::function<void()> handler);
// Runs the handler, if any, unless it is running already.
void ServeDrops();

}  // namespace platform
