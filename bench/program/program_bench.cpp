// The game binary in a real window: how soon the first title frame is on the screen after
// the program starts, the share of a core it takes while the menu waits, and the most
// memory it holds over a scripted game (title, menu, registering and cutting a demo
// animation, a Type 1 board, Esc, the exit screen).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/window/x11_session.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

bool AnyLit(const windowtest::Shot& shot) {
    for (auto p : shot.rgb)
        if (p != 0) return true;
    return false;
}

bool ShowsMenu(const windowtest::Shot& shot) {
    bool white = false, blue = false;
    for (auto p : shot.rgb) {
        white |= p == 0xFFFFFF;
        blue |= p == 0x5555FF;
    }
    return white && blue;
}

// User and system time of a process, in seconds.
double CpuOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

template <typename Test>
bool WaitFor(windowtest::X11Session& x, unsigned long window, double seconds, Test test) {
    const auto start = Clock::now();
    while (Seconds(Clock::now() - start) < seconds) {
        if (auto shot = x.Screenshot(window); shot && test(*shot)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void BM_GameInARealWindow(benchmark::State& state) {
    for (auto _ : state) {
        windowtest::X11Session x;
        if (!x.available()) {
            state.SkipWithError(x.whyNot().c_str());
            return;
        }
        if (!x.Start()) {
            state.SkipWithError("the virtual display did not start");
            return;
        }
        const fs::path work =
            fs::temp_directory_path() / ("zat-program-bench-" + std::to_string(::getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        const std::string prepare = std::string(MAKE_TITLE_BINARY) + " '" + work.string() +
                                    "' && " + MAKE_DEMO_BINARY + " '" + work.string() + "'";
        if (std::system(prepare.c_str()) != 0) {
            state.SkipWithError("the demo content could not be made");
            return;
        }

        // Start to the first title frame on the screen (the title fades in from black).
        const auto started = Clock::now();
        x.Launch(ZATPUZZLE_BINARY, work, work / "stderr.txt");
        const unsigned long window = x.WaitForWindow("ZAT puzzle", 20);
        if (!window || !WaitFor(x, window, 10, AnyLit)) {
            state.SkipWithError("the title never showed");
            return;
        }
        state.counters["start_to_title_ms"] = 1000 * Seconds(Clock::now() - started);

        // The menu, waiting for an answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        x.Key(window, "space");
        if (!WaitFor(x, window, 10, ShowsMenu)) {
            state.SkipWithError("the menu never showed");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double cpuBefore = CpuOf(x.pid());
        const auto idleFrom = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        state.counters["menu_cpu_percent"] =
            100 * (CpuOf(x.pid()) - cpuBefore) / Seconds(Clock::now() - idleFrom);

        // A game: Type 1, the first animation listed, registered and cut, a few moves.
        x.Key(window, "1 Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        x.Key(window, "1 Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        x.Type(window, "Bench");
        x.Key(window, "Return");
        std::this_thread::sleep_for(std::chrono::seconds(8));
        for (const char* keys :
             {"Right", "Down", "space", "Right", "space", "Left", "Down", "space", "Up", "space"}) {
            x.Key(window, keys);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        x.Key(window, "Escape");
        if (!WaitFor(x, window, 10, ShowsMenu)) {
            state.SkipWithError("the menu did not come back after the game");
            return;
        }
        x.Key(window, "3 Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        x.Key(window, "space");
        long peakKB = 0;
        const auto code = x.WaitForExit(20, &peakKB);
        if (!code || *code != 0) {
            state.SkipWithError("the game did not end cleanly");
            return;
        }
        state.counters["peak_rss_mb"] = double(peakKB) / 1024.0;
        fs::remove_all(work);
    }
}
BENCHMARK(BM_GameInARealWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
