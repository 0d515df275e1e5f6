/*
 * Builds and reads the PCX header and converts pixel rows to and from run-length bytes, working
 * only on memory the caller passes in. When writing, a header comes first and then each row is
 * encoded by itself, so no run crosses a row boundary. When reading, the header is checked before
 * its fields are taken, and rows are then decoded in steps that can stop and resume wherever the
 * input breaks off. No state is kept between calls: the caller carries the consumed and filled
 * counts forward.
 */
#include "graphics/pcx_codec.h"

#include <algorithm>
#include <cstring>

namespace graphics::pcx {

namespace {

// Header offsets.
constexpr std::size_t kAtManufacturer = 0;
constexpr std::size_t kAtVersion = 1;
constexpr std::size_t kAtEncoding = 2;
constexpr std::size_t kAtBitsPerPixel = 3;
constexpr std::size_t kAtXmin = 4;
constexpr std::size_t kAtYmin = 6;
constexpr std::size_t kAtXmax = 8;
constexpr std::size_t kAtYmax = 10;
constexpr std::size_t kAtHorizontalResolution = 12;
constexpr std::size_t kAtVerticalResolution = 14;
constexpr std::size_t kAtPlanes = 65;
constexpr std::size_t kAtBytesPerRow = 66;
constexpr std::size_t kAtPaletteType = 68;

constexpr std::uint8_t kPaletteTypeColour = 1;

// Stores the low byte first and keeps only the low 16 bits: 640 (0x0280) becomes 80h, 02h.
void PutWord(Header& header, std::size_t at, int value) {
    header[at] = std::uint8_t(value & 0xFF);
    header[at + 1] = std::uint8_t((value >> 8) & 0xFF);
}

int Word(const Header& header, std::size_t at) {
    return header[at] | (header[at + 1] << 8);
}

}  // namespace

Header MakeHeader(int width, int height, int screenWidth, int screenHeight) {
    // Zeroing matters: every header byte not set below must be 0, not leftover memory.
    Header header{};
    header[kAtManufacturer] = kManufacturer;
    header[kAtVersion] = kVersion;
    header[kAtEncoding] = kRunLength;
    header[kAtBitsPerPixel] = 8;
    PutWord(header, kAtXmin, 0);
    PutWord(header, kAtYmin, 0);
    // The corners are inclusive, so a width of 640 is stored as 0 to 639; ReadHeader adds the 1
    // back.
    PutWord(header, kAtXmax, width - 1);
    PutWord(header, kAtYmax, height - 1);
    PutWord(header, kAtHorizontalResolution, screenWidth);
    PutWord(header, kAtVerticalResolution, screenHeight);
    header[kAtPlanes] = 1;
    PutWord(header, kAtBytesPerRow, BytesPerRowFor(width));
    PutWord(header, kAtPaletteType, kPaletteTypeColour);
    return header;
}

int CheckHeader(const Header& header) {
    if (header[kAtManufacturer] != kManufacturer || header[kAtVersion] != kVersion) return -1;
    if (header[kAtEncoding] != kRunLength) return -2;
    return 1;
}

HeaderInfo ReadHeader(const Header& header) {
    HeaderInfo info;
    info.width = Word(header, kAtXmax) - Word(header, kAtXmin) + 1;
    info.height = Word(header, kAtYmax) - Word(header, kAtYmin) + 1;
    info.bytesPerRow = Word(header, kAtBytesPerRow);
    info.bitsPerPixel = header[kAtBitsPerPixel];
    return info;
}

int ColourCount(int bitsPerPixel) {
    // The range check also keeps the shift defined, since a header byte can hold up to 255.
    if (bitsPerPixel < 0 || bitsPerPixel > 16) return 0;
    return 1 << bitsPerPixel;
}

std::size_t EncodeRow(std::span<const std::uint8_t> row, std::span<std::uint8_t> out) {
    std::size_t o = 0;
    std::size_t i = 0;
    const std::size_t n = row.size();
    while (i < n) {
        const std::uint8_t value = row[i];
        // The bound i + run < n is tested before the byte is read. The cap of 63 keeps count bytes
        // within FFh: 130 bytes of 05h become FF 05 FF 05 C4 05.
        std::size_t run = 1;
        while (run < std::size_t(kLongestRun) && i + run < n && row[i + run] == value) ++run;
        if (run > 1) {
            out[o++] = std::uint8_t(kCountBits + run);
            out[o++] = value;
        } else if (value >= kCountBits) {
            // Written bare, such a value would be decoded as a count and swallow the byte after
            // it.
            out[o++] = std::uint8_t(kCountBits + 1);
            out[o++] = value;
        } else {
            out[o++] = value;
        }
        i += run;
    }
    return o;
}

DecodeStep DecodeRow(std::span<const std::uint8_t> in, std::span<std::uint8_t> row,
                     std::size_t filled) {
    const std::uint8_t* p = in.data();
    const std::uint8_t* const end = p + in.size();
    std::uint8_t* out = row.data() + filled;
    std::uint8_t* const rowEnd = row.data() + row.size();
    while (out < rowEnd && p < end) {
        const std::uint8_t b = *p;
        if ((b & kCountBits) != kCountBits) {
            *out++ = b;
            ++p;
            continue;
        }
        // At most this one byte stays unread, so the caller's refill always has room behind it. If
        // no more input comes, the row simply ends short.
        if (end - p < 2) break;  // the value byte comes with the next piece
        const std::size_t room = std::size_t(rowEnd - out);
        // A count of 0 (byte C0h) is legal here: it uses up both bytes and leaves the row position
        // where it was.
        const std::size_t count = std::min<std::size_t>(b & kRunMask, room);
        // The stores always write 16 bytes whatever the count, so nearer the row's end than that
        // memset must write the exact length.
        if (count <= 16 && room >= 16) {
            // Short runs are most runs of busy pictures: two fixed 8-byte stores beat a call
            // to memset. The bytes past the run are inside the row and are overwritten by
            // what follows it (or lie past what the row is filled to).
            const std::uint64_t pattern = 0x0101010101010101ull * p[1];
            // The multiplication repeats the value in all eight bytes (2Ah gives
            // 2A2A2A2A2A2A2A2Ah), so byte order does not matter.
            std::memcpy(out, &pattern, 8);
            std::memcpy(out + 8, &pattern, 8);
        } else {
            std::memset(out, p[1], count);
        }
        out += count;
        p += 2;
    }
    return DecodeStep{std::size_t(p - in.data()), std::size_t(out - row.data())};
}

}  // namespace graphics::pcx
