// The packer: a numbered series of PCX frame files gathered into one container.
#include <algorithm>
#include <array>
#include <optional>

#include "ZAT2/ZAT2.h"
#include "platform/fatal.h"
#include "platform/files.h"

namespace zat2 {

namespace {

// Below this size a frame file is a leftover, not a picture; the packer removes it.
constexpr std::int64_t kLeftoverSize = 10;

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string FrameName(std::string_view base, std::int32_t n, int digits) {
    std::string number = NumberText(n);
    if (number.size() < std::size_t(digits))
        number.insert(0, std::size_t(digits) - number.size(), '0');
    return std::string(base) + number + ".PCX";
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

// The container being written. It is built in a file of its own and put in place when it is
// closed, so an older container is never half overwritten: after a failure it stays as it
// was, and no half container appears.
class ContainerWriter {
  public:
    explicit ContainerWriter(std::string name)
        : name_(std::move(name)), file_(TakeFreeFile(name_)) {
        platform::Check(platform::Open(file_.get(), name_, platform::OpenMode::Output), "create",
                        name_);
    }

    void Put(std::span<const std::uint8_t> bytes) {
        if (const std::error_code error = platform::Put(file_.get(), bytes))
            Fail("write", name_, error.message());
    }

    [[noreturn]] void Fail(std::string_view operation, std::string_view file,
                           std::string_view reason) {
        file_.Discard();
        platform::Fatal(operation, file, reason);
    }

    void Finish() { platform::Check(file_.Close(), "write", name_); }

  private:
    std::string name_;
    FileNumber file_;
};

bool ReadPalette(const std::string& name, std::array<std::uint8_t, kPaletteSize>& palette) {
    FileNumber frame(TakeFreeFile(name));
    const std::optional<std::int64_t> length = OpenFrame(frame, name);
    return length && ReadAt(frame.get(), *length, palette);
}

void CopyFrame(ContainerWriter& container, int frame, const std::string& name,
               std::int64_t length) {
    std::array<std::uint8_t, kPiece> buffer{};
    for (std::int64_t left = length; left > 0;) {
        const std::span<std::uint8_t> piece(buffer.data(), std::size_t(std::min(left, kPiece)));
        if (platform::Get(frame, piece) != piece.size())
            container.Fail("read", name, "the file became shorter while it was packed");
        container.Put(piece);
        left -= std::int64_t(piece.size());
    }
}

}  // namespace

std::string NumberText(std::int32_t value) {
    return std::to_string(value);
}

void PackFrames(std::string_view base, int digits) {
    digits = std::max(digits, 1);
    std::array<std::uint8_t, kPaletteSize> palette{};
    if (!ReadPalette(FrameName(base, 1, digits), palette)) return;

    ContainerWriter container(std::string(base) + ".ZAT");
    container.Put(Bytes(kMagic));
    container.Put(palette);
    std::int32_t n = 1;
    for (;; ++n) {
        const std::string name = FrameName(base, n, digits);
        FileNumber frame(TakeFreeFile(name));
        const std::optional<std::int64_t> length = OpenFrame(frame, name);
        if (!length) break;
        const std::string field = LengthField(*length);
        container.Put(Bytes(field));
        CopyFrame(container, frame.get(), name, *length);
        container.Put(Bytes(field));
    }
    container.Put(Bytes(kEndMarker));
    std::string count = NumberText(n - 1);
    if (count.size() < std::size_t(kCountSize))
        count.insert(0, std::size_t(kCountSize) - count.size(), '0');
    container.Put(Bytes(count));
    container.Finish();
}

}  // namespace zat2
