#include "ZATPUZZL/shell/set_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "platform/fatal.h"
#include "platform/files.h"

namespace zatpuzzl {

namespace {

int TakeFreeFile(std::string_view forName) {
    const int number = platform::FreeFile();
    if (number == 0) platform::Fatal("open", forName, "no free file number");
    return number;
}

bool HasMagic(int file) {
    std::array<std::uint8_t, zat2::kMagic.size()> bytes{};
    platform::Seek(file, 1);
    if (platform::Get(file, bytes) != bytes.size()) return false;
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) ==
           zat2::kMagic;
}

std::string TwoDigits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

int ReadSetFile(std::string_view name, std::string& title, std::string& base) {
    title.clear();
    base.clear();
    if (!platform::FileExists(name)) return kSetFileMissing;
    const int file = TakeFreeFile(name);
    if (platform::Open(file, name, platform::OpenMode::Input)) return kSetFileMissing;
    const std::optional<std::string> first = platform::LineInput(file);
    const std::optional<std::string> second =
        first ? platform::LineInput(file) : std::optional<std::string>();
    platform::Close(file);
    if (first) title = *first;
    if (!second) return kSetFileShort;
    base = *second;
    return BaseAllowed(base) ? kSetFileRead : kSetFileRefused;
}

std::error_code WriteSetFile(const std::string& base, const std::string& title) {
    const std::string name = base + ".set";
    const int file = TakeFreeFile(name);
    if (const std::error_code error = platform::Open(file, name, platform::OpenMode::Output))
        return error;
    std::error_code error = platform::PrintLine(file, title);
    if (!error) error = platform::PrintLine(file, base);
    // A file that lost a line on its way out is never put in place, not even for a moment;
    // the last bytes may only fail to reach the disk when it is closed.
    if (error)
        platform::Discard(file);
    else
        error = platform::Close(file);
    if (error) return error;
    std::string titleRead, baseRead;
    if (ReadSetFile(name, titleRead, baseRead) != kSetFileRead || titleRead != title ||
        baseRead != base) {
        platform::DeleteFile(name);
        return std::make_error_code(std::errc::io_error);
    }
    return {};
}

bool BaseAllowed(std::string_view base) {
    if (base.empty()) return false;
    for (const char c : base)
        if (c == '\\' || c == '/' || c == ':' || c == '.' || static_cast<unsigned char>(c) < 32)
            return false;
    return platform::ResolveName(base).has_value();
}

namespace {

// The frame count of a sound container; 0 for one that is not.
std::int64_t SoundFrameCount(std::string_view name) {
    if (!platform::FileExists(name)) return 0;
    const int file = TakeFreeFile(name);
    if (platform::Open(file, name, platform::OpenMode::BinaryRead)) return 0;
    const bool sound = platform::Lof(file) >= zat2::kFirstRecord + zat2::kTrailerSize &&
                       HasMagic(file) && zat2::RecordLength(file, zat2::kFirstRecord) > 0 &&
                       zat2::LastRecord(file) >= zat2::kFirstRecord;
    const std::int64_t count = sound ? zat2::CountField(file) : 0;
    platform::Close(file);
    return std::max<std::int64_t>(count, 0);
}

// A tile frame file's name, as the tile cutter writes it: five digits of frame number.
std::string TileFrameName(const std::string& tileBase, std::int64_t frame) {
    std::string digits = std::to_string(frame);
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    return tileBase + digits + ".pcx";
}

}  // namespace

bool ContainerSound(std::string_view name) {
    return SoundFrameCount(name) > 0;
}

bool TilesSound(const std::string& directory) {
    for (int cell = 0; cell < kCells; ++cell) {
        const std::string tileBase = directory + "\\t" + TwoDigits(cell);
        const std::int64_t frames = SoundFrameCount(tileBase + ".zat");
        if (frames <= 0) return false;
        // A cut that ended early can leave every container whole while the frame files of
        // the last tiles are still there. Each tile's frames are deleted from the first to
        // the last, so while any of them is left, the last one is.
        if (platform::FileExists(TileFrameName(tileBase, 1)) ||
            platform::FileExists(TileFrameName(tileBase, frames)))
            return false;
    }
    return true;
}

}  // namespace zatpuzzl
