// Files dropped on the window become animations in the working directory: a container is
// copied, anything else is imported by running `zat import` beside the game (the game
// itself does not link the decoders). Imports and copies run one at a time while the game
// goes on, each within a time bound; each ends with a report ("Added NAME", or why not) in
// the window title, or on the chooser's report row while the chooser listens.
#pragma once

#include <chrono>
#include <string>

namespace zatpuzzl {

// Installs the handler that serves drops from every key poll, after sweeping what drops
// and imports of a program no longer running left in the working directory.
void AcceptDrops();

// While on, finished drops are kept for TakeDropReport instead of going to the title;
// turning it off sends any report not taken to the title.
void ListenForDrops(bool on);
bool DropReportWaiting();
std::string TakeDropReport();

// Starts or collects the work on dropped files; what the installed handler runs.
void ServeDroppedFiles();

// How long one drop's import or copy may take before it is stopped and the next one goes.
inline constexpr std::chrono::seconds kDropTimeLimit{300};
void SetDropTimeLimit(std::chrono::milliseconds limit);

// Stops the drop at work, if any, and forgets those waiting; nothing of theirs is left.
void EndDrops();

}  // namespace zatpuzzl
