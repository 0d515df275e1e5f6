#include "ZAT2/frame_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ZAT2/ZAT2.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/files.h"

namespace zat2 {

bool WriteFrameScratch(int container, std::int64_t length, const graphics::Palette768& palette) {
    FileNumber scratch(TakeFreeFile(kFrameScratch));
    platform::Check(platform::Open(scratch.get(), kFrameScratch, platform::OpenMode::Output),
                    "create", kFrameScratch);
    std::array<std::uint8_t, kPiece> buffer{};
    for (std::int64_t left = length; left > 0;) {
        const std::span<std::uint8_t> piece(buffer.data(), std::size_t(std::min(left, kPiece)));
        if (platform::Get(container, piece) != piece.size()) {
            scratch.Discard();
            return false;
        }
        platform::Check(platform::Put(scratch.get(), piece), "write", kFrameScratch);
        left -= std::int64_t(piece.size());
    }
    platform::Check(platform::Put(scratch.get(), palette), "write", kFrameScratch);
    platform::Check(scratch.Close(), "write", kFrameScratch);
    return true;
}

void ShowFrameScratch(int x, int y) {
    graphics::ShowPcx(graphics::kDrawSet, x, y, kFrameScratch);
    DropFrameScratch();
}

void DropFrameScratch() {
    platform::DeleteFile(kFrameScratch);
}

int CenteredPosition(int largest, int size) {
    // Twice the position is a whole number; halving it in integers keeps the rounding
    // independent of the floating-point mode.
    const long twice = long(largest) - long(size);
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
    std::array<std::uint8_t, kMagic.size()> magic{};
    if (!ReadAt(container, 0, magic) || std::memcmp(magic.data(), kMagic.data(), magic.size()) != 0)
        return false;
    return ReadAt(container, kPaletteOffset, palette);
}

}  // namespace zat2
