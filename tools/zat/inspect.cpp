/*
 * Walks an open container record by record and reports the first fault found, or that it is sound.
 * Inspect checks the magic and the size, then WalkRecords steps from length field to length field,
 * measures each frame through FrameSize and hands it to the visitor. Only a walk that reaches the
 * end marker leads on to the check of the frame count behind it. The visitor runs before the
 * container's end has been checked, so a caller has to look at the result too.
 */
#include "tools/zat/inspect.h"

#include <array>

#include "ZAT2/ZAT2.h"
#include "graphics/graphics.h"
#include "platform/files/files.h"

namespace zattool {

namespace {

std::string At(int frame, std::int64_t offset) {
    return "frame " + std::to_string(frame) + " at offset " + std::to_string(offset) + ": ";
}

// The size of the frame at `start` (length bytes) from its PCX header; false when the frame
// is no run-length encoded PCX picture, or one without a single row.
bool FrameSize(int file, std::int64_t start, std::int64_t length, FrameRecord& record) {
    constexpr std::size_t kHeaderSize = 128;
    std::array<std::uint8_t, kHeaderSize> header{};
    // Skips the leading length field to reach the frame. A frame of 128 bytes or fewer would be at
    // most a header with no picture data, so it is refused before the read.
    if (length <= std::int64_t(kHeaderSize) ||
        !platform::ReadAt(file, start + zat2::kFieldSize, header))
        return false;
    int colours = 0;
    graphics::Palette768 unused{};
    // The header alone, so the palette is missing; the size is read all the same.
    const int code = graphics::ReadPcxInfo(graphics::PcxBytes{header, {}}, record.width,
                                           record.height, colours, unused);
    return code == 1 || code == -3;
}

// Everything but whether the walk ended where it must.
bool WalkRecords(int file, Inspection& result, std::int64_t& marker,
                 const std::function<void(const FrameRecord&)>& visit) {
    const std::int64_t size = result.size;
    std::int64_t at = zat2::kFirstRecord;
    for (int k = 1;; ++k) {
        const zat2::Record r = zat2::ExamineRecord(file, at);
        switch (r.state) {
            case zat2::RecordState::Whole:
                break;
            case zat2::RecordState::EndMarker:
                // The marker is set on this path alone, so Inspect may use it only after true.
                marker = at;
                return true;
            case zat2::RecordState::NoField:
                result.problem =
                    "the file ends at offset " + std::to_string(size) + " without the end marker";
                return false;
            case zat2::RecordState::Zero:
                result.problem = At(k, at) + "the length field does not hold a length";
                return false;
            case zat2::RecordState::PastEnd:
                result.problem = At(k, at) + "the length " + std::to_string(r.length) +
                                 " reaches past the end of the file";
                return false;
            case zat2::RecordState::Disagree:
                result.problem = At(k, at) + "the leading length " + std::to_string(r.length) +
                                 " and the trailing length " + std::to_string(r.trailing) +
                                 " disagree";
                return false;
        }
        FrameRecord record;
        if (!FrameSize(file, at, r.length, record)) {
            result.problem = At(k, at) + "the frame is not a run-length encoded PCX picture";
            return false;
        }
        record.number = k;
        record.start = at;
        record.length = r.length;
        // Set before the visit and only for sound records, so after damage in the fourth record it
        // still says 3.
        result.frames = k;
        if (visit) visit(record);
        // Past the frame bytes and the length fields before and after them, to the next record's
        // leading field.
        at += r.length + 2 * zat2::kFieldSize;
    }
}

}  // namespace

Inspection Inspect(int file, const std::function<void(const FrameRecord&)>& visit) {
    Inspection result;
    result.size = platform::Lof(file);
    if (!zat2::HasMagic(file)) {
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
    const bool whole = platform::ReadAt(file, countAt, count);
    bool digits = whole;
    // A failed read starts this as false. Otherwise one byte outside '0' to '9' is enough, so a
    // count padded with spaces is refused.
    for (std::uint8_t c : count) digits = digits && c >= '0' && c <= '9';
    if (whole) result.count = zat2::FieldValue(count);
    if (!digits) {
        result.problem = "the frame count after the end marker is not 8 digits";
    } else if (countAt + zat2::kCountSize != result.size) {
        // Cannot be negative, since the count was read whole: a file ending 2 bytes after it
        // reports 2.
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
