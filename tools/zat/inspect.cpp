#include "tools/zat/inspect.h"

#include <array>
#include <cstring>

#include "ZAT2/ZAT2.h"
#include "platform/files.h"

namespace zattool {

namespace {

bool ReadAt(int file, std::int64_t offset, std::uint8_t* bytes, std::size_t n) {
    if (offset < 0 || offset + std::int64_t(n) > platform::Lof(file)) return false;
    platform::Seek(file, offset + 1);
    return platform::Get(file, std::span(bytes, n)) == n;
}

int Word(const std::uint8_t* b) {
    return b[0] | (b[1] << 8);
}

std::string At(int frame, std::int64_t offset) {
    return "frame " + std::to_string(frame) + " at offset " + std::to_string(offset) + ": ";
}

// Everything but whether the walk ended where it must.
bool WalkRecords(int file, Inspection& result, std::int64_t& marker,
                 const std::function<void(const FrameRecord&)>& visit) {
    const std::int64_t size = result.size;
    std::int64_t at = zat2::kFirstRecord;
    for (int k = 1;; ++k) {
        std::array<std::uint8_t, zat2::kFieldSize> field{};
        if (!ReadAt(file, at, field.data(), field.size())) {
            result.problem =
                "the file ends at offset " + std::to_string(size) + " without the end marker";
            return false;
        }
        const std::int64_t length = zat2::FieldValue(field);
        if (length == 0) {
            if (std::memcmp(field.data(), zat2::kEndMarker.data(), field.size()) == 0) {
                marker = at;
                return true;
            }
            result.problem = At(k, at) + "the length field does not hold a length";
            return false;
        }
        if (at + 2 * zat2::kFieldSize + length > size) {
            result.problem = At(k, at) + "the length " + std::to_string(length) +
                             " reaches past the end of the file";
            return false;
        }
        const std::int64_t trailing = zat2::ReadField(file, at + zat2::kFieldSize + length);
        if (trailing != length) {
            result.problem = At(k, at) + "the leading length " + std::to_string(length) +
                             " and the trailing length " + std::to_string(trailing) + " disagree";
            return false;
        }
        std::array<std::uint8_t, 12> header{};
        if (length < 129 || !ReadAt(file, at + zat2::kFieldSize, header.data(), header.size()) ||
            header[0] != 0x0A || header[1] != 5 || header[2] != 1) {
            result.problem = At(k, at) + "the frame is not a run-length encoded PCX picture";
            return false;
        }
        FrameRecord record;
        record.number = k;
        record.start = at;
        record.length = length;
        record.width = Word(&header[8]) - Word(&header[4]) + 1;
        record.height = Word(&header[10]) - Word(&header[6]) + 1;
        result.frames = k;
        if (visit) visit(record);
        at += length + 2 * zat2::kFieldSize;
    }
}

}  // namespace

Inspection Inspect(int file, const std::function<void(const FrameRecord&)>& visit) {
    Inspection result;
    result.size = platform::Lof(file);
    std::array<std::uint8_t, zat2::kMagic.size()> magic{};
    if (!ReadAt(file, 0, magic.data(), magic.size()) ||
        std::memcmp(magic.data(), zat2::kMagic.data(), magic.size()) != 0) {
        result.problem = "not a container: it does not begin with \"DLZATS\"";
        return result;
    }
    if (result.size < zat2::kFirstRecord) {
        result.problem = "the file ends inside the palette";
        return result;
    }
    std::int64_t marker = -1;
    if (!WalkRecords(file, result, marker, visit)) return result;

    // The count: exactly eight digits right after the end marker, at the very end.
    std::array<std::uint8_t, zat2::kCountSize> count{};
    const std::int64_t countAt = marker + zat2::kFieldSize;
    const bool whole = ReadAt(file, countAt, count.data(), count.size());
    bool digits = whole;
    for (std::uint8_t c : count) digits = digits && c >= '0' && c <= '9';
    if (whole) result.count = zat2::FieldValue(count);
    if (!digits) {
        result.problem = "the frame count after the end marker is not 8 digits";
    } else if (countAt + zat2::kCountSize != result.size) {
        result.problem = std::to_string(result.size - countAt - zat2::kCountSize) +
                         " bytes follow the frame count";
    } else if (result.count != result.frames) {
        result.problem = "the frame count says " + std::to_string(result.count) +
                         " but there are " + std::to_string(result.frames) + " frames";
    } else {
        result.sound = true;
    }
    return result;
}

}  // namespace zattool
