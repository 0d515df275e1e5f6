// How fast the player slots step: PlayerNext on the 12 tile slots of one game pass and on
// one 320 x 200 slot, each frame going through the scratch file as the slots do it; and,
// as the limit, the same frames decoded from memory straight onto the screen.
//
// Goal: one 12-tile pass in at most 2 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "bench/support/bench_support.h"
#include "graphics/graphics.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/host/headless_backend.h"

namespace {

constexpr int kFrames = 10;
constexpr int kTiles = 12;

std::string TileName(int k) {
    return std::string("t") + (k < 10 ? "0" : "") + std::to_string(k);
}
int TileX(int k) {
    return 79 * (k % 4) + 1;
}
int TileY(int k) {
    return 66 * (k / 4) + 1;
}

// One frame held in memory as the container stores it.
struct MemoryFrame {
    int x = 0, y = 0;
    std::vector<std::uint8_t> bytes;
};

// The working directory with the 12 tile containers and the full animation, made once.
struct World {
    std::filesystem::path dir;
    std::unique_ptr<platform::HeadlessBackend> backend;
    std::vector<std::vector<MemoryFrame>> tiles;  // [tile][frame]
    std::vector<MemoryFrame> full;

    World() {
        char pattern[] = "/tmp/zat2-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        backend = std::make_unique<platform::HeadlessBackend>();
        platform::SetWorkingDirectory(dir);
        graphics::DetectAdapter();
        graphics::SetMode320x200();
        for (int f = 1; f <= kFrames; ++f) {
            benchsupport::DrawFrame(f);
            const std::string n = std::to_string(100000 + f).substr(1);
            graphics::SavePcx(0, 0, 319, 199, "full" + n + ".pcx");
            for (int k = 0; k < kTiles; ++k)
                graphics::SavePcx(TileX(k), TileY(k), TileX(k) + 77, TileY(k) + 64,
                                  TileName(k) + n + ".pcx");
        }
        zat2::PackFrames("full", 5);
        for (int k = 0; k < kTiles; ++k) zat2::PackFrames(TileName(k), 5);
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".pcx") std::filesystem::remove(e.path());
        full = Load("full.ZAT", 0, 0);
        for (int k = 0; k < kTiles; ++k)
            tiles.push_back(Load(TileName(k) + ".ZAT", TileX(k), TileY(k)));
    }
    ~World() {
        platform::CloseAllFiles();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::vector<MemoryFrame> Load(const std::string& name, int x, int y) const {
        std::ifstream in(dir / name, std::ios::binary);
        const std::vector<std::uint8_t> c(std::istreambuf_iterator<char>(in), {});
        std::vector<MemoryFrame> frames;
        for (std::size_t at = 774; at + 7 <= c.size();) {
            std::size_t length = 0;
            for (std::size_t i = at; i < at + 7 && c[i] >= '0' && c[i] <= '9'; ++i)
                length = length * 10 + std::size_t(c[i] - '0');
            if (length == 0 || at + 14 + length > c.size()) break;
            frames.push_back({x, y,
                              std::vector<std::uint8_t>(c.begin() + long(at) + 7,
                                                        c.begin() + long(at + 7 + length))});
            at += length + 14;
        }
        return frames;
    }
};

World& W() {
    static World world;
    return world;
}

// The limit: a frame's rows decoded from its bytes in memory straight into the screen,
// clipped, with no file in between.
void DecodeFromMemory(const MemoryFrame& f) {
    static std::vector<std::uint8_t> row(65536);
    const std::uint8_t* b = f.bytes.data();
    const std::uint8_t* end = b + f.bytes.size();
    const int width = (b[8] | (b[9] << 8)) - (b[4] | (b[5] << 8)) + 1;
    const int height = (b[10] | (b[11] << 8)) - (b[6] | (b[7] << 8)) + 1;
    const int perRow = b[66] | (b[67] << 8);
    const auto screen = platform::Pixels();
    const int stride = platform::PixelWidth();
    const int rows = platform::PixelHeight();
    const int left = std::max(f.x, 0);
    const int right = std::min(f.x + width, stride);
    const std::uint8_t* at = b + 128;
    for (int r = 0; r < height; ++r) {
        for (int i = 0; i < perRow && at < end;) {
            const std::uint8_t v = *at++;
            if ((v & 0xC0) == 0xC0 && at < end) {
                const int count = std::min(int(v & 0x3F), perRow - i);
                std::memset(row.data() + i, *at++, std::size_t(count));
                i += count;
            } else {
                row[std::size_t(i++)] = v;
            }
        }
        const int y = f.y + r;
        if (y >= 0 && y < rows && right > left)
            std::memcpy(screen.data() + std::size_t(y * stride + left), row.data() + (left - f.x),
                        std::size_t(right - left));
    }
}

void Rate(benchmark::State& state) {
    state.counters["passes/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TilePass(benchmark::State& state) {
    World& w = W();
    for (int k = 0; k < kTiles; ++k) zat2::PlayerOpen(k, TileX(k), TileY(k), TileName(k));
    for (auto _ : state) {
        for (int k = 0; k < kTiles; ++k) zat2::PlayerNext(k);
        benchmark::DoNotOptimize(platform::Pixels().data());
    }
    for (int k = 0; k < kTiles; ++k) zat2::PlayerClose(k);
    Rate(state);
    (void)w;
}
BENCHMARK(BM_TilePass)->Unit(benchmark::kMicrosecond);

void BM_TilePassFromMemory(benchmark::State& state) {
    World& w = W();
    int f = 0;
    for (auto _ : state) {
        for (int k = 0; k < kTiles; ++k) DecodeFromMemory(w.tiles[std::size_t(k)][std::size_t(f)]);
        f = (f + 1) % kFrames;
        benchmark::DoNotOptimize(platform::Pixels().data());
    }
    Rate(state);
}
BENCHMARK(BM_TilePassFromMemory)->Unit(benchmark::kMicrosecond);

void BM_FullScreenSlot(benchmark::State& state) {
    W();
    zat2::PlayerOpen(12, 0, 0, "full");
    for (auto _ : state) {
        zat2::PlayerNext(12);
        benchmark::DoNotOptimize(platform::Pixels().data());
    }
    zat2::PlayerClose(12);
    Rate(state);
}
BENCHMARK(BM_FullScreenSlot)->Unit(benchmark::kMicrosecond);

void BM_FullScreenFromMemory(benchmark::State& state) {
    World& w = W();
    int f = 0;
    for (auto _ : state) {
        DecodeFromMemory(w.full[std::size_t(f)]);
        f = (f + 1) % kFrames;
        benchmark::DoNotOptimize(platform::Pixels().data());
    }
    Rate(state);
}
BENCHMARK(BM_FullScreenFromMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
