// Tile cutting: every frame of the full animation is shown once, its 12 tile rectangles are
// saved as numbered PCX files, and each tile's files are packed into its own container and
// deleted again. A progress line under the picture tells how far the work has got.
#include "ZATPUZZL/puzzle/tiles.h"

#include <string>
#include <system_error>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/palette/palette.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "graphics/graphics.h"
#include "platform/fatal.h"
#include "platform/files.h"

namespace zatpuzzl {

namespace {

// Frame numbers of the tile frame files; five digits hold every frame a slot can count,
// and the one after the last that the packer also tries.
constexpr int kFrameDigits = 5;

// Where the progress texts go: under the 320 x 200 picture of the 640 x 480 mode.
constexpr int kTextLeft = 8;
constexpr int kFirstLineTop = 208;
constexpr int kProgressTop = 228;
// The counts continue the progress line right after its label, on the 8-pixel text pitch.
constexpr int kFrameCountLeft = 136;
constexpr int kDeletionCountLeft = 200;

std::string Padded(int value, int width) {
    std::string text = std::to_string(value);
    if (int(text.size()) < width) text.insert(0, std::size_t(width - int(text.size())), '0');
    return text;
}

// A count as the progress line shows it: one blank before a number that is not negative.
std::string Spaced(long long value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

std::string TileBase(const std::string& directory, int cell) {
    return directory + "\\t" + Padded(cell, 2);
}

std::string TileFrameFile(const std::string& directory, int cell, int frame) {
    return TileBase(directory, cell) + Padded(frame, kFrameDigits) + ".pcx";
}

// A tile frame that cannot be saved would leave a gap at which its tile container ends,
// and the short tile would pass for a whole one ever after; so, like a failed write, a
// failed create ends the program.
void SaveTiles(const std::string& directory, int frame) {
    for (int col = 0; col < kColumns; ++col)
        for (int row = 0; row < kRows; ++row) {
            const std::string name = TileFrameFile(directory, CellNumber(col, row), frame);
            std::error_code error;
            if (graphics::SavePcx(TileX(col), TileY(row), TileX(col) + kTileWidth - 1,
                                  TileY(row) + kTileHeight - 1, name, error) == 0)
                platform::Fatal("create", name, error.message());
        }
}

// A file that is already gone (its save failed, say on a full disk) has nothing left to
// delete; any other failure to delete is one nothing here can mend.
void DeleteTileFrame(const std::string& name) {
    const std::error_code error = platform::DeleteFile(name);
    if (error == std::errc::no_such_file_or_directory) return;
    platform::Check(error, "delete", name);
}

}  // namespace

void CutTiles(const std::string& directory, const std::string& fileName) {
    zat2::PlayerOpen(0, 0, 0, directory + "\\" + fileName);

    // The animation's own palette is loaded now; its whitest entry reads on colour 0. The
    // first line keeps its wording ("process..") on purpose: players know the screen so.
    const int ink = NearestColour(63, 63, 63);
    graphics::DrawText(graphics::kDrawSet, ink, 0, "Please wait while frames are process..",
                       kTextLeft, kFirstLineTop);
    graphics::DrawText(graphics::kDrawSet, ink, 0, "Processing frame", kTextLeft, kProgressTop);

    const int count = zat2::PlayerFrameCount(0);
    int frames = 0;
    for (int f = 1; f <= count; ++f) {
        SaveTiles(directory, f);
        frames = f;
        graphics::DrawText(graphics::kDrawSet, ink, 0, Spaced(f) + " of" + Spaced(count),
                           kFrameCountLeft, kProgressTop);
        zat2::PlayerNext(0);
        // Back at frame 1 early: the container holds fewer frames than its count claims, and
        // going on would save the same frames over and over, up to the claimed count.
        if (f < count && zat2::PlayerFrame(0) == 1) break;
    }

    // Counted wider than 16 bits: 12 files per frame pass 32,767 from 2,731 frames on.
    const long long total = static_cast<long long>(kCells) * frames;
    graphics::DrawText(graphics::kDrawSet, ink, 0, "Deleting temporary frame", kTextLeft,
                       kProgressTop);
    long long deleted = 0;
    for (int col = 0; col < kColumns; ++col)
        for (int row = 0; row < kRows; ++row) {
            const int cell = CellNumber(col, row);
            zat2::PackFrames(TileBase(directory, cell), kFrameDigits);
            for (int f = 1; f <= frames; ++f) {
                ++deleted;
                DeleteTileFrame(TileFrameFile(directory, cell, f));
                graphics::DrawText(graphics::kDrawSet, ink, 0,
                                   Spaced(deleted) + " of" + Spaced(total), kDeletionCountLeft,
                                   kProgressTop);
            }
        }
    zat2::PlayerClose(0);
}

}  // namespace zatpuzzl
