// The reader rules of the container: how a length field reads, and how a reader walks the
// records forwards and backwards without ever leaving the file.
#include <array>
#include <cstring>

#include "ZAT2/ZAT2.h"
#include "platform/fatal.h"
#include "platform/files.h"

namespace zat2 {

FileNumber::~FileNumber() {
    if (std::uncaught_exceptions() > unwinding_) {
        Discard();
    } else {
        Close();
    }
}

std::error_code FileNumber::Close() {
    const int number = number_;
    number_ = 0;
    return number != 0 ? platform::Close(number) : std::error_code();
}

void FileNumber::Discard() {
    if (number_ != 0) platform::Discard(number_);
    number_ = 0;
}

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

std::int64_t RecordLength(int file, std::int64_t start) {
    const std::int64_t length = ReadField(file, start);
    if (length <= 0) return length;
    const std::int64_t trailing = start + kFieldSize + length;
    if (trailing + kFieldSize > platform::Lof(file)) return -1;
    return ReadField(file, trailing) == length ? length : -1;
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

}  // namespace zat2
