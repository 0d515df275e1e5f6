// Rectangle outlines, and the clipped raster operations that every drawing routine uses.
#include <algorithm>
#include <cstring>

#include "graphics/graphics.h"
#include "graphics/raster.h"
#include "graphics/screen.h"
#include "platform/display.h"

namespace graphics {

namespace {

// Applies one raster operation along a row; the operation is chosen once per row, not
// per pixel, since pictures are drawn through here a row at a time.
template <typename Source>
void Apply(DrawMode mode, std::uint8_t* dst, int count, Source src) {
    switch (mode) {
        case kDrawNothing:
            return;
        case kDrawSet:
            for (int i = 0; i < count; ++i) dst[i] = src(i);
            return;
        case kDrawXor:
            for (int i = 0; i < count; ++i) dst[i] = std::uint8_t(dst[i] ^ src(i));
            return;
        case kDrawOr:
            for (int i = 0; i < count; ++i) dst[i] = std::uint8_t(dst[i] | src(i));
            return;
        default:
            for (int i = 0; i < count; ++i) dst[i] = std::uint8_t(dst[i] & src(i));
            return;
    }
}

}  // namespace

Canvas CurrentCanvas() {
    const ScreenState& s = Screen();
    Canvas c;
    c.pixels = platform::Pixels();
    c.bytesPerRow = s.bytesPerRow;
    if (c.bytesPerRow <= 0 || c.pixels.empty()) return c;
    const int rows = int(c.pixels.size() / size_t(c.bytesPerRow));
    c.left = std::max(s.clipLeft, 0);
    c.top = std::max(s.clipTop, 0);
    c.right = std::min({s.clipRight, s.maxX, c.bytesPerRow - 1});
    c.bottom = std::min({s.clipBottom, s.maxY, rows - 1});
    return c;
}

void DrawRow(const Canvas& canvas, DrawMode mode, int x, int y,
             std::span<const std::uint8_t> pixels) {
    if (mode == kDrawNothing || y < canvas.top || y > canvas.bottom || pixels.empty()) return;
    // Work in 64 bits: x may be anywhere in the int range and the row up to 64 K long.
    const long long first = std::max<long long>(x, canvas.left);
    const long long last = std::min<long long>(x + (long long)pixels.size() - 1, canvas.right);
    if (first > last) return;
    std::uint8_t* dst = canvas.pixels.data() + size_t(y) * size_t(canvas.bytesPerRow) + first;
    const std::uint8_t* src = pixels.data() + (first - x);
    const int count = int(last - first + 1);
    if (mode == kDrawSet) {
        std::memcpy(dst, src, size_t(count));
        return;
    }
    Apply(mode, dst, count, [src](int i) { return src[i]; });
}

void FillRow(const Canvas& canvas, DrawMode mode, std::uint8_t colour, int x1, int x2, int y) {
    if (y < canvas.top || y > canvas.bottom) return;
    const int first = std::max(x1, canvas.left);
    const int last = std::min(x2, canvas.right);
    if (first > last) return;
    std::uint8_t* dst = canvas.pixels.data() + size_t(y) * size_t(canvas.bytesPerRow) + first;
    Apply(mode, dst, last - first + 1, [colour](int) { return colour; });
}

void FillColumn(const Canvas& canvas, DrawMode mode, std::uint8_t colour, int x, int y1, int y2) {
    if (x < canvas.left || x > canvas.right) return;
    const int first = std::max(y1, canvas.top);
    const int last = std::min(y2, canvas.bottom);
    for (int y = first; y <= last; ++y) {
        std::uint8_t& p = canvas.pixels[size_t(y) * size_t(canvas.bytesPerRow) + size_t(x)];
        p = Combine(mode, p, colour);
    }
}

void DrawRect(DrawMode mode, int colour, int x1, int y1, int x2, int y2) {
    if (mode == kDrawNothing) return;
    const Canvas canvas = CurrentCanvas();
    if (canvas.Empty()) return;
    const auto c = std::uint8_t(colour);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 == x2) {
        FillColumn(canvas, mode, c, x1, y1, y2);  // one pixel when y1 = y2 too
        return;
    }
    if (y1 == y2) {
        FillRow(canvas, mode, c, x1, x2, y1);
        return;
    }
    // Four sides, each stopping one short of the next corner, so that every outline pixel
    // is drawn exactly once: drawn twice in exclusive-or, the outline vanishes again.
    FillColumn(canvas, mode, c, x1, y1, y2 - 1);
    FillRow(canvas, mode, c, x1, x2 - 1, y2);
    FillColumn(canvas, mode, c, x2, y1 + 1, y2);
    FillRow(canvas, mode, c, x1 + 1, x2, y1);
}

}  // namespace graphics
