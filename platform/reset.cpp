/*
 * Returns the platform layer's lasting state to fixed starting values, so that files, faults,
 * input and titles left by one test do not reach the next; only the working directory comes from
 * the caller.
 */
#include "reset.h"

#include "clock.h"
#include "display.h"
#include "drop.h"
#include "files.h"
#include "keyboard.h"
#include "mouse.h"
#include "test_faults.h"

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
    ClearKeyBuffer();
    DiscardMouse();
    ClearDroppedFiles();
    SetDropHandler({});
    UnfixRandomSeed();
    ForgetWindowReports();
}

}  // namespace platform
