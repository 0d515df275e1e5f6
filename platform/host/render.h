// Turns the display state into 32-bit pixels: what the window (or a screenshot) shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"

namespace platform {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // 0xAARRGGBB, row after row
};

// What the display shows at one moment, copied out of the adapter so that it can be drawn
// elsewhere (the window draws on a thread of its own).
struct Screen {
    bool graphics = false;  // a 256-colour mode; else a text mode
    bool blanked = false;
    int width = 0;  // of the picture, in pixels
    int height = 0;
    std::vector<std::uint8_t> pixels;  // the framebuffer, in the 256-colour modes
    ColourTable dac{};
    std::vector<TextCell> cells;  // the text memory, row after row, in the text modes
};

// Copies the display into a Screen when it changed since the last copy.
class ScreenWatch {
  public:
    // True, with `screen` filled in, when the display changed since the last call.
    bool Take(Screen& screen);
    // Only notes whether the display changed since the last call.
    bool Changed();

  private:
    std::uint64_t generation_ = ~std::uint64_t{0};
    std::vector<std::uint8_t> lastPixels_;
};

// Draws Screens into Pictures, keeping the colour lookup for as long as the table stays.
class ScreenPainter {
  public:
    void Paint(const Screen& screen, Picture& out);

  private:
    std::array<std::uint32_t, 256> lookup_{};
    ColourTable lookupOf_{};
    bool lookupValid_ = false;
};

// Keeps the last picture and redraws it only when the display changed since.
class Renderer {
  public:
    // Redraws the picture; true when the display changed since the last call.
    bool Update();
    // Only notes whether the display changed since the last call, without drawing.
    bool Changed() { return watch_.Changed(); }
    const Picture& picture() const { return picture_; }

  private:
    ScreenWatch watch_;
    ScreenPainter painter_;
    Screen screen_;
    Picture picture_;
};

// Renders the display as it is now.
Picture RenderNow();

// Scales a picture to width x height by repeating pixels (no blur): output pixel (x, y) is
// picture pixel (x * w / width, y * h / height). `to` holds `height` rows of `pitch` pixels.
void ScalePicture(const Picture& picture, std::uint32_t* to, int width, int height, int pitch);

}  // namespace platform
