// For tests: the platform layer put back as a new process finds it.
#pragma once

#include <filesystem>

namespace platform {

// Every file closed, no fault armed, output files written without a name, names resolved in
// `workingDirectory`, a full adapter in the 80 x 25 text mode and not blanked, no key
// waiting, no dropped file waiting and no drop handler, the console's cursor at the top left
// in colour 7, no request to end, the random numbers seeded from the clock again.
void ResetForTesting(const std::filesystem::path& workingDirectory);

}  // namespace platform
