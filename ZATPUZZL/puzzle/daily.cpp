// The date is hashed (FNV-1a) into the seed of a small generator (splitmix64) written out
// here, so that the day's board never depends on a library's random numbers.
#include "ZATPUZZL/puzzle/daily.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace zatpuzzl {

namespace {

// The demos every copy of the game comes with. The order is part of every day's board:
// new demos go at the end.
constexpr std::array<const char*, 2> kDemos = {"ORBITS", "TIDES"};

std::uint64_t Hash(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

struct SplitMix {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1, without the bias of a plain remainder.
    int Below(int n) {
        const std::uint64_t limit = ~0ull - (~0ull % std::uint64_t(n));
        std::uint64_t v;
        do v = Next();
        while (v >= limit);
        return int(v % std::uint64_t(n));
    }
};

bool Digits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

bool DateValid(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    if (!Digits(date.substr(0, 4)) || !Digits(date.substr(5, 2)) || !Digits(date.substr(8, 2)))
        return false;
    const int year = std::stoi(std::string(date.substr(0, 4)));
    const unsigned month = unsigned(std::stoi(std::string(date.substr(5, 2))));
    const unsigned day = unsigned(std::stoi(std::string(date.substr(8, 2))));
    return std::chrono::year_month_day(std::chrono::year(year), std::chrono::month(month),
                                       std::chrono::day(day))
        .ok();
}

std::string TodayUtc() {
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const std::chrono::year_month_day ymd(today);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()));
    return text;
}

PuzzleCode DailyPuzzle(std::string_view date) {
    SplitMix random{Hash(date)};
    PuzzleCode code;
    code.type = 1 + random.Below(2);
    code.base = kDemos[std::size_t(random.Below(int(kDemos.size())))];
    Board& b = code.board;
    for (int k = 0; k < kCells; ++k) b[std::size_t(k)] = std::int16_t(k);
    // A whole shuffle, drawn again in the rare case it leaves every tile home.
    for (bool solved = true; solved;) {
        for (int i = kCells - 1; i > 0; --i)
            std::swap(b[std::size_t(i)], b[std::size_t(random.Below(i + 1))]);
        solved = true;
        for (int k = 0; k < kCells; ++k) solved = solved && b[std::size_t(k)] == k;
    }
    return code;
}

std::string DailyName(std::string_view date) {
    return "Daily " + std::string(date);
}

}  // namespace zatpuzzl
