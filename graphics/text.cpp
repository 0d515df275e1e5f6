// Text in the adapter's 8 x 14 font, each character cell drawn whole (ink and background).
#include <array>
#include <cstdint>

#include "graphics/graphics.h"
#include "graphics/raster.h"
#include "platform/display.h"

namespace graphics {

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 14;
// Longer texts are cut: 160 characters already span 1280 pixels, twice the widest screen.
constexpr std::size_t kLongestText = 160;

// One pixel row of the composed text image.
std::array<std::uint8_t, kLongestText * kCellWidth> textRow;

}  // namespace

int DrawText(DrawMode mode, int ink, int background, std::string_view text, int x, int y) {
    if (text.empty()) return 0;
    if (text.size() > kLongestText) text = text.substr(0, kLongestText);
    if (mode == kDrawNothing) return 1;
    const Canvas canvas = CurrentCanvas();
    if (canvas.Empty()) return 1;
    const auto inkColour = std::uint8_t(ink);
    const auto backColour = std::uint8_t(background);
    const std::span<const std::uint8_t> row(textRow.data(), text.size() * kCellWidth);
    for (int line = 0; line < kCellHeight; ++line) {
        const long long screenY = (long long)y + line;
        if (screenY < canvas.top || screenY > canvas.bottom) continue;
        std::uint8_t* out = textRow.data();
        for (char ch : text) {
            const std::uint8_t bits = platform::Glyph8x14(std::uint8_t(ch))[size_t(line)];
            for (int bit = 7; bit >= 0; --bit) *out++ = (bits >> bit) & 1 ? inkColour : backColour;
        }
        DrawRow(canvas, mode, x, int(screenY), row);
    }
    return 1;
}

}  // namespace graphics
