// Palette files from outside, in memory: their lines read as a palette (header, version,
// count, colour lines), each colour checked to arrive in the order of its line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ZATPUZZL/palette/palette.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Lines lines(data, size);
    int next = 0;
    zatpuzzl::ReadPaletteLines([&lines] { return lines.Next(); },
                               [&next](int k, zatpuzzl::DacColour) {
                                   // One call per colour line, in the order of the lines.
                                   if (k != next++) std::abort();
                               });
    return 0;
}
