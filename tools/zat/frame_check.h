// What `zat pack` and `zat info` check of each frame: that it is a 256-colour PCX picture
// (version 5, run-length encoded, 8 bits a pixel in one plane) as the game shows it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zattool {

using PcxHeader = std::array<std::uint8_t, 128>;

// The empty text for a 256-colour PCX header, else what the picture is instead
// ("is 24-bit", "is not run-length encoded", "is not a PCX picture", ...).
std::string HeaderProblem(const PcxHeader& header);

// Width and height a header gives.
int HeaderWidth(const PcxHeader& header);
int HeaderHeight(const PcxHeader& header);
// The picture's window as the header's four fields give it: "(XMIN, YMIN) to (XMAX, YMAX)".
std::string HeaderWindow(const PcxHeader& header);

// A frame file as `zat pack` finds it.
struct FrameFile {
    std::string problem;  // empty when it can be packed as it is
    PcxHeader header{};
    std::array<std::uint8_t, 768> palette{};
};
// Reads the header and the palette of a frame file in the platform's working directory.
FrameFile ReadFrameFile(std::string_view name);

}  // namespace zattool
