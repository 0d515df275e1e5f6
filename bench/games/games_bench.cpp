// How long the passes of the two games really last in a window, and what they cost the
// machine. Each run sets up a shuffled board of 12 tiles with 10 frames of detailed
// pictures, plays a few hundred passes with nobody typing, and leaves with Esc.
//
// Goal: a median pass of 100 ms, the 99th percentile under 102 ms, under 5 % of one core.
//
// Runs on the display in DISPLAY when there is one, else on SDL's dummy video driver.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/puzzle/pass.h"
#include "bench/support/bench_support.h"
#include "graphics/graphics.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/host/sdl_backend.h"
#include "platform/keyboard.h"

namespace {

constexpr int kFrames = 10;
const std::string kDir = "BENCH";

// The window, which also notes the time of every key poll: a game polls once per pass.
class TimedWindow : public platform::SdlBackend {
  public:
    TimedWindow() : SdlBackend("ZAT puzzle games bench") {}

    void PollInput() override {
        SdlBackend::PollInput();
        polls.push_back(Now());
        if (int(polls.size()) == passesWanted) platform::PushKey("\x1b");
    }

    std::vector<double> polls;
    int passesWanted = 0;
};

TimedWindow& Window() {
    static std::unique_ptr<TimedWindow> window = [] {
        benchsupport::PrepareWindowDrivers();
        return std::make_unique<TimedWindow>();
    }();
    return *window;
}

std::string Padded(int value, int width) {
    std::string text = std::to_string(value);
    return std::string(std::size_t(std::max(0, width - int(text.size()))), '0') + text;
}

// A working folder of its own with the 12 tile containers, removed at the end.
class Workspace {
  public:
    Workspace() {
        path_ = std::filesystem::temp_directory_path() /
                ("zat-games-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_ / kDir);
        platform::SetWorkingDirectory(path_);
        graphics::DetectAdapter();
        graphics::SetMode320x200();
        for (int f = 1; f <= kFrames; ++f) {
            benchsupport::DrawFrame(f);
            for (int cell = 0; cell < zatpuzzl::kCells; ++cell) {
                const int x = zatpuzzl::TileX(cell % zatpuzzl::kColumns);
                const int y = zatpuzzl::TileY(cell / zatpuzzl::kColumns);
                graphics::SavePcx(x, y, x + zatpuzzl::kTileWidth - 1, y + zatpuzzl::kTileHeight - 1,
                                  TileBase(cell) + Padded(f, 5) + ".pcx");
            }
        }
        for (int cell = 0; cell < zatpuzzl::kCells; ++cell) {
            zat2::PackFrames(TileBase(cell), 5);
            for (int f = 1; f <= kFrames; ++f)
                platform::DeleteFile(TileBase(cell) + Padded(f, 5) + ".pcx");
        }
    }
    ~Workspace() {
        platform::SetWorkingDirectory(std::filesystem::temp_directory_path());
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

  private:
    static std::string TileBase(int cell) { return kDir + "\\t" + Padded(cell, 2); }
    std::filesystem::path path_;
};

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(p / 100.0 * double(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// Plays `game` for range(0) passes and reports the pass periods in milliseconds.
void MeasurePasses(benchmark::State& state,
                   void (*game)(zatpuzzl::Board&, const zatpuzzl::Animation&)) {
    auto& window = Window();
    Workspace workspace;
    for (auto _ : state) {
        graphics::SetMode320x200();
        zatpuzzl::Board board{};
        zatpuzzl::SetUpBoard(board, kDir);
        platform::DiscardKeys();
        window.polls.clear();
        window.passesWanted = int(state.range(0));
        const double cpuStart = benchsupport::CpuSeconds();
        const double start = window.Now();
        game(board, zatpuzzl::Animation{kDir + ".ZAT", kDir, ""});
        const double wall = window.Now() - start;
        const double cpu = benchsupport::CpuSeconds() - cpuStart;

        std::vector<double> periods;
        for (std::size_t i = 1; i < window.polls.size(); ++i)
            periods.push_back(1000.0 * (window.polls[i] - window.polls[i - 1]));
        state.counters["passes"] = double(periods.size());
        state.counters["median_ms"] = Percentile(periods, 50);
        state.counters["p99_ms"] = Percentile(periods, 99);
        state.counters["max_ms"] = *std::max_element(periods.begin(), periods.end());
        state.counters["min_ms"] = *std::min_element(periods.begin(), periods.end());
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
    }
}

// The same passes with nothing in them but the wait and the key poll: what waiting costs
// on this backend, apart from the tiles.
void BM_EmptyPasses(benchmark::State& state) {
    auto& window = Window();
    graphics::SetMode320x200();
    for (auto _ : state) {
        window.polls.clear();
        window.passesWanted = 0;
        const double cpuStart = benchsupport::CpuSeconds();
        const double start = window.Now();
        for (int i = 0; i < state.range(0); ++i) {
            const double passStart = platform::Now();
            zatpuzzl::FinishPass(passStart);
            benchmark::DoNotOptimize(platform::PollKey());
        }
        state.counters["cpu_percent"] =
            100.0 * (benchsupport::CpuSeconds() - cpuStart) / (window.Now() - start);
    }
}
BENCHMARK(BM_EmptyPasses)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SwapGamePasses(benchmark::State& state) {
    MeasurePasses(state, zatpuzzl::PlaySwapGame);
}
BENCHMARK(BM_SwapGamePasses)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SliderGamePasses(benchmark::State& state) {
    MeasurePasses(state, zatpuzzl::PlaySliderGame);
}
BENCHMARK(BM_SliderGamePasses)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
