// Time and chance: the time of day, a monotonic clock for every elapsed-time wait, and a
// uniform random source.
#pragma once

#include <cstdint>

namespace platform {

// Seconds since midnight.
double Timer();
// Seconds on a clock that never runs backwards.
double Now();
// Waits until Now() reaches `deadline`.
void WaitUntil(double deadline);
// Waits `seconds` from now.
void Delay(double seconds);

// Uniform random numbers in [0, 1).
double Random();
void SeedRandom(std::uint64_t seed);
// Seeds from the time of day, unless a test has fixed the seed with FixRandomSeed.
void SeedRandomFromClock();
void FixRandomSeed(std::uint64_t seed);
void UnfixRandomSeed();

}  // namespace platform
