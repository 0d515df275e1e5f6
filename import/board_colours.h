// The two palette entries the board keeps for itself: entry 0 for the grid lines and the
// margins, entry 255 for the cursor and the highlight. No frame pixel uses either, and each
// gets a colour that stands out against the animation, so neither vanishes on a dark or a
// white picture. Free of FFmpeg, so that every importer shares the rule.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zatimport {

using Rgb = std::array<std::uint8_t, 3>;

inline constexpr int kGridEntry = 0;
inline constexpr int kCursorEntry = 255;

// Colours asked for on the command line; what is not asked for is chosen.
struct BoardChoice {
    std::optional<Rgb> grid;
    std::optional<Rgb> cursor;
};

struct BoardColours {
    Rgb grid{};
    Rgb cursor{};
};

// The board's colours for an animation whose pixels `histogram` counts, by 18-bit colour
// value (six bits of red, green and blue from the top, as Frames keeps them). The grid is
// black, or a mid grey when too much of the picture is near black; the cursor white, or the
// first of yellow, cyan and magenta that stands out better when too much is near white.
BoardColours ChooseBoardColours(const std::vector<std::uint32_t>& histogram,
                                const BoardChoice& asked = {});

// A colour given as a name (black, grey or gray, white, red, green, blue, yellow, cyan,
// magenta) or as six hexadecimal digits, with or without '#'. False for anything else.
bool ParseColour(const std::string& text, Rgb& colour);

}  // namespace zatimport
