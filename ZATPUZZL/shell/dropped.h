// Files dropped on the window become animations in the working directory: a container is
// copied, anything else is imported by running `zat import` as a child process (the game
// itself does not link the decoders). Imports run one at a time while the game goes on;
// each ends with a report ("Added NAME", or the importer's own message) in the window
// title, or on the chooser's report row while the chooser listens.
#pragma once

#include <string>

namespace zatpuzzl {

// What ReadLine returns when a report arrived for a listening question.
inline const std::string kDropArrived = std::string(1, '\0') + "dropped";

// Installs the handler that serves drops from every key poll.
void AcceptDrops();

// While on, finished imports are kept for TakeDropReport instead of going to the title;
// turning it off sends any report not taken to the title.
void ListenForDrops(bool on);
bool DropReportWaiting();
std::string TakeDropReport();

// Starts or collects the work on dropped files; what the installed handler runs.
void ServeDroppedFiles();

}  // namespace zatpuzzl
