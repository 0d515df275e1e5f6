// Tile cutting: every frame of the full animation is shown once and its 12 tile rectangles
// are encoded as PCX pictures and appended straight to the 12 tile containers, which are put
// in place together at the end. A progress line under the picture tells how far the work
// has got.
#include "ZATPUZZL/puzzle/tiles.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/palette/palette.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "graphics/graphics.h"
#include "platform/fatal.h"
#include "platform/files/files.h"

namespace zatpuzzl {

namespace {

static_assert(kCells == zat2::kTileCount);

// Where the progress texts go: under the 320 x 200 picture of the 640 x 480 mode.
constexpr int kTextLeft = 8;
constexpr int kFirstLineTop = 208;
constexpr int kProgressTop = 228;
// The counts continue the progress line right after its label, on the 8-pixel text pitch.
constexpr int kFrameCountLeft = 136;
constexpr int kDeletionCountLeft = 200;

// A count as the progress line shows it: one blank before a number that is not negative.
std::string Spaced(long long value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

// The 12 tile containers being built, each begun with the first frame of its tile: a tile
// picture ends in the colour table, which is the container's palette.
class TileContainers {
  public:
    explicit TileContainers(const std::string& directory) : directory_(directory) {}

    // Appends the tiles of the frame on the screen, column by column, top to bottom.
    void AddFrame() {
        for (int col = 0; col < kColumns; ++col)
            for (int row = 0; row < kRows; ++row) {
                const int cell = CellNumber(col, row);
                picture_.clear();
                // A screen without the tile's rectangle (no graphics mode) has no tiles to give.
                if (graphics::EncodePcx(TileX(col), TileY(row), TileX(col) + kTileWidth - 1,
                                        TileY(row) + kTileHeight - 1, picture_) != 1)
                    continue;
                const std::span<const std::uint8_t> bytes(picture_);
                const std::size_t frameSize = bytes.size() - std::size_t(zat2::kPaletteSize);
                auto& tile = tiles_[std::size_t(cell)];
                if (!tile)
                    tile = std::make_unique<zat2::ContainerBuilder>(
                        zat2::TileBase(directory_, cell) + ".ZAT", bytes.subspan(frameSize));
                tile->AddFrame(bytes.first(frameSize));
            }
    }

    // Removes the tile containers of an earlier cut. They were not all sound, or there would
    // be no cut; gone, they cannot be taken for a whole set beside the new ones until every
    // new one is in place, so a cut that stops half way is made again at the next choice.
    void RemoveEarlierTiles() const {
        for (int cell = 0; cell < kCells; ++cell) {
            const std::string name = zat2::TileBase(directory_, cell) + ".ZAT";
            if (!platform::FileExists(name)) continue;
            platform::Check(platform::DeleteFile(name), "delete", name);
        }
    }

    // Puts the container of a cell in place; false when it was never begun.
    bool Finish(int cell) {
        auto& tile = tiles_[std::size_t(cell)];
        if (!tile) return false;
        tile->Finish();
        tile.reset();
        return true;
    }

  private:
    std::string directory_;
    std::array<std::unique_ptr<zat2::ContainerBuilder>, kCells> tiles_;
    std::vector<std::uint8_t> picture_;
};

}  // namespace

void CutTiles(const std::string& directory, const std::string& fileName) {
    zat2::PlayerOpen(0, 0, 0, directory + "\\" + fileName);

    // The animation's own palette is loaded now; its whitest entry reads on colour 0.
    const int ink = NearestColour(63, 63, 63);
    graphics::DrawText(graphics::kDrawSet, ink, 0, "Please wait while frames are process..",
                       kTextLeft, kFirstLineTop);
    graphics::DrawText(graphics::kDrawSet, ink, 0, "Processing frame", kTextLeft, kProgressTop);

    TileContainers tiles(directory);
    const int count = zat2::PlayerFrameCount(0);
    int frames = 0;
    for (int f = 1; f <= count; ++f) {
        tiles.AddFrame();
        frames = f;
        graphics::DrawText(graphics::kDrawSet, ink, 0, Spaced(f) + " of" + Spaced(count),
                           kFrameCountLeft, kProgressTop);
        zat2::PlayerNext(0);
        // Back at frame 1 early: the container holds fewer frames than its count claims, and
        // going on would cut the same frames over and over, up to the claimed count.
        if (f < count && zat2::PlayerFrame(0) == 1) break;
    }

    // The second line counts the tile frames as they are put in place, a container at a
    // time. Counted wider than 16 bits: 12 per frame pass 32,767 from 2,731 frames on.
    const long long total = static_cast<long long>(kCells) * frames;
    graphics::DrawText(graphics::kDrawSet, ink, 0, "Deleting temporary frame", kTextLeft,
                       kProgressTop);
    if (frames > 0) tiles.RemoveEarlierTiles();
    long long done = 0;
    for (int col = 0; col < kColumns; ++col)
        for (int row = 0; row < kRows; ++row) {
            if (!tiles.Finish(CellNumber(col, row))) continue;
            done += frames;
            graphics::DrawText(graphics::kDrawSet, ink, 0, Spaced(done) + " of" + Spaced(total),
                               kDeletionCountLeft, kProgressTop);
        }
    zat2::PlayerClose(0);
}

}  // namespace zatpuzzl
