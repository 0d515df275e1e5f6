// Containers from outside: opened in a slot, then stepped, sought, moved, counted and
// stepped back in an order the input's first bytes choose.
#include <cstddef>
#include <cstdint>

#include "ZAT2/ZAT2.h"
#include "fuzz/fuzz_support.h"
#include "graphics/graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Prepare();
    constexpr std::size_t kScript = 8;
    const std::size_t script = size < kScript ? size : kScript;
    fuzzsupport::WriteInput("in.zat", data + script, size - script);
    graphics::DetectAdapter();
    graphics::SetMode320x200();
    const int slot = 3;
    if (zat2::PlayerOpen(slot, zat2::CENTER, 5, "in.zat") == 1) {
        for (std::size_t i = 0; i < script; ++i) {
            const int op = data[i] & 7;
            const int arg = data[i] >> 3;
            switch (op) {
                case 0:
                case 1:
                    zat2::PlayerNext(slot);
                    break;
                case 2:
                    zat2::PlayerSeek(slot, 1 + arg % (zat2::PlayerFrameCount(slot) + 1));
                    break;
                case 3:
                    zat2::PlayerBack(slot);
                    break;
                case 4:
                    zat2::PlayerMove(slot, arg * 11 - 60, arg * 7 - 40);
                    break;
                case 5:
                    zat2::PlayerFrameCount(slot);
                    break;
                case 6:
                    zat2::PlayerRedraw(slot);
                    break;
                default:
                    zat2::PlayerSeek(slot, arg);
                    break;
            }
        }
    }
    zat2::PlayerClose(slot);
    return 0;
}
