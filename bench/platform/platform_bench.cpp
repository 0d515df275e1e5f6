// The window backend's costs: presenting a 640 x 480 frame, the CPU a key-poll loop burns
// while nobody types, and how long 104 retraces really take (a 52-step fade).
//
// Runs on the display in DISPLAY when there is one, else on SDL's dummy video driver.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>

#include "bench/support/bench_support.h"
#include "platform/display.h"
#include "platform/host/sdl_backend.h"
#include "platform/keyboard.h"

namespace {

platform::SdlBackend& Window() {
    static std::unique_ptr<platform::SdlBackend> window = [] {
        benchsupport::PrepareWindowDrivers();
        return std::make_unique<platform::SdlBackend>("ZAT puzzle bench");
    }();
    return *window;
}

void BM_PresentFrame640x480(benchmark::State& state) {
    auto& window = Window();
    platform::SetVideoMode(platform::VideoMode::Graphics640x480);
    auto pixels = platform::Pixels();
    std::size_t n = 0;
    for (auto _ : state) {
        // A changed picture each time (one pixel moves on a value, somewhere else each
        // time), handed over as at a retrace and waited for until the window has presented it.
        ++n;
        ++pixels[(n * 641) % pixels.size()];
        window.WaitUntil(window.Now(), true);
        window.OnWindowThread([] {});
    }
}
BENCHMARK(BM_PresentFrame640x480)->Unit(benchmark::kMicrosecond);

void BM_KeyPollWait10s(benchmark::State& state) {
    auto& window = Window();
    platform::SetVideoMode(platform::VideoMode::Menu640x480x16);
    for (auto _ : state) {
        const double start = window.Now();
        const double cpuStart = benchsupport::CpuSeconds();
        long polls = 0;
        while (window.Now() - start < 10.0) {
            benchmark::DoNotOptimize(platform::PollKey());
            ++polls;
        }
        state.counters["cpu_percent"] =
            100.0 * (benchsupport::CpuSeconds() - cpuStart) / (window.Now() - start);
        state.counters["polls"] = double(polls);
    }
}
BENCHMARK(BM_KeyPollWait10s)->Iterations(1)->Unit(benchmark::kSecond);

void BM_104Retraces(benchmark::State& state) {
    auto& window = Window();
    platform::SetVideoMode(platform::VideoMode::Graphics320x200);
    // A fade is of a picture on the screen: before a program's first light, retrace waits
    // cost nothing.
    platform::Pixels()[0] = 15;
    for (auto _ : state) {
        platform::WaitVerticalRetrace();
        const double start = window.Now();
        for (int i = 0; i < 104; ++i) platform::WaitVerticalRetrace();
        state.counters["seconds"] = window.Now() - start;
        state.counters["error_percent"] = 100.0 * ((window.Now() - start) / (104.0 / 70.0) - 1.0);
    }
}
BENCHMARK(BM_104Retraces)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
