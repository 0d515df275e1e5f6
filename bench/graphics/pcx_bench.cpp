// PCX speed. Decode: ShowPcx from the file onto the framebuffer, SDL_image's IMG_Load of the
// same file, and the floor: the file read whole and run-length decoded into memory by the
// plainest loop. Encode: SavePcx of the same pixels, in frames per second. Run on the
// headless backend, so that only the picture work is measured; the ratios are printed at
// the end of the run.
//
// Goals: ShowPcx at least 4 times as fast as IMG_Load, and within 1.5 times the floor.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/host/headless_backend.h"

namespace {

struct Picture {
    const char* name;  // also the file name
    int width, height;
};
const Picture kPictures[] = {{"full.pcx", 320, 200}, {"tile.pcx", 78, 65}};

std::filesystem::path& Folder() {
    static std::filesystem::path folder;
    return folder;
}

// An animation-like frame: smooth shaded areas (runs of a few pixels) with fine detail
// (single pixels, many of them C0h or above) scattered over them.
void PaintFrame(int frame) {
    auto pixels = platform::Pixels();
    unsigned noise = 12345u + unsigned(frame);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            noise = noise * 1103515245u + 12345u;
            const double shade = 96 + 40 * std::sin((x + frame) / 23.0) + 30 * std::cos(y / 17.0) +
                                 20 * std::sin((x + y) / 41.0);
            std::uint8_t v = std::uint8_t(int(shade) / 6 * 6);
            if ((noise >> 16) % 5 == 0) v = std::uint8_t(noise >> 24);
            pixels[size_t(y * 320 + x)] = v;
        }
}

// Sets up the backend, the screen and the two files once for the whole run.
void Prepare() {
    static std::unique_ptr<platform::HeadlessBackend> backend;
    if (backend) return;
    backend = std::make_unique<platform::HeadlessBackend>();
    Folder() =
        std::filesystem::temp_directory_path() / ("zat-pcx-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder());
    platform::SetWorkingDirectory(Folder());
    graphics::DetectAdapter();
    graphics::SetMode320x200();
    PaintFrame(0);
    for (const Picture& p : kPictures) graphics::SavePcx(0, 0, p.width - 1, p.height - 1, p.name);
}

std::vector<std::uint8_t> ReadWhole(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    return bytes;
}

void BM_ShowPcx(benchmark::State& state) {
    Prepare();
    const Picture& p = kPictures[state.range(0)];
    for (auto _ : state) {
        graphics::ShowPcx(graphics::kDrawSet, 0, 0, p.name);
        benchmark::ClobberMemory();
    }
    state.SetLabel(p.name);
}

void BM_ImgLoad(benchmark::State& state) {
    Prepare();
    const Picture& p = kPictures[state.range(0)];
    const std::string path = (Folder() / p.name).string();
    for (auto _ : state) {
        SDL_Surface* surface = IMG_Load(path.c_str());
        if (!surface) {
            state.SkipWithError(IMG_GetError());
            return;
        }
        benchmark::DoNotOptimize(surface->pixels);
        SDL_FreeSurface(surface);
    }
    state.SetLabel(p.name);
}

void BM_Floor(benchmark::State& state) {
    Prepare();
    const Picture& p = kPictures[state.range(0)];
    const std::string path = (Folder() / p.name).string();
    const int bytesPerRow = p.width + (p.width & 1);
    std::vector<std::uint8_t> out(size_t(bytesPerRow * p.height));
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = ReadWhole(path);
        const size_t end = file.size() - 769;
        size_t i = 128, o = 0;
        while (i < end && o < out.size()) {
            const std::uint8_t b = file[i++];
            if ((b & 0xC0) == 0xC0) {
                const std::uint8_t v = file[i++];
                for (int n = b & 0x3F; n > 0 && o < out.size(); --n) out[o++] = v;
            } else {
                out[o++] = b;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(p.name);
}

void BM_SavePcx(benchmark::State& state) {
    Prepare();
    const Picture& p = kPictures[state.range(0)];
    for (auto _ : state) graphics::SavePcx(0, 0, p.width - 1, p.height - 1, "save.pcx");
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(p.name);
}

BENCHMARK(BM_ShowPcx)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImgLoad)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SavePcx)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// Keeps every run's time per iteration, by name, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second;
    }

  private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int i = 0; i < 2; ++i) {
        const Picture& p = kPictures[i];
        auto time = [&reporter, i](const char* benchmark) {
            std::string name(benchmark);
            name += '/';
            name += std::to_string(i);
            return reporter.Time(name);
        };
        const double show = time("BM_ShowPcx");
        const double img = time("BM_ImgLoad");
        const double floor = time("BM_Floor");
        if (show <= 0 || img <= 0 || floor <= 0) continue;
        const std::int64_t size = platform::FileSize(p.name);
        std::printf(
            "%d x %d (%lld bytes): ShowPcx is %.1fx as fast as IMG_Load (goal >= 4), "
            "and takes %.2fx the floor's time (goal <= 1.5)\n",
            p.width, p.height, static_cast<long long>(size), img / show, show / floor);
    }
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
