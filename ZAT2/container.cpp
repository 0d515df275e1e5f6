// The reader rules of the container: how a length field reads, and how a reader walks the
// records forwards and backwards without ever leaving the file.
#include <algorithm>
#include <array>
#include <cstring>

#include "ZAT2/ZAT2.h"
#include "platform/fatal.h"
#include "platform/files/files.h"

namespace zat2 {

// Blanks are skipped wherever they stand, and the first other byte that is no digit ends the
// number: "100    " gives 100, "12x4" gives 12. The value has no overflow guard; the fields read
// in this file have at most 8 bytes, so it stays below 100,000,000.
std::int64_t FieldValue(std::span<const std::uint8_t> field) {
    std::int64_t value = 0;
    for (const std::uint8_t c : field) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    return value;
}

namespace {

// The two places a container's bytes are read from: an open file, and memory. Every rule
// below is written once over either.
struct FileBytes {
    int file;
    std::int64_t Size() const { return platform::Lof(file); }
    bool Read(std::int64_t offset, std::span<std::uint8_t> bytes) const {
        return ReadAt(file, offset, bytes);
    }
};

// Views the caller's bytes without owning them, so they must outlive the call. Read refuses a
// range that is not wholly inside before it copies, as the rules below rely on a false result
// instead of checking each offset themselves.
struct MemoryBytes {
    std::span<const std::uint8_t> container;
    std::int64_t Size() const { return std::int64_t(container.size()); }
    bool Read(std::int64_t offset, std::span<std::uint8_t> bytes) const {
        if (offset < 0 || offset + std::int64_t(bytes.size()) > Size()) return false;
        std::memcpy(bytes.data(), container.data() + offset, bytes.size());
        return true;
    }
};

template <class Bytes>
std::int64_t FieldAt(const Bytes& in, std::int64_t offset, std::int64_t size = kFieldSize) {
    std::array<std::uint8_t, kCountSize> bytes{};
    // The buffer holds 8 bytes, the longest field of the format, so a larger size must be refused
    // before the span is made. The -1 stays distinct from 0, which is a field that was read but
    // holds no number.
    if (size < 1 || size > kCountSize) return -1;
    const std::span<std::uint8_t> field(bytes.data(), std::size_t(size));
    if (!in.Read(offset, field)) return -1;
    return FieldValue(field);
}

template <class Bytes>
bool MagicAt(const Bytes& in) {
    std::array<std::uint8_t, kMagic.size()> bytes{};
    return in.Read(0, bytes) && std::memcmp(bytes.data(), kMagic.data(), bytes.size()) == 0;
}

// The leading field of the record at `start`, and whether the record fits in the file.
template <class Bytes>
Record Leading(const Bytes& in, std::int64_t start) {
    Record record;
    std::array<std::uint8_t, kFieldSize> field{};
    if (!in.Read(start, field)) return record;
    record.length = FieldValue(field);
    // The end marker starts with "<" and so reads as 0, just like a blank field. Only comparing
    // the bytes tells them apart, which works because marker and length field are both 7 bytes
    // long.
    if (record.length == 0) {
        record.state = std::memcmp(field.data(), kEndMarker.data(), field.size()) == 0
                           ? RecordState::EndMarker
                           : RecordState::Zero;
        return record;
    }
    // A record takes its length plus two 7-byte fields. With 100 frame bytes at 774 it ends at
    // 888, and a file of exactly 888 bytes still holds it.
    const bool fits = start + 2 * kFieldSize + record.length <= in.Size();
    record.state = fits ? RecordState::Whole : RecordState::PastEnd;
    return record;
}

// Values are compared, not bytes, so "100    " and "0000100" agree. Call it only for a record that
// Leading found Whole, since it can only turn that state into Disagree.
void CompareTrailing(Record& record, std::span<const std::uint8_t> trailing) {
    record.trailing = FieldValue(trailing);
    if (record.trailing != record.length) record.state = RecordState::Disagree;
}

// Folds the states into what a walking reader needs: above 0 go on, 0 stop at the end, -1 stop at
// a broken record.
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

template <class Bytes>
Record Examine(const Bytes& in, std::int64_t start) {
    Record record = Leading(in, start);
    if (record.state != RecordState::Whole) return record;
    std::array<std::uint8_t, kFieldSize> trailing{};
    // The result can be ignored: Leading has already shown that the trailing field lies inside the
    // file. Were the read to fail, the zeroed bytes would read as 0 and differ from the length,
    // giving Disagree.
    in.Read(start + kFieldSize + record.length, trailing);
    CompareTrailing(record, trailing);
    return record;
}

// Takes the length from the trailing field just before `end`, steps back over the whole record and
// accepts the start only if the leading field there agrees. With `end` at 888, the field at 881
// reads 100 and the start is 888 - 14 - 100 = 774.
template <class Bytes>
std::int64_t StartBefore(const Bytes& in, std::int64_t end) {
    if (end <= kFirstRecord) return -1;
    const std::int64_t length = FieldAt(in, end - kFieldSize);
    if (length <= 0) return -1;
    const std::int64_t start = end - 2 * kFieldSize - length;
    // A damaged length could point into the palette or before the file; no record starts below
    // 774.
    if (start < kFirstRecord) return -1;
    return FieldAt(in, start) == length ? start : -1;
}

// The last record ends where the marker begins, so the marker's offset is the `end` for
// StartBefore. In a file of 903 bytes the marker is at 888.
template <class Bytes>
std::int64_t LastStart(const Bytes& in) {
    const std::int64_t marker = in.Size() - kTrailerSize;
    std::array<std::uint8_t, kEndMarker.size()> bytes{};
    if (marker < kFirstRecord || !in.Read(marker, bytes)) return -1;
    if (std::memcmp(bytes.data(), kEndMarker.data(), bytes.size()) != 0) return -1;
    return StartBefore(in, marker);
}

template <class Bytes>
std::int64_t CountAt(const Bytes& in) {
    return FieldAt(in, in.Size() - kCountSize, kCountSize);
}

// The frame count of a sound container; 0 for one that is not.
template <class Bytes>
std::int64_t SoundCount(const Bytes& in) {
    // The cheap size test comes first: 774 + 15 = 789 bytes are the least a container takes.
    // Records between the first and the last are not visited, so a reader must still expect a
    // broken one on its walk.
    const bool sound = in.Size() >= kFirstRecord + kTrailerSize && MagicAt(in) &&
                       LengthOf(Examine(in, kFirstRecord)) > 0 && LastStart(in) >= kFirstRecord;
    return sound ? std::max<std::int64_t>(CountAt(in), 0) : 0;
}

}  // namespace

std::int64_t ReadField(int file, std::int64_t offset, std::int64_t size) {
    return FieldAt(FileBytes{file}, offset, size);
}

bool HasMagic(int file) {
    return MagicAt(FileBytes{file});
}

Record ExamineRecord(int file, std::int64_t start) {
    return Examine(FileBytes{file}, start);
}

std::int64_t RecordLength(int file, std::int64_t start) {
    return LengthOf(ExamineRecord(file, start));
}

// Use `frame` only when the result is above 0; otherwise it may hold older bytes or those of a
// broken record.
std::int64_t ReadRecord(int file, std::int64_t start, std::vector<std::uint8_t>& frame) {
    Record record = Leading(FileBytes{file}, start);
    if (record.state == RecordState::Whole) {
        const auto length = std::size_t(record.length);
        // Room for the trailing field too, so that one read fetches both; the 7 extra bytes are
        // cut off again once compared.
        frame.resize(length + std::size_t(kFieldSize));
        if (!ReadAt(file, start + kFieldSize, frame)) return -1;
        CompareTrailing(record, std::span<const std::uint8_t>(frame).subspan(length));
        frame.resize(length);
    }
    return LengthOf(record);
}

std::int64_t RecordBefore(int file, std::int64_t end) {
    return StartBefore(FileBytes{file}, end);
}

std::int64_t LastRecord(int file) {
    return LastStart(FileBytes{file});
}

std::int64_t CountField(int file) {
    return CountAt(FileBytes{file});
}

std::int64_t ReadField(std::span<const std::uint8_t> container, std::int64_t offset,
                       std::int64_t size) {
    return FieldAt(MemoryBytes{container}, offset, size);
}
bool HasMagic(std::span<const std::uint8_t> container) {
    return MagicAt(MemoryBytes{container});
}
Record ExamineRecord(std::span<const std::uint8_t> container, std::int64_t start) {
    return Examine(MemoryBytes{container}, start);
}
std::int64_t RecordLength(std::span<const std::uint8_t> container, std::int64_t start) {
    return LengthOf(ExamineRecord(container, start));
}
std::int64_t RecordBefore(std::span<const std::uint8_t> container, std::int64_t end) {
    return StartBefore(MemoryBytes{container}, end);
}
std::int64_t LastRecord(std::span<const std::uint8_t> container) {
    return LastStart(MemoryBytes{container});
}
std::int64_t CountField(std::span<const std::uint8_t> container) {
    return CountAt(MemoryBytes{container});
}
bool ContainerSound(std::span<const std::uint8_t> container) {
    return SoundCount(MemoryBytes{container}) > 0;
}

// Longer numbers are not cut: 7 with 2 digits gives "07", 123 stays "123".
std::string ZeroPadded(std::int64_t value, int digits) {
    std::string text = std::to_string(value);
    if (text.size() < std::size_t(digits)) text.insert(0, std::size_t(digits) - text.size(), '0');
    return text;
}

bool ContainerSound(std::string_view name) {
    if (!platform::FileExists(name)) return false;
    FileNumber file(TakeFreeFile(name));
    if (platform::Open(file.get(), name, platform::OpenMode::BinaryRead)) return false;
    return SoundCount(FileBytes{file.get()}) > 0;
}

// A missing file gets the same text as one with the wrong bytes; only a failed open carries the
// system's reason.
std::string ContainerRefusal(std::string_view name) {
    if (platform::FileExists(name)) {
        FileNumber file(TakeFreeFile(name));
        if (const std::error_code error =
                platform::Open(file.get(), name, platform::OpenMode::BinaryRead))
            return "cannot be read: " + error.message();
        if (SoundCount(FileBytes{file.get()}) > 0) return {};
    }
    return "is no animation container";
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
