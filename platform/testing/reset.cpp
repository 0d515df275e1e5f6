/*
 * Puts the platform layer's shared state back to a known start between tests: files and faults
 * first, then the display and console, then pending input and window reports.
 */
#include "platform/testing/reset.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/drop.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/testing/faults.h"

namespace platform {

void ResetForTesting(const std::filesystem::path& workingDirectory) {
    CloseAllFiles();
    ClearFaults();
    UseNamedTemporaries(false);
    UseNameRules(NameRules::Program);
    SetWorkingDirectory(workingDirectory);
    SetAdapterInfo(AdapterInfo{});
    SetVideoMode(VideoMode::Text80x25);
    SetBlanked(false);
    // Tests meet the display as a program past its start: retraces are waited for.
    SetFirstLightShown(true);
    ConsoleLocate(1, 1);
    ConsoleColour(7);
    ForgetEndRequest();
    ClearKeyBuffer();
    DiscardMouse();
    ClearDroppedFiles();
    SetDropHandler({});
    UnfixRandomSeed();
    // Drops queued reports and the time the last one holds the title; otherwise a title set by the
    // next test could be kept waiting.
    ForgetWindowReports();
}

}  // namespace platform
