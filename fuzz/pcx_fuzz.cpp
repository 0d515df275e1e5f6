// PCX pictures from outside, in memory: the header read and checked, every row decoded
// once from the whole file and once from pieces of a few bytes (as the file is read), the
// two compared, each row encoded again and decoded back, and the rows drawn at places that
// need clipping in both 256-colour screen sizes (set) and in the smaller one (XOR).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "graphics/pcx_codec.h"
#include "graphics/raster.h"

namespace pcx = graphics::pcx;

namespace {

constexpr std::size_t kWidestRow = 65535;
// Round trips take this much of each row: longer rows hold nothing new to the encoder and
// only cost time.
constexpr std::size_t kCheckedRow = 256;

std::array<std::uint8_t, kWidestRow> whole, pieced, again;
std::array<std::uint8_t, pcx::MaxEncodedSize(kCheckedRow)> encoded;
std::array<std::uint8_t, 640 * 480> screen;

// Decodes one row from in[at...], feeding the decoder at most `piece` bytes at a time as
// the file reader does; returns the bytes of the row filled and moves `at` past its input.
std::size_t Decode(std::span<const std::uint8_t> in, std::size_t& at, std::span<std::uint8_t> row,
                   std::size_t piece) {
    std::size_t filled = 0;
    std::size_t unread = at;  // the first byte the decoder has not used
    std::size_t end = at;     // the end of what has been read so far
    for (;;) {
        const pcx::DecodeStep step = pcx::DecodeRow(in.subspan(unread, end - unread), row, filled);
        if (step.filled < filled || step.filled > row.size() || step.consumed > end - unread)
            std::abort();
        unread += step.consumed;
        filled = step.filled;
        if (filled == row.size() || end == in.size()) break;
        end = std::min(in.size(), end + piece);
    }
    at = unread;
    return filled;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < pcx::kHeaderSize) return 0;
    pcx::Header header;
    std::copy_n(data, pcx::kHeaderSize, header.begin());
    if (pcx::CheckHeader(header) != 1) return 0;
    const pcx::HeaderInfo info = pcx::ReadHeader(header);
    pcx::ColourCount(info.bitsPerPixel);
    if (info.width <= 0 || info.height <= 0 || info.bytesPerRow <= 0) return 0;

    const std::span<const std::uint8_t> body(data + pcx::kHeaderSize, size - pcx::kHeaderSize);
    const auto bytesPerRow = std::size_t(info.bytesPerRow);
    const std::size_t piece = 1 + size % 13;
    const int drawWidth = std::min(info.width, info.bytesPerRow);
    // Places at the edges of the screen, and beyond them.
    const int x = int(size % 37) - 18 - (size % 2 ? drawWidth : 0);
    const int y = int(size % 23) - 11;

    std::size_t atWhole = 0, atPieced = 0;
    for (int r = 0; r < info.height; ++r) {
        const std::span<std::uint8_t> rowWhole(whole.data(), bytesPerRow);
        const std::size_t filled = Decode(body, atWhole, rowWhole, body.size());
        const std::size_t filledPieced =
            Decode(body, atPieced, std::span<std::uint8_t>(pieced.data(), bytesPerRow), piece);
        // Where the file's pieces end changes nothing.
        if (filled != filledPieced || atWhole != atPieced ||
            std::memcmp(whole.data(), pieced.data(), filled) != 0)
            std::abort();

        const std::size_t checked = std::min(filled, kCheckedRow);
        const std::size_t n = pcx::EncodeRow(std::span<const std::uint8_t>(whole.data(), checked),
                                             std::span<std::uint8_t>(encoded));
        if (n > pcx::MaxEncodedSize(checked)) std::abort();
        const pcx::DecodeStep back =
            pcx::DecodeRow(std::span<const std::uint8_t>(encoded.data(), n),
                           std::span<std::uint8_t>(again.data(), checked), 0);
        if (back.consumed != n || back.filled != checked ||
            std::memcmp(whole.data(), again.data(), checked) != 0)
            std::abort();

        for (const auto [width, height] : {std::array{320, 200}, std::array{640, 480}}) {
            graphics::Canvas canvas;
            canvas.pixels = std::span<std::uint8_t>(screen.data(), std::size_t(width * height));
            canvas.bytesPerRow = width;
            canvas.right = width - 1;
            canvas.bottom = height - 1;
            const auto shown = std::span<const std::uint8_t>(
                whole.data(), std::min(filled, std::size_t(drawWidth)));
            graphics::DrawRow(canvas, graphics::kDrawSet, x, y + r, shown);
            if (width == 320)
                graphics::DrawRow(canvas, graphics::kDrawXor, width - 5 - r, height - 3 + r % 5,
                                  shown);
        }
        if (filled < bytesPerRow) break;  // the file ends inside this row
    }
    return 0;
}
