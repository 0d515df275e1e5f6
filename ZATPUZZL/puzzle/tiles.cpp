// Tile cutting: every frame of the full animation is shown once and its 12 tile rectangles
// are encoded as PCX pictures (on worker threads, a batch of frames at a time) and appended
// to the 12 tile containers, which are put in place together at the end. A progress line under the picture tells how far the work
// has got.
#include "ZATPUZZL/puzzle/tiles.h"

#include <algorithm>
#include <array>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <thread>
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
//
// The frames are taken from the screen in batches. The tiles of a batch are encoded on
// worker threads (each tile is independent of the others) while the next batch is being
// drawn, and appended to the containers on this thread, in order, once the batch is done:
// only this thread touches the screen, the files and the fatal path.
class TileContainers {
  public:
    // Left early (through the fatal path), the workers' futures wait for them as they go.
    explicit TileContainers(const std::string& directory) : directory_(directory) {}

    // Takes the frame on the screen; its tiles are appended once the batch after its own is
    // handed over, or by Flush.
    void AddFrame() {
        auto& batch = batches_[filling_];
        if (batch.used == batch.frames.size()) batch.frames.emplace_back();
        // A screen without the picture's rectangle (no graphics mode) has no tiles to give.
        if (!graphics::CopyScreen(TileX(0), TileY(0), TileX(kColumns - 1) + kTileWidth - 1,
                                  TileY(kRows - 1) + kTileHeight - 1, batch.frames[batch.used]))
            return;
        if (palette_.empty()) TakePalette();
        ++batch.used;
        if (batch.used == kBatchFrames) Hand();
    }

    // Appends every frame taken so far.
    void Flush() {
        Hand();
        Wait();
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
    // Frames a batch holds: enough to keep the workers busy for a while, few enough that
    // the two batches' copies stay small (about 60 KB a frame).
    static constexpr std::size_t kBatchFrames = 16;

    struct Batch {
        std::vector<graphics::ScreenCopy> frames;
        std::size_t used = 0;
        // Per cell, the encoded frames one after another, and where each ends.
        std::array<std::vector<std::uint8_t>, kCells> bytes;
        std::array<std::vector<std::size_t>, kCells> ends;
    };

    // The colour table of the screen as a tile picture carries it, from the first frame.
    void TakePalette() {
        std::vector<std::uint8_t> picture;
        if (graphics::EncodePcx(TileX(0), TileY(0), TileX(0) + kTileWidth - 1,
                                TileY(0) + kTileHeight - 1, picture) != 1)
            return;
        palette_.assign(picture.end() - zat2::kPaletteSize, picture.end());
    }

    // Encodes the cells of one batch, from `first` in steps of `step`.
    static void Encode(Batch& batch, int first, int step) {
        for (int cell = first; cell < kCells; cell += step) {
            const int col = cell % kColumns, row = cell / kColumns;
            auto& bytes = batch.bytes[std::size_t(cell)];
            auto& ends = batch.ends[std::size_t(cell)];
            bytes.clear();
            ends.clear();
            for (std::size_t f = 0; f < batch.used; ++f) {
                graphics::EncodePcxFrame(batch.frames[f], TileX(col), TileY(row),
                                         TileX(col) + kTileWidth - 1,
                                         TileY(row) + kTileHeight - 1, bytes);
                ends.push_back(bytes.size());
            }
        }
    }

    // Starts encoding the batch being filled and switches to the other one, whose tiles are
    // appended first.
    void Hand() {
        auto& batch = batches_[filling_];
        Wait();
        if (batch.used == 0) return;
        const int workers = Workers();
        if (workers <= 1) {
            Encode(batch, 0, 1);
            Append(batch);
        } else {
            for (int w = 0; w < workers; ++w)
                running_.push_back(std::async(std::launch::async, Encode, std::ref(batch), w, workers));
            encoding_ = filling_;
            filling_ = 1 - filling_;
        }
    }

    // Waits for the batch being encoded and appends its tiles.
    void Wait() {
        if (running_.empty()) return;
        for (auto& worker : running_) worker.wait();
        auto workers = std::move(running_);
        running_.clear();
        for (auto& worker : workers) worker.get();  // passes on what a worker threw
        Append(batches_[encoding_]);
    }

    // Appends the batch's tiles, column by column, top to bottom, frame after frame.
    void Append(Batch& batch) {
        for (int col = 0; col < kColumns; ++col)
            for (int row = 0; row < kRows; ++row) {
                const int cell = CellNumber(col, row);
                const auto& bytes = batch.bytes[std::size_t(cell)];
                auto& tile = tiles_[std::size_t(cell)];
                if (!tile)
                    tile = std::make_unique<zat2::ContainerBuilder>(
                        zat2::TileBase(directory_, cell) + ".ZAT", palette_);
                std::size_t from = 0;
                for (const std::size_t end : batch.ends[std::size_t(cell)]) {
                    tile->AddFrame(std::span<const std::uint8_t>(bytes).subspan(from, end - from));
                    from = end;
                }
            }
        batch.used = 0;
    }

    // How many threads encode: none besides this one where there are no threads.
    static int Workers() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        return 1;
#else
        const unsigned cores = std::thread::hardware_concurrency();
        return int(std::clamp(cores, 1u, 4u));
#endif
    }

    std::string directory_;
    std::array<std::unique_ptr<zat2::ContainerBuilder>, kCells> tiles_;
    std::vector<std::uint8_t> palette_;
    std::array<Batch, 2> batches_;
    int filling_ = 0, encoding_ = 0;
    std::vector<std::future<void>> running_;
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
    tiles.Flush();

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
