/*
 * Picks the grid and cursor colours by measuring how much of a picture would hide them, and parses
 * colours given as text. ChooseBoardColours takes a requested colour as it is; otherwise StandOut
 * compares a short candidate list, preferred colour first, using the shares NearShares gathers
 * from the histogram.
 */
#include "import/board_colours.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace zatimport {

namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrey{128, 128, 128};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kCyan{0, 255, 255};
constexpr Rgb kMagenta{255, 0, 255};

// A pixel this close to the board's colour in every component hides a line drawn beside it.
constexpr int kNear = 56;
// The plain colour stays unless more than this share of the pixels is near it.
constexpr double kTolerated = 0.2;

// Repeats the top two bits at the bottom so that six bits span the full byte: 0 stays 0, 32
// becomes 130 and 63 becomes 255. The top component is not masked, so values must stay below 2^18.
Rgb ColourOfValue(std::uint32_t value) {
    auto widen = [](std::uint32_t six) { return std::uint8_t((six << 2) | (six >> 4)); };
    return {widen(value >> 12), widen((value >> 6) & 63), widen(value & 63)};
}

// The share of the pixels near each candidate.
template <std::size_t N>
std::array<double, N> NearShares(const std::vector<std::uint32_t>& histogram,
                                 const std::array<Rgb, N>& candidates) {
    std::array<double, N> near{};
    double total = 0;
    for (std::uint32_t value = 0; value < histogram.size(); ++value) {
        const std::uint32_t count = histogram[value];
        if (count == 0) continue;
        total += count;
        const Rgb c = ColourOfValue(value);
        for (std::size_t k = 0; k < N; ++k) {
            bool close = true;
            for (std::size_t i = 0; i < 3; ++i)
                close = close && std::abs(int(c[i]) - int(candidates[k][i])) < kNear;
            if (close) near[k] += count;
        }
    }
    // An empty histogram leaves every share at 0, so StandOut keeps its first candidate.
    if (total > 0)
        for (double& n : near) n /= total;
    return near;
}

// The first candidate while it is tolerable, else the one fewest pixels are near.
template <std::size_t N>
Rgb StandOut(const std::vector<std::uint32_t>& histogram, const std::array<Rgb, N>& candidates) {
    const std::array<double, N> near = NearShares(histogram, candidates);
    if (near[0] <= kTolerated) return candidates[0];
    // The first candidate still competes here, and a tie goes to the earlier one: shares of 0.3,
    // 0.1, 0 and 0 pick the third.
    const auto best = std::min_element(near.begin(), near.end());
    return candidates[std::size_t(best - near.begin())];
}

}  // namespace

BoardColours ChooseBoardColours(const std::vector<std::uint32_t>& histogram,
                                const BoardChoice& asked) {
    BoardColours b;
    b.grid = asked.grid ? *asked.grid : StandOut(histogram, std::array{kBlack, kGrey});
    b.cursor = asked.cursor ? *asked.cursor
                            : StandOut(histogram, std::array{kWhite, kYellow, kCyan, kMagenta});
    return b;
}

// Letter case is ignored, and colour is written only on success.
bool ParseColour(const std::string& text, Rgb& colour) {
    std::string t;
    for (char ch : text) t += char(std::tolower(static_cast<unsigned char>(ch)));
    static const std::pair<const char*, Rgb> kNames[] = {
        {"black", kBlack},    {"grey", kGrey},        {"gray", kGrey},       {"white", kWhite},
        {"red", {255, 0, 0}}, {"green", {0, 255, 0}}, {"blue", {0, 0, 255}}, {"yellow", kYellow},
        {"cyan", kCyan},      {"magenta", kMagenta},
    };
    for (const auto& [name, rgb] : kNames)
        if (t == name) {
            colour = rgb;
            return true;
        }
    // The names were compared before this, so "#red" is refused; only one '#' is dropped.
    if (!t.empty() && t[0] == '#') t.erase(0, 1);
    // Checking the digits first matters because strtoul would also take signs and spaces.
    // "#FF8000" then yields 255, 128, 0.
    if (t.size() != 6 || !std::all_of(t.begin(), t.end(), [](char ch) {
            return std::isxdigit(static_cast<unsigned char>(ch)) != 0;
        }))
        return false;
    for (std::size_t i = 0; i < 3; ++i)
        colour[i] = std::uint8_t(std::strtoul(t.substr(2 * i, 2).c_str(), nullptr, 16));
    return true;
}

}  // namespace zatimport
