/*
 * Prepares a container for showing: opens it, reads its palette once the magic is confirmed, loads
 * that palette into the colour table, and supplies the shared frame buffer and the centring
 * arithmetic.
 */
#include "ZAT2/frame_file.h"

#include <algorithm>
#include <array>

#include "ZAT2/ZAT2.h"
#include "platform/display.h"
#include "platform/files/files.h"

namespace zat2 {

std::vector<std::uint8_t>& FrameBytes() {
    static std::vector<std::uint8_t> bytes;
    return bytes;
}

int CenteredPosition(int largest, int size) {
    // Twice the position is a whole number; halving it in integers keeps the rounding
    // independent of the floating-point mode.
    const long twice = long(largest) - long(size);
    // Rounds down for either sign, as plain division would round towards zero; the next line then
    // lifts an odd result of a halved odd number to the even one. 319 and 200 give 119, then 59,
    // then 60; -1 gives -1, then 0.
    long position = twice >= 0 ? twice / 2 : -((1 - twice) / 2);
    if (twice % 2 != 0 && position % 2 != 0) ++position;
    return int(std::clamp(position, -32768L, 32767L));
}

void LoadColourTable(const graphics::Palette768& palette) {
    for (int i = 0; i < 256; ++i) {
        platform::OutPort(platform::kDacWriteIndex, std::uint8_t(i));
        for (int c = 0; c < 3; ++c)
            platform::OutPort(platform::kDacData,
                              std::uint8_t(palette[std::size_t(3 * i + c)] >> 2));
    }
}

bool OpenContainerFile(int number, std::string_view name) {
    if (!platform::Open(number, name, platform::OpenMode::BinaryExisting)) return true;
    return platform::FileExists(name) &&
           !platform::Open(number, name, platform::OpenMode::BinaryRead);
}

bool ReadContainerHead(int container, graphics::Palette768& palette) {
    return HasMagic(container) && ReadAt(container, kPaletteOffset, palette);
}

}  // namespace zat2
