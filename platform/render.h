// Turns the display state into 32-bit pixels: what the window (or a screenshot) shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display.h"

namespace platform {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // 0xAARRGGBB, row after row
};

// Keeps the last picture and redraws it only when the display changed since.
class Renderer {
  public:
    // Redraws the picture; true when the display changed since the last call.
    bool Update();
    // Only notes whether the display changed since the last call, without drawing.
    bool Changed();
    const Picture& picture() const { return picture_; }

  private:
    Picture picture_;
    std::uint64_t generation_ = ~std::uint64_t{0};
    std::vector<std::uint8_t> lastPixels_;
    std::array<std::uint32_t, 256> lookup_{};
    bool lookupStale_ = true;
};

// Renders the display as it is now.
Picture RenderNow();

// Writes a picture as a PNG file; returns false on failure.
bool WritePng(const Picture& picture, const std::string& path);

}  // namespace platform
