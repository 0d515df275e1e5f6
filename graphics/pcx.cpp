// PCX pictures: screen rectangles saved as files, files drawn onto the screen, and the
// size and palette of a file looked up. Pictures pass one row at a time through the fixed
// buffers below; nothing is sized by what a file's header claims.
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "graphics/graphics.h"
#include "graphics/pcx_codec.h"
#include "graphics/raster.h"
#include "graphics/screen.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "platform/files/number.h"

namespace graphics {

namespace {

// Host reads are taken in pieces of this size.
constexpr std::size_t kReadPiece = 4096;
// The encoder hands its output to the file whenever this much has gathered.
constexpr std::size_t kWritePiece = 4096;
// The widest row a header can describe (bytes per row is a 16-bit word).
constexpr std::size_t kWidestRow = 65535;
// The widest row SavePcx takes from a screen: 640 pixels, even already.
constexpr std::size_t kWidestSavedRow = 640;

std::array<std::uint8_t, kReadPiece> readBuffer;
std::array<std::uint8_t, kWidestRow> decodedRow;
std::array<std::uint8_t, kWidestSavedRow> savedRow;
// Room for a full piece plus one encoded row, so that a row never has to be split.
std::array<std::uint8_t, kWritePiece + pcx::MaxEncodedSize(kWidestSavedRow)> writeBuffer;

// A free file number opened on a file, or why it could not be.
class OpenFile {
  public:
    OpenFile(std::string_view name, platform::OpenMode mode) : file_(platform::FreeFile()) {
        if (file_.get() == 0) {
            error_ = std::make_error_code(std::errc::too_many_files_open);
            return;
        }
        error_ = platform::Open(file_.get(), name, mode);
        // A number that did not open is not ours to close.
        if (error_) file_.Discard();
    }

    bool IsOpen() const { return file_.get() != 0; }
    std::error_code error() const { return error_; }
    int number() const { return file_.get(); }
    std::error_code Close() { return file_.Close(); }
    void Discard() { file_.Discard(); }

  private:
    platform::FileNumber file_;
    std::error_code error_;
};

// A picture's bytes, a piece at a time, from a file or from memory; bytes not yet used stay
// at the front of the buffer when the next piece is read behind them.
class PieceReader {
  public:
    explicit PieceReader(int number) : number_(number) {}
    explicit PieceReader(const PcxBytes& picture) : picture_(picture) {}

    std::span<const std::uint8_t> Unread() const {
        return std::span<const std::uint8_t>(readBuffer.data() + pos_, end_ - pos_);
    }
    void Consume(std::size_t n) { pos_ += n; }

    // Reads more behind what is unread; false when the picture had nothing more.
    bool Refill() {
        std::copy(readBuffer.begin() + long(pos_), readBuffer.begin() + long(end_),
                  readBuffer.begin());
        end_ -= pos_;
        pos_ = 0;
        const std::span<std::uint8_t> room(readBuffer.data() + end_, kReadPiece - end_);
        const std::size_t got = number_ != 0 ? platform::Get(number_, room) : Take(room);
        end_ += got;
        return got > 0;
    }

  private:
    // The next bytes of the picture in memory, body first, then tail.
    std::size_t Take(std::span<std::uint8_t> room) {
        std::size_t got = 0;
        for (std::span<const std::uint8_t>* part : {&picture_.body, &picture_.tail}) {
            const std::size_t n = std::min(part->size(), room.size() - got);
            std::copy_n(part->begin(), n, room.begin() + long(got));
            *part = part->subspan(n);
            got += n;
        }
        return got;
    }

    int number_ = 0;
    PcxBytes picture_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

// Reads the header and checks it: 1, or -1 (also for a file shorter than a header), -2.
int ReadHeader(PieceReader& reader, pcx::Header& header) {
    while (reader.Unread().size() < pcx::kHeaderSize)
        if (!reader.Refill()) return -1;
    std::copy_n(reader.Unread().begin(), pcx::kHeaderSize, header.begin());
    reader.Consume(pcx::kHeaderSize);
    return pcx::CheckHeader(header);
}

// Decodes the next row into decodedRow; returns how many of its bytes the file held
// (fewer than bytesPerRow when the file ends inside the row).
std::size_t DecodeNextRow(PieceReader& reader, std::size_t bytesPerRow) {
    const std::span<std::uint8_t> row(decodedRow.data(), bytesPerRow);
    std::size_t filled = 0;
    for (;;) {
        const pcx::DecodeStep step = pcx::DecodeRow(reader.Unread(), row, filled);
        reader.Consume(step.consumed);
        filled = step.filled;
        if (filled == bytesPerRow || !reader.Refill()) return filled;
    }
}

// Gathers encoded output and hands it to the file in pieces. A write that fails ends the
// program, as any unhandled file failure does; the half-written file is removed first.
class PieceWriter {
  public:
    PieceWriter(OpenFile& file, std::string_view name) : file_(file), name_(name) {}

    std::span<std::uint8_t> Room() {
        return std::span<std::uint8_t>(writeBuffer.data() + used_, writeBuffer.size() - used_);
    }
    void Added(std::size_t n) {
        used_ += n;
        if (used_ >= kWritePiece) Flush();
    }
    void Append(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const std::size_t n =
                std::min(bytes.size(), kWritePiece - std::min(used_, kWritePiece));
            std::copy_n(bytes.begin(), n, Room().begin());
            Added(n);
            bytes = bytes.subspan(n);
        }
    }
    void Flush() {
        if (used_ == 0) return;
        const std::error_code error =
            platform::Put(file_.number(), std::span<const std::uint8_t>(writeBuffer.data(), used_));
        used_ = 0;
        if (error) Fail(error.message());
    }
    // Closes the file; it is in place only when everything reached the disk.
    void Finish() {
        Flush();
        if (const std::error_code error = file_.Close()) Fail(error.message());
    }

  private:
    // The half-written file is dropped; a file that had the name keeps what it held.
    [[noreturn]] void Fail(const std::string& reason) {
        file_.Discard();
        platform::Fatal("write", name_, reason);
    }

    OpenFile& file_;
    std::string name_;
    std::size_t used_ = 0;
};

// The rectangle a save takes, or nothing when it is refused.
struct SavedRect {
    int x1 = 0, y1 = 0, width = 0, height = 0;
};
std::optional<SavedRect> CheckSaved(const Canvas& canvas, int x1, int y1, int x2, int y2) {
    if (canvas.Empty() || x1 < canvas.left || x1 >= x2 || x2 > canvas.right || y1 < canvas.top ||
        y1 >= y2 || y2 > canvas.bottom)
        return std::nullopt;
    const SavedRect rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
    if (std::size_t(pcx::BytesPerRowFor(rect.width)) > savedRow.size()) return std::nullopt;
    return rect;
}

// The bytes of a saved picture, handed to `append` in order: the header, every row
// encoded, the marker and the colour table widened to 8 bits.
template <typename Append>
void EncodeSaved(const Canvas& canvas, const SavedRect& rect, Append&& append) {
    const ScreenState& screen = Screen();
    append(pcx::MakeHeader(rect.width, rect.height, screen.width, screen.height));

    const auto bytesPerRow = std::size_t(pcx::BytesPerRowFor(rect.width));
    // The pad byte of an odd-width row; it is never drawn.
    savedRow[bytesPerRow - 1] = 0;
    const std::span<const std::uint8_t> row(savedRow.data(), bytesPerRow);
    std::array<std::uint8_t, pcx::MaxEncodedSize(kWidestSavedRow)> encoded;
    for (int y = rect.y1; y < rect.y1 + rect.height; ++y) {
        const std::uint8_t* src =
            canvas.pixels.data() + std::size_t(y) * std::size_t(canvas.bytesPerRow) + rect.x1;
        std::copy_n(src, rect.width, savedRow.begin());
        append(std::span<const std::uint8_t>(encoded.data(), pcx::EncodeRow(row, encoded)));
    }

    Palette768 table{};
    GetPalette(table, 0, 255);
    for (std::uint8_t& component : table) component = std::uint8_t((component & 0x3F) << 2);
    const std::array<std::uint8_t, 1> marker{pcx::kPaletteMarker};
    append(marker);
    append(table);
}

// Draws the picture the reader holds; the result of ShowPcx.
int ShowPicture(DrawMode mode, int x, int y, PieceReader& reader) {
    pcx::Header header;
    if (const int code = ReadHeader(reader, header); code != 1) return code;
    const pcx::HeaderInfo info = pcx::ReadHeader(header);

    const Canvas canvas = CurrentCanvas();
    if (mode == kDrawNothing || canvas.Empty() || info.width <= 0 || info.height <= 0 ||
        info.bytesPerRow <= 0)
        return 1;
    // A row holds bytesPerRow bytes; a header that claims a wider picture than its rows
    // hold gets only what the rows hold.
    const int drawWidth = std::min(info.width, info.bytesPerRow);
    const long long left = x, right = (long long)x + drawWidth - 1;
    if (right < canvas.left || left > canvas.right) return 1;
    // Rows below the window are never seen, so they are not decoded either.
    const long long lastRow = std::min<long long>(info.height - 1, (long long)canvas.bottom - y);

    const auto bytesPerRow = std::size_t(info.bytesPerRow);
    for (long long r = 0; r <= lastRow; ++r) {
        const std::size_t filled = DecodeNextRow(reader, bytesPerRow);
        const long long screenY = y + r;
        if (screenY >= canvas.top) {
            const std::size_t shown = std::min(filled, std::size_t(drawWidth));
            DrawRow(canvas, mode, x, int(screenY),
                    std::span<const std::uint8_t>(decodedRow.data(), shown));
        }
        if (filled < bytesPerRow) break;  // the picture ends inside this row
    }
    return 1;
}

// The marker and palette are the last 769 bytes, and they follow the header.
constexpr auto kTrailer = std::int64_t(1 + pcx::kPaletteSize);
using Trailer = std::array<std::uint8_t, 1 + pcx::kPaletteSize>;

// ReadPcxInfo once the header is read: `readTrailer` fetches the last bytes of a picture
// `length` bytes long.
template <typename ReadTrailer>
int TakeInfo(PieceReader& reader, std::int64_t length, ReadTrailer&& readTrailer, int& width,
             int& height, int& colours, Palette768& palette) {
    pcx::Header header;
    if (const int code = ReadHeader(reader, header); code != 1) return code;
    const pcx::HeaderInfo info = pcx::ReadHeader(header);
    width = info.width;
    height = info.height;
    colours = pcx::ColourCount(info.bitsPerPixel);
    if (length < std::int64_t(pcx::kHeaderSize) + kTrailer) return -3;
    Trailer trailer;
    if (!readTrailer(trailer) || trailer[0] != pcx::kPaletteMarker) return -3;
    std::copy(trailer.begin() + 1, trailer.end(), palette.begin());
    return 1;
}

}  // namespace

int SavePcx(int x1, int y1, int x2, int y2, std::string_view fileName) {
    std::error_code error;
    return SavePcx(x1, y1, x2, y2, fileName, error);
}

int SavePcx(int x1, int y1, int x2, int y2, std::string_view fileName, std::error_code& error) {
    error.clear();
    const Canvas canvas = CurrentCanvas();
    const std::optional<SavedRect> rect = CheckSaved(canvas, x1, y1, x2, y2);
    if (!rect) return -1;

    OpenFile file(fileName, platform::OpenMode::Output);
    if (!file.IsOpen()) {
        error = file.error();
        return 0;
    }
    PieceWriter out(file, fileName);
    EncodeSaved(canvas, *rect, [&](std::span<const std::uint8_t> bytes) { out.Append(bytes); });
    out.Finish();
    return 1;
}

int EncodePcx(int x1, int y1, int x2, int y2, std::vector<std::uint8_t>& out) {
    const Canvas canvas = CurrentCanvas();
    const std::optional<SavedRect> rect = CheckSaved(canvas, x1, y1, x2, y2);
    if (!rect) return -1;
    EncodeSaved(canvas, *rect, [&](std::span<const std::uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
    });
    return 1;
}

bool CopyScreen(int x1, int y1, int x2, int y2, ScreenCopy& copy) {
    const Canvas canvas = CurrentCanvas();
    const std::optional<SavedRect> rect = CheckSaved(canvas, x1, y1, x2, y2);
    copy.pixels.clear();
    copy.width = copy.height = 0;
    if (!rect) return false;
    const ScreenState& screen = Screen();
    copy.left = rect->x1;
    copy.top = rect->y1;
    copy.width = rect->width;
    copy.height = rect->height;
    copy.screenWidth = screen.width;
    copy.screenHeight = screen.height;
    copy.pixels.resize(std::size_t(rect->width) * std::size_t(rect->height));
    for (int y = 0; y < rect->height; ++y)
        std::copy_n(canvas.pixels.data() +
                        std::size_t(rect->y1 + y) * std::size_t(canvas.bytesPerRow) + rect->x1,
                    rect->width, copy.pixels.data() + std::size_t(y) * std::size_t(rect->width));
    return true;
}

int EncodePcxFrame(const ScreenCopy& copy, int x1, int y1, int x2, int y2,
                   std::vector<std::uint8_t>& out) {
    if (x1 < copy.left || x1 >= x2 || x2 >= copy.left + copy.width || y1 < copy.top ||
        y1 >= y2 || y2 >= copy.top + copy.height)
        return -1;
    const int width = x2 - x1 + 1, height = y2 - y1 + 1;
    if (std::size_t(pcx::BytesPerRowFor(width)) > kWidestSavedRow) return -1;
    const pcx::Header header = pcx::MakeHeader(width, height, copy.screenWidth, copy.screenHeight);
    out.insert(out.end(), header.begin(), header.end());

    // The row with its pad byte, as EncodeSaved makes it.
    const auto bytesPerRow = std::size_t(pcx::BytesPerRowFor(width));
    std::array<std::uint8_t, kWidestSavedRow> row{};
    std::array<std::uint8_t, pcx::MaxEncodedSize(kWidestSavedRow)> encoded;
    for (int y = y1; y <= y2; ++y) {
        const std::uint8_t* source =
            copy.pixels.data() + std::size_t(y - copy.top) * std::size_t(copy.width) + (x1 - copy.left);
        // An even width needs no pad byte: the copy's row is encoded where it lies.
        if (width & 1) std::copy_n(source, width, row.begin());
        const std::size_t n = pcx::EncodeRow(
            std::span<const std::uint8_t>((width & 1) ? row.data() : source, bytesPerRow), encoded);
        out.insert(out.end(), encoded.begin(), encoded.begin() + std::ptrdiff_t(n));
    }
    out.push_back(pcx::kPaletteMarker);
    return 1;
}

int ShowPcx(DrawMode mode, int x, int y, std::string_view fileName) {
    OpenFile file(fileName, platform::OpenMode::BinaryRead);
    if (!file.IsOpen()) return 0;
    PieceReader reader(file.number());
    return ShowPicture(mode, x, y, reader);
}

int ShowPcx(DrawMode mode, int x, int y, const PcxBytes& picture) {
    PieceReader reader(picture);
    return ShowPicture(mode, x, y, reader);
}

int ReadPcxInfo(std::string_view fileName, int& width, int& height, int& colours,
                Palette768& palette) {
    OpenFile file(fileName, platform::OpenMode::BinaryRead);
    if (!file.IsOpen()) return 0;
    PieceReader reader(file.number());
    const int number = file.number();
    const std::int64_t length = platform::Lof(number);
    return TakeInfo(
        reader, length,
        [&](Trailer& trailer) {
            platform::Seek(number, length - kTrailer + 1);
            return platform::Get(number, trailer) == trailer.size();
        },
        width, height, colours, palette);
}

int ReadPcxInfo(const PcxBytes& picture, int& width, int& height, int& colours,
                Palette768& palette) {
    PieceReader reader(picture);
    const std::int64_t length = std::int64_t(picture.body.size() + picture.tail.size());
    return TakeInfo(
        reader, length,
        [&](Trailer& trailer) {
            // The trailer's bytes from the end of the body, then the tail.
            const std::size_t fromTail = std::min(picture.tail.size(), trailer.size());
            const std::size_t fromBody = trailer.size() - fromTail;
            std::copy(picture.body.end() - long(fromBody), picture.body.end(), trailer.begin());
            std::copy(picture.tail.end() - long(fromTail), picture.tail.end(),
                      trailer.begin() + long(fromBody));
            return true;
        },
        width, height, colours, palette);
}

}  // namespace graphics
