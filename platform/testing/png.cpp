/*
 * Turns a picture of packed 32-bit pixels into an 8-bit PNG through libpng, converting and writing
 * one row at a time.
 */
#include "platform/testing/png.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace platform {

bool WritePng(const Picture& picture, const std::string& path, bool alpha) {
    if (picture.width <= 0 || picture.height <= 0) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handlers given, libpng reports a later error by jumping back to this setjmp,
    // which then returns non-zero, so one branch cleans up after failed creation and failed
    // writing alike.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t channels = alpha ? 4 : 3;
    std::vector<png_byte> row(size_t(picture.width) * channels);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Alpha sits in the top byte, then red, green and blue: 0x80FF2010 is written as FF 20
            // 10, followed by 80 when alpha is kept.
            const std::uint32_t p = picture.argb[size_t(y) * size_t(picture.width) + size_t(x)];
            png_byte* out = &row[size_t(x) * channels];
            out[0] = png_byte(p >> 16);
            out[1] = png_byte(p >> 8);
            out[2] = png_byte(p);
            if (alpha) out[3] = png_byte(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a write error may show only here.
    return std::fclose(f) == 0;
}

}  // namespace platform
