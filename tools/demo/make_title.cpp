// make-title DIR: draws the title screen from code on the headless backend and writes it as
// DIR/title.img (a 320 x 200 PCX saved by the graphics layer) with its palette DIR/title.pal
// (JASC-PAL, 256 colours, CR LF lines).
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "graphics/graphics.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "platform/files/number.h"
#include "platform/host/headless_backend.h"
#include "tools/options/tool_options.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Where the colours live in the picture's palette.
constexpr int kBackground = 1;  // 96 entries: the diagonal background ramp
constexpr int kGrid = 97;       // 96 entries: the same ramp, lighter, for the tile grid
constexpr int kRampSize = 96;
constexpr int kLetters = 193;  // 32 entries: gold at the top of the letters to red below
constexpr int kLetterSize = 32;
constexpr int kShadow = 225;
constexpr int kSubtitle = 226;
constexpr int kHint = 227;
constexpr int kWhite = 255;

// The game's tile grid: 4 x 3 cells of 79 x 66 pixels.
constexpr int kCellWidth = 79;
constexpr int kCellHeight = 66;

struct Rgb {
    double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void Set(graphics::Palette768& p, int index, Rgb c) {
    auto six = [](double v) { return std::uint8_t(std::lround(std::fmin(std::fmax(v, 0), 63))); };
    p[size_t(index) * 3] = six(c.r);
    p[size_t(index) * 3 + 1] = six(c.g);
    p[size_t(index) * 3 + 2] = six(c.b);
}

graphics::Palette768 TitlePalette() {
    graphics::Palette768 p{};
    const Rgb night{2, 3, 14}, dusk{20, 6, 30}, ember{34, 10, 18};
    for (int i = 0; i < kRampSize; ++i) {
        const double t = double(i) / (kRampSize - 1);
        const Rgb c = t < 0.6 ? Mix(night, dusk, t / 0.6) : Mix(dusk, ember, (t - 0.6) / 0.4);
        Set(p, kBackground + i, c);
        Set(p, kGrid + i, Mix(c, Rgb{40, 44, 63}, 0.35));
    }
    for (int i = 0; i < kLetterSize; ++i)
        Set(p, kLetters + i, Mix(Rgb{63, 60, 22}, Rgb{63, 22, 6}, double(i) / (kLetterSize - 1)));
    Set(p, kShadow, {1, 1, 5});
    Set(p, kSubtitle, {48, 54, 63});
    Set(p, kHint, {30, 32, 44});
    Set(p, kWhite, {63, 63, 63});
    return p;
}

std::uint8_t& Pixel(int x, int y) {
    return platform::Pixels()[size_t(y * kWidth + x)];
}

// The glyph pixels of a text in the graphics layer's font: drawn on the screen with ink 1
// on 0, read back, and wiped again.
struct Mask {
    int width = 0;
    int height = 14;
    std::vector<bool> set;
    bool At(int x, int y) const { return set[size_t(y * width + x)]; }
};

Mask TextMask(std::string_view text) {
    Mask m;
    m.width = int(text.size()) * 8;
    graphics::FillScreen(0);
    graphics::DrawText(graphics::kDrawSet, 1, 0, text, 0, 0);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) m.set.push_back(Pixel(x, y) == 1);
    graphics::FillScreen(0);
    return m;
}

// Draws every glyph pixel as a block of sx x sy pixels; colour(row) picks the colour by the
// pixel row inside the scaled text.
template <typename Colour>
void Stamp(const Mask& m, int left, int top, int sx, int sy, Colour colour) {
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            if (!m.At(x, y)) continue;
            for (int dy = 0; dy < sy; ++dy)
                for (int dx = 0; dx < sx; ++dx) {
                    const int px = left + x * sx + dx;
                    const int py = top + y * sy + dy;
                    if (px >= 0 && px < kWidth && py >= 0 && py < kHeight)
                        Pixel(px, py) = std::uint8_t(colour(y * sy + dy));
                }
        }
}

void DrawBackground() {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int step = (x + 2 * y) * (kRampSize - 1) / (kWidth - 1 + 2 * (kHeight - 1));
            Pixel(x, y) = std::uint8_t(kBackground + step);
        }
    // The puzzle's tile grid, lighter than the ground it lies on.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool line = (x % kCellWidth == 0 && x <= 4 * kCellWidth) ||
                              (y % kCellHeight == 0 && y <= 3 * kCellHeight);
            if (line) Pixel(x, y) = std::uint8_t(Pixel(x, y) - kBackground + kGrid);
        }
}

void DrawLettering() {
    const Mask title = TextMask("ZAT puzzle");
    const Mask subtitle = TextMask("a picture puzzle that moves");
    const Mask hint = TextMask("press a key");
    DrawBackground();

    constexpr int sx = 3, sy = 4;
    const int left = (kWidth - title.width * sx) / 2;
    constexpr int top = 44;
    const int height = title.height * sy;
    Stamp(title, left + 3, top + 3, sx, sy, [](int) { return kShadow; });
    Stamp(title, left, top, sx, sy,
          [height](int row) { return kLetters + row * (kLetterSize - 1) / (height - 1); });

    const int subLeft = (kWidth - subtitle.width) / 2;
    Stamp(subtitle, subLeft + 1, 118, 1, 1, [](int) { return kShadow; });
    Stamp(subtitle, subLeft, 117, 1, 1, [](int) { return kSubtitle; });
    Stamp(hint, (kWidth - hint.width) / 2, 170, 1, 1, [](int) { return kHint; });
}

// A colour-table value (6 bits) as the 8-bit value of the palette file; reading the file
// back (scaled by 63/255 and rounded) gives the same 6-bit value.
int EightBit(int six) {
    return int(std::lround(six * 255.0 / 63.0));
}

void WritePaletteFile(const graphics::Palette768& p) {
    platform::FileNumber file(platform::FreeFile());
    platform::Check(platform::Open(file.get(), "title.pal", platform::OpenMode::Output), "create",
                    "title.pal");
    std::vector<std::string> lines = {"JASC-PAL", "0100", "256"};
    for (size_t i = 0; i < 256; ++i)
        lines.push_back(std::to_string(EightBit(p[i * 3])) + " " +
                        std::to_string(EightBit(p[i * 3 + 1])) + " " +
                        std::to_string(EightBit(p[i * 3 + 2])));
    for (const std::string& line : lines)
        platform::Check(platform::PrintLine(file.get(), line), "write", "title.pal");
    platform::Check(file.Close(), "write", "title.pal");
}

int MakeTitle() {
    graphics::DetectAdapter();
    graphics::SetMode320x200();
    const graphics::Palette768 palette = TitlePalette();
    graphics::SetPalette(palette, 0, 255);
    DrawLettering();
    if (graphics::SavePcx(0, 0, kWidth - 1, kHeight - 1, "title.img") != 1) {
        std::fprintf(stderr, "make-title: cannot write title.img\n");
        return 1;
    }
    WritePaletteFile(palette);
    return 0;
}

}  // namespace

constexpr std::string_view kUsage =
    "usage: make-title DIR\n"
    "Writes the title picture title.img and its palette title.pal into DIR (made if\n"
    "missing).\n";

int main(int argc, char** argv) {
    const tooloptions::CommandLine line =
        tooloptions::ReadCommandLine(argc, argv, "make-title", kUsage, 1);
    if (line.exitCode) return *line.exitCode;
    const std::filesystem::path dir = line.operands[0];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "make-title: cannot create %s: %s\n", dir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    platform::HeadlessBackend headless;
    platform::SetWorkingDirectory(dir);
    try {
        return MakeTitle();
    } catch (const platform::FatalError& error) {
        std::fprintf(stderr, "make-title: %s\n", error.message.c_str());
        return 1;
    }
}
