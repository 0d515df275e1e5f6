// The reader rules of the container: how a length field reads, and how a reader walks the
// records forwards and backwards without ever leaving the file.
#include <algorithm>
#include <array>
#include <cstring>

#include "ZAT2/ZAT2.h"
#include "platform/fatal.h"
#include "platform/files.h"

namespace zat2 {

bool ReadAt(int file, std::int64_t offset, std::span<std::uint8_t> bytes) {
    if (offset < 0 || offset + std::int64_t(bytes.size()) > platform::Lof(file)) return false;
    platform::Seek(file, offset + 1);
    return platform::Get(file, bytes) == bytes.size();
}

int TakeFreeFile(std::string_view forName) {
    const int number = platform::FreeFile();
    if (number == 0) platform::Fatal("open", forName, "no free file number");
    return number;
}

std::int64_t FieldValue(std::span<const std::uint8_t> field) {
    std::int64_t value = 0;
    for (const std::uint8_t c : field) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::int64_t ReadField(int file, std::int64_t offset, std::int64_t size) {
    std::array<std::uint8_t, kCountSize> bytes{};
    if (size < 1 || size > kCountSize) return -1;
    const std::span<std::uint8_t> field(bytes.data(), std::size_t(size));
    if (!ReadAt(file, offset, field)) return -1;
    return FieldValue(field);
}

bool HasMagic(int file) {
    std::array<std::uint8_t, kMagic.size()> bytes{};
    return ReadAt(file, 0, bytes) && std::memcmp(bytes.data(), kMagic.data(), bytes.size()) == 0;
}

namespace {

// The leading field of the record at `start`, and whether the record fits in the file.
Record Leading(int file, std::int64_t start) {
    Record record;
    std::array<std::uint8_t, kFieldSize> field{};
    if (!ReadAt(file, start, field)) return record;
    record.length = FieldValue(field);
    if (record.length == 0) {
        record.state = std::memcmp(field.data(), kEndMarker.data(), field.size()) == 0
                           ? RecordState::EndMarker
                           : RecordState::Zero;
        return record;
    }
    const bool fits = start + 2 * kFieldSize + record.length <= platform::Lof(file);
    record.state = fits ? RecordState::Whole : RecordState::PastEnd;
    return record;
}

void CompareTrailing(Record& record, std::span<const std::uint8_t> trailing) {
    record.trailing = FieldValue(trailing);
    if (record.trailing != record.length) record.state = RecordState::Disagree;
}

std::int64_t LengthOf(const Record& record) {
    switch (record.state) {
        case RecordState::Whole:
            return record.length;
        case RecordState::EndMarker:
        case RecordState::Zero:
            return 0;
        default:
            return -1;
    }
}

}  // namespace

Record ExamineRecord(int file, std::int64_t start) {
    Record record = Leading(file, start);
    if (record.state != RecordState::Whole) return record;
    std::array<std::uint8_t, kFieldSize> trailing{};
    ReadAt(file, start + kFieldSize + record.length, trailing);
    CompareTrailing(record, trailing);
    return record;
}

std::int64_t RecordLength(int file, std::int64_t start) {
    return LengthOf(ExamineRecord(file, start));
}

std::int64_t ReadRecord(int file, std::int64_t start, std::vector<std::uint8_t>& frame) {
    Record record = Leading(file, start);
    if (record.state == RecordState::Whole) {
        const auto length = std::size_t(record.length);
        frame.resize(length + std::size_t(kFieldSize));
        if (!ReadAt(file, start + kFieldSize, frame)) return -1;
        CompareTrailing(record, std::span<const std::uint8_t>(frame).subspan(length));
        frame.resize(length);
    }
    return LengthOf(record);
}

std::int64_t RecordBefore(int file, std::int64_t end) {
    if (end <= kFirstRecord) return -1;
    const std::int64_t length = ReadField(file, end - kFieldSize);
    if (length <= 0) return -1;
    const std::int64_t start = end - 2 * kFieldSize - length;
    if (start < kFirstRecord) return -1;
    return ReadField(file, start) == length ? start : -1;
}

std::int64_t LastRecord(int file) {
    const std::int64_t marker = platform::Lof(file) - kTrailerSize;
    std::array<std::uint8_t, kEndMarker.size()> bytes{};
    if (marker < kFirstRecord || !ReadAt(file, marker, bytes)) return -1;
    if (std::memcmp(bytes.data(), kEndMarker.data(), bytes.size()) != 0) return -1;
    return RecordBefore(file, marker);
}

std::int64_t CountField(int file) {
    return ReadField(file, platform::Lof(file) - kCountSize, kCountSize);
}

std::string ZeroPadded(std::int64_t value, int digits) {
    std::string text = std::to_string(value);
    if (text.size() < std::size_t(digits)) text.insert(0, std::size_t(digits) - text.size(), '0');
    return text;
}

namespace {

// The frame count of a sound container; 0 for one that is not.
std::int64_t SoundFrameCount(std::string_view name) {
    if (!platform::FileExists(name)) return 0;
    FileNumber file(TakeFreeFile(name));
    if (platform::Open(file.get(), name, platform::OpenMode::BinaryRead)) return 0;
    const bool sound = platform::Lof(file.get()) >= kFirstRecord + kTrailerSize &&
                       HasMagic(file.get()) && RecordLength(file.get(), kFirstRecord) > 0 &&
                       LastRecord(file.get()) >= kFirstRecord;
    return sound ? std::max<std::int64_t>(CountField(file.get()), 0) : 0;
}

}  // namespace

bool ContainerSound(std::string_view name) {
    return SoundFrameCount(name) > 0;
}

std::string TileBase(std::string_view directory, int cell) {
    return std::string(directory) + "\\t" + ZeroPadded(cell, 2);
}

bool TilesSound(std::string_view directory) {
    for (int cell = 0; cell < kTileCount; ++cell)
        if (!ContainerSound(TileBase(directory, cell) + ".zat")) return false;
    return true;
}

}  // namespace zat2
