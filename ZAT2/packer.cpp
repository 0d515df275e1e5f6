// The packer: a numbered series of PCX frame files gathered into one container.
#include <algorithm>
#include <array>
#include <optional>

#include "ZAT2/ZAT2.h"
#include "platform/fatal.h"
#include "platform/files/files.h"

namespace zat2 {

namespace {

// Below this size a frame file is a leftover, not a picture; the packer removes it.
constexpr std::int64_t kLeftoverSize = 10;

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes are handed to the file once this much has gathered.
constexpr std::size_t kWriteBatch = 64 * 1024;

std::string FrameName(std::string_view base, std::int32_t n, int digits) {
    return std::string(base) + ZeroPadded(n, digits) + ".PCX";
}

std::string LengthField(std::int64_t length) {
    std::string field = NumberText(std::int32_t(length));
    field.resize(std::size_t(kFieldSize), ' ');
    return field;
}

// Opens frame file `name` under `frame`; its length in the container, or nothing when the
// sequence ends at it (the file is then closed again).
std::optional<std::int64_t> OpenFrame(FileNumber& frame, const std::string& name) {
    if (platform::Open(frame.get(), name, platform::OpenMode::BinaryRead)) return std::nullopt;
    const std::int64_t size = platform::Lof(frame.get());
    if (size < kLeftoverSize) {
        frame.Close();
        platform::DeleteFile(name);
        return std::nullopt;
    }
    // A file that carries no palette, or one whose length no field can hold, is no frame
    // of ours; it ends the sequence like a gap and is left alone.
    if (size <= kPaletteSize || size - kPaletteSize > kLongestFrame) {
        frame.Close();
        return std::nullopt;
    }
    return size - kPaletteSize;
}

bool ReadPalette(const std::string& name, std::array<std::uint8_t, kPaletteSize>& palette) {
    FileNumber frame(TakeFreeFile(name));
    const std::optional<std::int64_t> length = OpenFrame(frame, name);
    return length && ReadAt(frame.get(), *length, palette);
}

}  // namespace

std::string NumberText(std::int32_t value) {
    return std::to_string(value);
}

ContainerBuilder::ContainerBuilder(std::string name, std::span<const std::uint8_t> palette)
    : name_(std::move(name)), file_(TakeFreeFile(name_)) {
    platform::Check(platform::Open(file_.get(), name_, platform::OpenMode::Output), "create",
                    name_);
    buffer_.reserve(kWriteBatch);
    Put(Bytes(kMagic));
    Put(palette);
}

ContainerBuilder::~ContainerBuilder() {
    // Left without Finish: by a failure, or by a window closed half way. What is half
    // written is dropped either way.
    file_.Discard();
}

void ContainerBuilder::AddFrame(std::span<const std::uint8_t> frame) {
    const std::string field = LengthField(std::int64_t(frame.size()));
    Put(Bytes(field));
    Put(frame);
    Put(Bytes(field));
    ++frames_;
}

void ContainerBuilder::Finish() {
    Put(Bytes(kEndMarker));
    Put(Bytes(ZeroPadded(frames_, int(kCountSize))));
    Flush();
    platform::Check(file_.Close(), "write", name_);
}

void ContainerBuilder::Put(std::span<const std::uint8_t> bytes) {
    if (buffer_.size() + bytes.size() > kWriteBatch) Flush();
    if (bytes.size() > kWriteBatch) {
        if (const std::error_code error = platform::Put(file_.get(), bytes))
            Abandon("write", name_, error.message());
        return;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void ContainerBuilder::Flush() {
    if (buffer_.empty()) return;
    const std::error_code error = platform::Put(file_.get(), buffer_);
    buffer_.clear();
    if (error) Abandon("write", name_, error.message());
}

void ContainerBuilder::Abandon(std::string_view operation, std::string_view file,
                               std::string_view reason) {
    file_.Discard();
    platform::Fatal(operation, file, reason);
}

void PackFrames(std::string_view base, int digits) {
    digits = std::max(digits, 1);
    std::array<std::uint8_t, kPaletteSize> palette{};
    if (!ReadPalette(FrameName(base, 1, digits), palette)) return;

    ContainerBuilder container(std::string(base) + ".ZAT", palette);
    std::vector<std::uint8_t> bytes;
    for (std::int32_t n = 1;; ++n) {
        const std::string name = FrameName(base, n, digits);
        FileNumber frame(TakeFreeFile(name));
        const std::optional<std::int64_t> length = OpenFrame(frame, name);
        if (!length) break;
        bytes.resize(std::size_t(*length));
        if (platform::Get(frame.get(), bytes) != bytes.size())
            container.Abandon("read", name, "the file became shorter while it was packed");
        container.AddFrame(bytes);
    }
    container.Finish();
}

}  // namespace zat2
