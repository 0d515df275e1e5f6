// Putting pixels on the screen of the current mode with a raster operation, clipped to the
// window; internal to the graphics layer. Everything that draws (outlines, text, pictures)
// goes through these, so the clipping is decided in one place.
#pragma once

#include <cstdint>
#include <span>

#include "graphics/graphics.h"

namespace graphics {

// The part of the screen that may be drawn on: the clipping window, further bounded by the
// framebuffer that is really there (none in the text mode).
struct Canvas {
    std::span<std::uint8_t> pixels;
    int bytesPerRow = 0;
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left when empty

    bool Empty() const { return right < left || bottom < top; }
};

Canvas CurrentCanvas();

// Draws pixels[0] at (x, y), pixels[1] at (x + 1, y) and so on.
void DrawRow(const Canvas& canvas, DrawMode mode, int x, int y,
             std::span<const std::uint8_t> pixels);
// Draws one colour from (x1, y) to (x2, y), x1 <= x2.
void FillRow(const Canvas& canvas, DrawMode mode, std::uint8_t colour, int x1, int x2, int y);
// Draws one colour from (x, y1) to (x, y2), y1 <= y2.
void FillColumn(const Canvas& canvas, DrawMode mode, std::uint8_t colour, int x, int y1, int y2);

}  // namespace graphics
