/*
 * Passes every time reading and wait to the current backend, and draws random numbers from one
 * engine that the whole program shares. A seed given to FixRandomSeed is only stored; it reaches
 * the engine at the next SeedRandomFromClock.
 */
#include "platform/clock.h"

#include <cmath>
#include <optional>
#include <random>

#include "platform/backend.h"

namespace platform {

namespace {

struct RandomSource {
    std::mt19937_64 engine{0x5A415450u};
    std::optional<std::uint64_t> fixedSeed;
};

RandomSource& Randomness() {
    static RandomSource source;
    return source;
}

}  // namespace

double Timer() {
    return CurrentBackend().TimeOfDay();
}
double Now() {
    return CurrentBackend().Now();
}
void WaitUntil(double deadline) {
    CurrentBackend().WaitUntil(deadline, false);
}
void Delay(double seconds) {
    WaitUntil(Now() + seconds);
}

double Random() {
    // 53 random bits make a double in [0, 1) with every value equally likely.
    return double(Randomness().engine() >> 11) * 0x1.0p-53;
}

void SeedRandom(std::uint64_t seed) {
    Randomness().engine.seed(seed);
}

void SeedRandomFromClock() {
    if (Randomness().fixedSeed) {
        SeedRandom(*Randomness().fixedSeed);
    } else {
        // Programs started in the same millisecond would share a seed from the clock alone; the
        // device's random number sets them apart.
        SeedRandom(std::uint64_t(std::llround(Timer() * 1000.0)) ^ std::random_device{}());
    }
}

void FixRandomSeed(std::uint64_t seed) {
    Randomness().fixedSeed = seed;
}
void UnfixRandomSeed() {
    Randomness().fixedSeed.reset();
}

}  // namespace platform
