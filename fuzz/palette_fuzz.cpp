// Palette files from outside: read into the colour table, then searched for colours.
#include <cstddef>
#include <cstdint>

#include "ZATPUZZL/palette/palette.h"
#include "fuzz/fuzz_support.h"
#include "graphics/graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Prepare();
    fuzzsupport::WriteInput("in.pal", data, size);
    graphics::SetMode320x200();
    zatpuzzl::LoadPaletteFile("in.pal");
    zatpuzzl::NearestColour(63, 63, 63);
    zatpuzzl::NearestColour(0, 0, 0);
    zatpuzzl::NearestColour(300, -5, 1000);
    return 0;
}
