// PCX pictures from outside: their information read and the picture drawn, in both
// 256-colour modes and at places that need clipping.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "graphics/graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Prepare();
    fuzzsupport::WriteInput("in.pcx", data, size);
    graphics::DetectAdapter();
    for (int mode = 0; mode < 2; ++mode) {
        if (mode == 0) {
            graphics::SetMode320x200();
        } else {
            graphics::SetMode640x480();
        }
        int width = 0, height = 0, colours = 0;
        graphics::Palette768 palette{};
        graphics::ReadPcxInfo("in.pcx", width, height, colours, palette);
        const int x = int(size % 37) - 18;
        const int y = int(size % 23) - 11;
        graphics::ShowPcx(graphics::kDrawSet, x, y, "in.pcx");
        graphics::ShowPcx(graphics::kDrawXor, graphics::GetMaxX() - 5, graphics::GetMaxY() - 3,
                          "in.pcx");
    }
    return 0;
}
