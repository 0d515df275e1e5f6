#include "platform/display.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/backend.h"

namespace platform {

// The embedded ROM fonts (generated at build time).
extern const std::array<std::uint8_t, 4096> kRomFont8x16;
extern const std::array<std::uint8_t, 3584> kRomFont8x14;

namespace {

constexpr int kMaxWidth = 640;
constexpr int kMaxHeight = 480;
constexpr int kMaxTextRows = 30;
constexpr int kTextColumns = 80;

ColourTable MakeDefaultPalette() {
    ColourTable p{};
    auto set = [&p](int i, int r, int g, int b) {
        p[size_t(i) * 3] = std::uint8_t(r);
        p[size_t(i) * 3 + 1] = std::uint8_t(g);
        p[size_t(i) * 3 + 2] = std::uint8_t(b);
    };
    // 0-15: the sixteen text colours.
    static const int text[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) set(i, text[i][0], text[i][1], text[i][2]);
    // 16-31: a grey ramp.
    static const int grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) set(16 + i, grey[i], grey[i], grey[i]);
    // 32-247: 24 hues around the colour wheel, at three intensities and three saturations.
    static const int levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    // Each hue as level indices of red, green and blue.
    static const int wheel[24][3] = {
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
    int i = 32;
    for (const auto& l : levels)
        for (const auto& w : wheel) set(i++, l[w[0]], l[w[1]], l[w[2]]);
    // 248-255 stay black.
    return p;
}

struct Adapter {
    AdapterInfo info;
    VideoMode mode = VideoMode::Text80x25;
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kMaxWidth * kMaxHeight);
    std::array<TextCell, kMaxTextRows * kTextColumns> cells{};
    ColourTable dac = MakeDefaultPalette();
    bool blanked = false;
    std::uint64_t generation = 1;
    // Whether the display has shown anything but black since the program started.
    bool shownLight = false;

    // DAC port state: an index and a component counter for writing and for reading.
    std::uint8_t writeIndex = 0;
    std::uint8_t readIndex = 0;
    int writeComponent = 0;
    int readComponent = 0;
    std::array<std::uint8_t, 3> pending{};
};

Adapter& TheAdapter() {
    static Adapter adapter;
    return adapter;
}

// Whether any pixel or character cell is anything but black right now.
bool ShowsLight(const Adapter& a) {
    if (a.blanked) return false;
    if (IsGraphicsMode()) {
        std::array<bool, 256> used{};
        for (const std::uint8_t p : Pixels()) used[p] = true;
        for (size_t i = 0; i < used.size(); ++i)
            if (used[i] && (a.dac[i * 3] | a.dac[i * 3 + 1] | a.dac[i * 3 + 2]) != 0) return true;
        return false;
    }
    const size_t cells = size_t(TextRows() * kTextColumns);
    return std::any_of(a.cells.begin(), a.cells.begin() + ptrdiff_t(cells), [](const TextCell& c) {
        const bool glyph = c.ch != ' ' && c.ch != 0 && c.ch != 255;
        return (c.attr >> 4) != 0 || (glyph && (c.attr & 15) != 0);
    });
}

}  // namespace

const ColourTable& DefaultPalette() {
    static const ColourTable palette = MakeDefaultPalette();
    return palette;
}

AdapterInfo ProbeAdapter() {
    return TheAdapter().info;
}
void SetAdapterInfo(const AdapterInfo& info) {
    TheAdapter().info = info;
}

void SetVideoMode(VideoMode mode) {
    Adapter& a = TheAdapter();
    a.mode = mode;
    std::fill(a.pixels.begin(), a.pixels.end(), std::uint8_t{0});
    a.cells.fill(TextCell{});
    a.dac = DefaultPalette();
    a.writeComponent = a.readComponent = 0;
    NoteDisplayChanged();
}

VideoMode CurrentVideoMode() {
    return TheAdapter().mode;
}

bool IsGraphicsMode() {
    return TheAdapter().mode == VideoMode::Graphics320x200 || TheAdapter().mode == VideoMode::Graphics640x480;
}

int PixelWidth() {
    switch (TheAdapter().mode) {
        case VideoMode::Graphics320x200:
            return 320;
        case VideoMode::Graphics640x480:
            return 640;
        default:
            return 0;
    }
}

int PixelHeight() {
    switch (TheAdapter().mode) {
        case VideoMode::Graphics320x200:
            return 200;
        case VideoMode::Graphics640x480:
            return 480;
        default:
            return 0;
    }
}

std::span<std::uint8_t> Pixels() {
    return std::span<std::uint8_t>(TheAdapter().pixels.data(), size_t(PixelWidth() * PixelHeight()));
}

int TextRows() {
    return TheAdapter().mode == VideoMode::Menu640x480x16 ? 30 : 25;
}
int TextColumns() {
    return kTextColumns;
}

TextCell& CellAt(int row, int column) {
    row = std::clamp(row, 1, TextRows());
    column = std::clamp(column, 1, kTextColumns);
    return TheAdapter().cells[size_t((row - 1) * kTextColumns + (column - 1))];
}

void OutPort(std::uint16_t port, std::uint8_t value) {
    Adapter& a = TheAdapter();
    switch (port) {
        case kDacWriteIndex:
            a.writeIndex = value;
            a.writeComponent = 0;
            break;
        case kDacReadIndex:
            a.readIndex = value;
            a.readComponent = 0;
            break;
        case kDacData:
            // The DAC keeps the low six bits and commits an entry once all three arrived.
            a.pending[size_t(a.writeComponent)] = value & 0x3F;
            if (++a.writeComponent == 3) {
                std::copy(a.pending.begin(), a.pending.end(),
                          a.dac.begin() + ptrdiff_t(a.writeIndex) * 3);
                a.writeIndex = std::uint8_t(a.writeIndex + 1);
                a.writeComponent = 0;
                NoteDisplayChanged();
            }
            break;
        default:
            break;
    }
}

std::uint8_t InPort(std::uint16_t port) {
    Adapter& a = TheAdapter();
    switch (port) {
        case kDacWriteIndex:
            return a.writeIndex;
        case kDacData: {
            const std::uint8_t v = a.dac[size_t(a.readIndex) * 3 + size_t(a.readComponent)];
            if (++a.readComponent == 3) {
                a.readIndex = std::uint8_t(a.readIndex + 1);
                a.readComponent = 0;
            }
            return v;
        }
        default:
            return 0xFF;
    }
}

void WaitVerticalRetrace() {
    // Until the display has shown its first light there is no picture a colour-table write
    // could disturb, and the player would only look at black for longer: the start-up's
    // palette writes go through at once. From the first light on (the title's first fade
    // step), retraces are waited for as always.
    Adapter& a = TheAdapter();
    Backend& b = CurrentBackend();
    if (!a.shownLight && !(a.shownLight = ShowsLight(a))) {
        // The host still hears of the program: a closed window ends it even here.
        b.WaitUntil(b.Now(), false);
        return;
    }
    // Retraces begin at whole multiples of 1/70 s; waiting for one to begin and end comes
    // down to waiting for the next such moment.
    const double now = b.Now();
    const double next = (std::floor(now * kRetraceRate + 1e-9) + 1.0) / kRetraceRate;
    b.WaitUntil(next, true);
}

void SetFirstLightShown(bool shown) {
    TheAdapter().shownLight = shown;
}

void SetBlanked(bool blanked) {
    if (TheAdapter().blanked != blanked) {
        TheAdapter().blanked = blanked;
        NoteDisplayChanged();
    }
}

bool IsBlanked() {
    return TheAdapter().blanked;
}

const ColourTable& DacTable() {
    return TheAdapter().dac;
}

std::span<const std::uint8_t, 16> Glyph8x16(std::uint8_t ch) {
    return std::span<const std::uint8_t, 16>(kRomFont8x16.data() + size_t(ch) * 16, 16);
}

std::span<const std::uint8_t, 14> Glyph8x14(std::uint8_t ch) {
    return std::span<const std::uint8_t, 14>(kRomFont8x14.data() + size_t(ch) * 14, 14);
}

std::uint32_t TextColourRgb(int colour) {
    const ColourTable& p = DefaultPalette();
    const size_t i = size_t(colour & 15) * 3;
    auto widen = [](std::uint8_t v) { return std::uint32_t((v << 2) | (v >> 4)); };
    return (widen(p[i]) << 16) | (widen(p[i + 1]) << 8) | widen(p[i + 2]);
}

std::uint64_t DisplayGeneration() {
    return TheAdapter().generation;
}
void NoteDisplayChanged() {
    ++TheAdapter().generation;
}

void CopyToClipboard(const std::string& utf8) {
    CurrentBackend().SetClipboard(utf8);
}

std::string ShowingPuzzle(const std::string& code) {
    return CurrentBackend().ShowingCode(code);
}

bool StartBoardsPaused() {
    return CurrentBackend().StillStart();
}

bool MayEndUnannounced() {
    return CurrentBackend().EndsUnannounced();
}

bool WindowMinimised() {
    return CurrentBackend().Minimised();
}

}  // namespace platform
