/*
 * Draws the display state into a 32-bit picture and can save that as a PNG. Renderer::Update asks
 * Changed first, rebuilds the colour lookup if it is stale, then draws a blank, graphics or text
 * picture. Changed remembers the generation and the pixels it last saw, and Update relies on that
 * memory to skip needless drawing. RenderNow runs the same path once on a fresh Renderer.
 */
#include "render.h"

#ifndef ZAT_NO_PNG
#include <png.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Spreads a 6-bit level over 8 bits by repeating its top two bits at the bottom, so 0 stays 0 and
// 63 becomes 252 + 3 = 255. A value above 63 would spill into the neighbouring channel.
std::uint32_t Widen(std::uint8_t v) {
    return std::uint32_t((v << 2) | (v >> 4));
}

void BuildLookup(std::array<std::uint32_t, 256>& lookup) {
    const ColourTable& dac = DacTable();
    for (size_t i = 0; i < 256; ++i)
        lookup[i] = 0xFF000000u | (Widen(dac[i * 3]) << 16) | (Widen(dac[i * 3 + 1]) << 8) |
                    Widen(dac[i * 3 + 2]);
}

void RenderText(Picture& out) {
    const int rows = TextRows();
    out.width = TextColumns() * 8;
    out.height = rows * 16;
    out.argb.resize(size_t(out.width) * size_t(out.height));
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= TextColumns(); ++c) {
            const TextCell& cell = CellAt(r, c);
            // Attribute 0x1E gives foreground 14 on background 1. The top bit is masked off and
            // has no effect on the picture.
            const std::uint32_t fg = 0xFF000000u | TextColourRgb(cell.attr & 15);
            const std::uint32_t bg = 0xFF000000u | TextColourRgb((cell.attr >> 4) & 7);
            auto glyph = Glyph8x16(cell.ch);
            for (int y = 0; y < 16; ++y) {
                std::uint32_t* row = out.argb.data() +
                                     size_t((r - 1) * 16 + y) * size_t(out.width) +
                                     size_t((c - 1) * 8);
                const std::uint8_t bits = glyph[size_t(y)];
                // The highest bit is the leftmost pixel.
                for (int x = 0; x < 8; ++x) row[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    }
}

void RenderPixels(Picture& out, const std::array<std::uint32_t, 256>& lookup) {
    out.width = PixelWidth();
    out.height = PixelHeight();
    auto pixels = Pixels();
    // The size comes from the pixel buffer, so it must hold width times height bytes to match the
    // picture.
    out.argb.resize(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) out.argb[i] = lookup[pixels[i]];
}

void RenderBlank(Picture& out) {
    if (IsGraphicsMode()) {
        out.width = PixelWidth();
        out.height = PixelHeight();
    } else {
        out.width = TextColumns() * 8;
        out.height = TextRows() * 16;
    }
    // assign overwrites the old pixels too, where resize would keep them.
    out.argb.assign(size_t(out.width) * size_t(out.height), 0xFF000000u);
}

}  // namespace

// Asking uses the change up: an Update straight after a true result finds nothing new and keeps
// the old picture.
bool Renderer::Changed() {
    const std::uint64_t generation = DisplayGeneration();
    auto pixels = Pixels();
    // Comparing the bytes as well catches drawing that left the generation as it was. The size
    // test comes first, so memcmp reads equal lengths.
    const bool pixelsSame =
        pixels.size() == lastPixels_.size() &&
        (pixels.empty() || std::memcmp(pixels.data(), lastPixels_.data(), pixels.size()) == 0);
    if (generation == generation_ && pixelsSame) return false;
    // Pixel changes alone leave the lookup valid; a new generation may mean new colours.
    if (generation != generation_) lookupStale_ = true;
    generation_ = generation;
    if (!pixelsSame) lastPixels_.assign(pixels.begin(), pixels.end());
    return true;
}

bool Renderer::Update() {
    if (!Changed()) return false;
    // In text modes the flag stays set, so the lookup is built once graphics are shown.
    if (lookupStale_ && IsGraphicsMode()) {
        BuildLookup(lookup_);
        lookupStale_ = false;
    }
    if (IsBlanked()) {
        RenderBlank(picture_);
    } else if (IsGraphicsMode()) {
        RenderPixels(picture_, lookup_);
    } else {
        RenderText(picture_);
    }
    return true;
}

Picture RenderNow() {
    // The generation starts with all bits set, a value the display's count is not expected to
    // hold, so the first Update draws.
    Renderer renderer;
    renderer.Update();
    return renderer.picture();
}

bool WritePng(const Picture& picture, const std::string& path) {
#ifdef ZAT_NO_PNG
    (void)picture, (void)path;
    return false;
#else
    if (picture.width <= 0 || picture.height <= 0) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error in a later libpng call jumps back here with setjmp returning nonzero, which leads
    // to this same exit.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(picture.width) * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.argb[size_t(y) * size_t(picture.width) + size_t(x)];
            // The casts keep the low 8 bits and alpha is dropped: 0xFF112233 is written as 0x11,
            // 0x22, 0x33.
            row[size_t(x) * 3] = png_byte(p >> 16);
            row[size_t(x) * 3 + 1] = png_byte(p >> 8);
            row[size_t(x) * 3 + 2] = png_byte(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only at fclose, so its result decides whether the write
    // succeeded.
    return std::fclose(f) == 0;
#endif
}

}  // namespace platform
