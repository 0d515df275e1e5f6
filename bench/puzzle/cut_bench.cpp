// Tile cutting of a 300-frame 320 x 200 animation, beside two yardsticks measured in the
// same run: the time ffmpeg takes only to crop the same 300 frames into the same 12 tile
// series of PCX files (it neither packs nor deletes), and the file-system floor: creating,
// writing, reading back and deleting 3,600 files of the tiles' size with plain calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/tiles.h"
#include "ZATPUZZL/shared.h"
#include "graphics/graphics.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/headless_backend.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 300;

struct Ground {
    platform::HeadlessBackend backend;
    fs::path dir;
    fs::path frames;  // the 300 frame files, kept for the ffmpeg run
    std::size_t tileFileSize = 0;

    Ground() {
        dir = fs::temp_directory_path() / ("zat-cut-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "frames");
        frames = dir / "frames";
        platform::SetWorkingDirectory(frames);
        graphics::DetectAdapter();
        graphics::SetMode320x200();
        for (int f = 1; f <= kFrames; ++f) {
            DrawFrame(f);
            char name[32];
            std::snprintf(name, sizeof name, "ANIM%05d.PCX", f);
            graphics::SavePcx(0, 0, 319, 199, name);
        }
        zat2::PackFrames("ANIM", 5);
        graphics::SavePcx(1, 1, 78, 65, "tile.pcx");
        tileFileSize = fs::file_size(frames / "tile.pcx");
    }
    ~Ground() { fs::remove_all(dir); }

    // A picture with smooth areas and detail, as real animations have.
    static void DrawFrame(int f) {
        auto pixels = platform::Pixels();
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const double d = std::hypot(x - 160 - 60 * std::cos(f * 0.05), y - 100);
                pixels[size_t(y * 320 + x)] = std::uint8_t(int(d / 6 + f) % 64 + (x / 80) * 64);
            }
    }
};

Ground& G() {
    static Ground ground;
    return ground;
}

void BM_CutTiles300Frames(benchmark::State& state) {
    Ground& g = G();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path work = g.dir / "work";
        fs::remove_all(work);
        fs::create_directories(work / "ANIM");
        fs::copy_file(g.frames / "ANIM.ZAT", work / "ANIM" / "ANIM.ZAT");
        platform::SetWorkingDirectory(work);
        graphics::SetMode640x480();
        state.ResumeTiming();
        zatpuzzl::CutTiles("ANIM", "ANIM.ZAT");
    }
    state.counters["frames"] = kFrames;
}
BENCHMARK(BM_CutTiles300Frames)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegCrop300Frames(benchmark::State& state) {
    Ground& g = G();
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg is not installed (scripts/setup.sh bench installs it)");
        return;
    }
    std::string graph = "[0:v]split=12";
    for (int k = 0; k < 12; ++k) graph += "[s" + std::to_string(k) + "]";
    std::string maps;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 3; ++row) {
            const int k = row * 4 + col;
            char crop[96];
            std::snprintf(crop, sizeof crop, ";[s%d]crop=78:65:%d:%d[o%d]", k, col * 79 + 1,
                          row * 66 + 1, k);
            graph += crop;
            char map[96];
            std::snprintf(map, sizeof map, " -map '[o%d]' -c:v pcx out/t%02d%%05d.pcx", k, k);
            maps += map;
        }
    const std::string command = "cd '" + g.frames.string() +
                                "' && ffmpeg -loglevel error -y -start_number 1 -i ANIM%05d.PCX "
                                "-filter_complex '" +
                                graph + "'" + maps;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(g.frames / "out");
        fs::create_directories(g.frames / "out");
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    // (After the loop nothing is timed.)
    std::size_t made = 0;
    for (const auto& e : fs::directory_iterator(g.frames / "out")) made += e.is_regular_file();
    fs::remove_all(g.frames / "out");
    state.counters["files"] = double(made);
}
BENCHMARK(BM_FfmpegCrop300Frames)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileSystemFloor3600Files(benchmark::State& state) {
    Ground& g = G();
    const fs::path dir = g.dir / "floor";
    std::vector<char> bytes(g.tileFileSize, 'x');
    std::vector<char> back(g.tileFileSize);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir);
        state.ResumeTiming();
        char name[64];
        for (int i = 0; i < 3600; ++i) {
            std::snprintf(name, sizeof name, "%s/t%02d%05d.pcx", dir.c_str(), i % 12, i / 12 + 1);
            const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (::write(fd, bytes.data(), bytes.size()) < 0) std::abort();
            ::close(fd);
        }
        for (int i = 0; i < 3600; ++i) {
            std::snprintf(name, sizeof name, "%s/t%02d%05d.pcx", dir.c_str(), i % 12, i / 12 + 1);
            const int fd = ::open(name, O_RDONLY);
            if (::read(fd, back.data(), back.size()) < 0) std::abort();
            ::close(fd);
        }
        for (int i = 0; i < 3600; ++i) {
            std::snprintf(name, sizeof name, "%s/t%02d%05d.pcx", dir.c_str(), i % 12, i / 12 + 1);
            ::unlink(name);
        }
    }
    state.counters["file_bytes"] = double(g.tileFileSize);
}
BENCHMARK(BM_FileSystemFloor3600Files)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
