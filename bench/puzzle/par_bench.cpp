// Type 2 par: how long the search takes over 1,000 boards dealt as the game deals them (50
// exchanges of two cells drawn at random), on one core (the thread's own CPU time), and what
// its pattern databases cost to build and hold.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "ZATPUZZL/puzzle/par.h"

namespace {

using zatpuzzl::Board;
// The time of this thread on its core, so that other work on a busy machine does not count.
struct Clock {
    using duration = std::chrono::nanoseconds;
    static std::chrono::nanoseconds now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    }
};

constexpr int kBoards = 1000;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const std::size_t i = std::size_t(std::ceil(p / 100.0 * double(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// The set-up's shuffle: four draws per exchange in the order the game makes them.
Board Dealt(std::mt19937_64& random) {
    std::uniform_real_distribution<double> r(0.0, 1.0);
    Board b{};
    for (int k = 0; k < zatpuzzl::kCells; ++k) b[std::size_t(k)] = std::int16_t(k);
    for (int i = 0; i < 50; ++i) {
        const int c1 = int(std::floor(4 * r(random)));
        const int r1 = int(std::floor(3 * r(random)));
        const int c2 = int(std::floor(4 * r(random)));
        const int r2 = int(std::floor(3 * r(random)));
        std::swap(b[std::size_t(r1 * 4 + c1)], b[std::size_t(r2 * 4 + c2)]);
    }
    return b;
}

void BM_SliderPar(benchmark::State& state) {
    for (auto _ : state) {
        const auto built = Clock::now();
        const std::size_t bytes = zatpuzzl::PreparePatternDatabases();
        const double buildMs = Ms(Clock::now() - built);
        std::mt19937_64 random(2026);
        std::vector<double> times;
        int unsolved = 0, longest = 0;
        for (int i = 0; i < kBoards; ++i) {
            const Board b = Dealt(random);
            const auto start = Clock::now();
            const auto solution = zatpuzzl::SliderSolution(b);
            times.push_back(Ms(Clock::now() - start));
            if (!solution)
                ++unsolved;
            else
                longest = std::max(longest, int(solution->size()));
        }
        state.counters["build_ms"] = buildMs;
        state.counters["databases_mb"] = double(bytes) / (1024.0 * 1024.0);
        state.counters["median_ms"] = Percentile(times, 50);
        state.counters["p99_ms"] = Percentile(times, 99);
        state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
        state.counters["unsolved"] = unsolved;
        state.counters["longest_par"] = longest;
        // What the budget of positions costs where it is spent whole: a board no search
        // solves within a fiftieth of the budget, timed, scaled to the whole.
        std::mt19937_64 more(7);
        double budgetMs = 0;
        for (int i = 0; i < 5000 && budgetMs == 0; ++i) {
            const Board b = Dealt(more);
            const auto start = Clock::now();
            if (!zatpuzzl::SliderSolution(b, zatpuzzl::kSliderSearchBudget / 50))
                budgetMs = 50 * Ms(Clock::now() - start);
        }
        state.counters["budget_ms"] = budgetMs;
    }
}
BENCHMARK(BM_SliderPar)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
