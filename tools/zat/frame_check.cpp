/*
 * Judges a frame file as a 256-colour PCX picture and gives the reason as text when it is not one.
 * ReadFrameFile opens the file, refuses one too short to hold both parts, reads header and
 * palette, and passes the header to HeaderProblem, whose empty answer lets the palette marker be
 * tested next.
 */
#include "tools/zat/frame_check.h"

#include "ZAT2/ZAT2.h"
#include "platform/files/files.h"

namespace zattool {

namespace {

// Sixteen-bit fields are stored low byte first: bytes 0x3F, 0x01 give 63 + 256 = 319.
int Word(const PcxHeader& h, std::size_t at) {
    return h[at] | (h[at + 1] << 8);
}

constexpr std::size_t kBitsPerPixel = 3;
constexpr std::size_t kPlanes = 65;
constexpr std::uint8_t kPaletteMarker = 0x0C;

}  // namespace

std::string HeaderProblem(const PcxHeader& h) {
    if (h[0] != 0x0A) return "is not a PCX picture";
    const int bits = h[kBitsPerPixel] * std::max<int>(1, h[kPlanes]);
    if (bits != 8 || h[kPlanes] != 1) {
        if (h[kBitsPerPixel] == 8 && (h[kPlanes] == 3 || h[kPlanes] == 4))
            return "is " + std::to_string(bits) + "-bit";
        return "has " + std::to_string(h[kBitsPerPixel]) + " bits a pixel in " +
               std::to_string(h[kPlanes]) + (h[kPlanes] == 1 ? " plane" : " planes") +
               ", not the 8 bits in one plane of 256 colours";
    }
    if (h[1] != 5) return "is a version " + std::to_string(h[1]) + " PCX picture, not version 5";
    if (h[2] != 1) return "is not run-length encoded";
    if (HeaderWidth(h) <= 0 || HeaderHeight(h) <= 0) return "has no pixels";
    return {};
}

int HeaderWidth(const PcxHeader& h) {
    // Both edges lie inside the picture, so 0 to 319 gives 320; a right edge before the left gives
    // 0 or less, which HeaderProblem refuses.
    return Word(h, 8) - Word(h, 4) + 1;
}

int HeaderHeight(const PcxHeader& h) {
    return Word(h, 10) - Word(h, 6) + 1;
}

std::string HeaderWindow(const PcxHeader& h) {
    return "(" + std::to_string(Word(h, 4)) + ", " + std::to_string(Word(h, 6)) + ") to (" +
           std::to_string(Word(h, 8)) + ", " + std::to_string(Word(h, 10)) + ")";
}

FrameFile ReadFrameFile(std::string_view name) {
    FrameFile f;
    zat2::FileNumber file(platform::TakeFreeFile(name));
    if (platform::Open(file.get(), name, platform::OpenMode::BinaryRead)) {
        f.problem = "cannot be opened";
        return f;
    }
    const std::int64_t size = platform::Lof(file.get());
    std::array<std::uint8_t, 1> marker{};
    // The marker byte sits just before the 768 palette bytes: in the shortest accepted file, 897
    // bytes, it is at 897 - 768 - 1 = 128, right after the header.
    const std::int64_t markerAt = size - std::int64_t(f.palette.size()) - 1;
    if (size < std::int64_t(f.header.size()) + 1 + std::int64_t(f.palette.size())) {
        f.problem = "is too short for a 256-colour PCX picture";
        return f;
    }
    zat2::ReadAt(file.get(), 0, f.header);
    zat2::ReadAt(file.get(), markerAt, marker);
    zat2::ReadAt(file.get(), markerAt + 1, f.palette);
    f.problem = HeaderProblem(f.header);
    if (f.problem.empty() && marker[0] != kPaletteMarker)
        f.problem = "has no 256-colour palette at its end";
    return f;
}

}  // namespace zattool
