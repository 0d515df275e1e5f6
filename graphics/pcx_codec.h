// The byte layout of 256-colour PCX pictures: the 128-byte header and the run-length coding
// of one pixel row. Pure functions over bytes, internal to the graphics layer; the file
// handling around them is in pcx.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace graphics::pcx {

inline constexpr std::size_t kHeaderSize = 128;
inline constexpr std::size_t kPaletteSize = 768;
inline constexpr std::uint8_t kManufacturer = 0x0A;
inline constexpr std::uint8_t kVersion = 5;
inline constexpr std::uint8_t kRunLength = 1;
inline constexpr std::uint8_t kPaletteMarker = 0x0C;
// A byte with both top bits set is a count; its low six bits are the run length.
inline constexpr std::uint8_t kCountBits = 0xC0;
inline constexpr std::uint8_t kRunMask = 0x3F;
inline constexpr int kLongestRun = 63;

using Header = std::array<std::uint8_t, kHeaderSize>;

// The header of an 8-bit, one-plane, run-length-encoded picture of width x height pixels,
// taken from a screen of screenWidth x screenHeight.
Header MakeHeader(int width, int height, int screenWidth, int screenHeight);

// Bytes per encoded row: the width, plus one pad byte when the width is odd.
inline int BytesPerRowFor(int width) {
    return width + (width & 1);
}

// What a reader takes from a header. The words are unsigned, so width and height lie in
// -65534 to 65536; a header whose Xmax lies below its Xmin gives 0 or less.
struct HeaderInfo {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    int bitsPerPixel = 0;
};

// 1 a version-5 PCX header; -1 not one (wrong manufacturer or version byte); -2 not
// run-length encoded.
int CheckHeader(const Header& header);
HeaderInfo ReadHeader(const Header& header);

// 2 to the power of the bits per pixel; 0 for more than 16 bits per pixel, whose colours
// are too many to count for a reader that asks how many colours a picture has.
int ColourCount(int bitsPerPixel);

// The longest output one row of n bytes can take (every byte a count and a value).
inline constexpr std::size_t MaxEncodedSize(std::size_t rowBytes) {
    return 2 * rowBytes;
}

// Encodes one row on its own: runs of 2 to 63 equal bytes as a count byte and the value, a
// longer run cut into runs of 63 and a remainder, a single byte of C0h or above behind the
// count C1h, any other single byte as it is. `out` holds at least MaxEncodedSize(row.size())
// bytes; returns how many were written.
std::size_t EncodeRow(std::span<const std::uint8_t> row, std::span<std::uint8_t> out);

// One step of decoding a row from input that arrives in pieces. Pixels go to row[filled]
// onwards until the row is full or the input runs out; a run that would pass the end of
// the row is cut there (the rest of its count is dropped, not carried into the next row).
// A count byte whose value byte is not in `in` yet is left unconsumed.
struct DecodeStep {
    std::size_t consumed = 0;  // input bytes used
    std::size_t filled = 0;    // row bytes now decoded
};
DecodeStep DecodeRow(std::span<const std::uint8_t> in, std::span<std::uint8_t> row,
                     std::size_t filled);

}  // namespace graphics::pcx
