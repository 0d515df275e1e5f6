// For tests and tools: what the window would show, kept as a PNG file.
#pragma once

#include <string>

#include "platform/host/render.h"

namespace platform {

// Writes a picture as a PNG file, with its alpha when `alpha` (else opaque RGB); returns
// false on failure.
bool WritePng(const Picture& picture, const std::string& path, bool alpha = false);

}  // namespace platform
