/*
 * Holds the display's single state record and adapter result, and goes through the platform layer
 * for mode changes, blanking, palette transfers and filling. A mode setter switches the hardware
 * first and then has Enter rebuild the whole record, which drawing code reads through Screen().
 * DetectAdapter has to run before the 640 x 480 mode can be set, because that setter consults only
 * the remembered result. Palette calls check their entry range before touching a port; the int
 * results are 1 for done and 0 for refused, apart from the adapter kind and the GetMax values.
 */
#include <algorithm>
#include <optional>

#include "graphics.h"
#include "platform/display.h"
#include "screen.h"

namespace graphics {

namespace {

constexpr int kAdapterNone = 0;
constexpr int kAdapterVga = 1;
constexpr int kAdapterVga640x480 = 2;
// The 640 x 480 x 256 mode needs this much display memory.
constexpr int kMemoryFor640x480KB = 512;

ScreenState& State() {
    static ScreenState state;
    return state;
}

// Empty means not probed yet, which differs from a stored kAdapterNone: that one is a finished
// probe and is not repeated.
std::optional<int>& Adapter() {
    static std::optional<int> adapter;
    return adapter;
}

void Enter(ScreenMode mode, int width, int height) {
    ScreenState& s = State();
    s.mode = mode;
    s.width = width;
    s.height = height;
    // Text mode passes 0 x 0; the guard keeps the inclusive limits, and the clip edges copied from
    // them below, at 0 instead of -1.
    s.maxX = width > 0 ? width - 1 : 0;
    s.maxY = height > 0 ? height - 1 : 0;
    // One byte holds one pixel, so a row takes as many bytes as it has pixels.
    s.bytesPerRow = width;
    s.clipLeft = 0;
    s.clipTop = 0;
    s.clipRight = s.maxX;
    s.clipBottom = s.maxY;
}

// Both ends are inclusive and may be equal. The limit of 255 keeps the last byte used, 3 * 255 + 2
// = 767, inside the table.
bool ValidRange(int first, int last) {
    return first >= 0 && first <= 255 && last >= 0 && last <= 255 && last >= first;
}

// Sends the bytes of entries first to last in two halves, each after a retrace, the way
// the adapter takes a whole table without tearing the picture.
void WriteColourTable(const Palette768& palette, int first, int last) {
    const int count = 3 * (last - first + 1);
    const int firstHalf = (count + 1) / 2;
    const std::uint8_t* bytes = palette.data() + 3 * first;
    platform::WaitVerticalRetrace();
    // The index is set once: the DAC moves on by itself after three bytes, so the second half
    // simply continues, even inside an entry. A single entry goes out as 2 bytes, then 1.
    platform::OutPort(platform::kDacWriteIndex, std::uint8_t(first));
    for (int i = 0; i < firstHalf; ++i) platform::OutPort(platform::kDacData, bytes[i]);
    platform::WaitVerticalRetrace();
    for (int i = firstHalf; i < count; ++i) platform::OutPort(platform::kDacData, bytes[i]);
}

// Rounds down where plain division rounds towards zero: -1 gives -1, not 0, and -257 gives -2.
int FloorDiv256(int value) {
    return value >= 0 ? value / 256 : -((-value + 255) / 256);
}

}  // namespace

const ScreenState& Screen() {
    return State();
}

void ForgetAdapterForTesting() {
    Adapter().reset();
    State() = ScreenState{};
}

int DetectAdapter() {
    if (!Adapter()) {
        const platform::AdapterInfo info = platform::ProbeAdapter();
        if (!info.present) {
            Adapter() = kAdapterNone;
        } else if (info.mode640x480 && info.memoryKB >= kMemoryFor640x480KB) {
            Adapter() = kAdapterVga640x480;
        } else {
            Adapter() = kAdapterVga;
        }
    }
    return *Adapter();
}

int SetMode320x200() {
    platform::SetVideoMode(platform::VideoMode::Graphics320x200);
    Enter(ScreenMode::Mode320x200, 320, 200);
    return 1;
}

int SetMode640x480() {
    if (Adapter().value_or(kAdapterNone) != kAdapterVga640x480) return 0;
    platform::SetVideoMode(platform::VideoMode::Graphics640x480);
    Enter(ScreenMode::Mode640x480, 640, 480);
    return 1;
}

int SetTextMode() {
    platform::SetVideoMode(platform::VideoMode::Text80x25);
    Enter(ScreenMode::Text, 0, 0);
    return 1;
}

void ScreenOff() {
    platform::SetBlanked(true);
}
void ScreenOn() {
    platform::SetBlanked(false);
}

int GetPalette(Palette768& palette, int first, int last) {
    if (!ValidRange(first, last)) return 0;
    platform::OutPort(platform::kDacReadIndex, std::uint8_t(first));
    for (int i = 3 * first; i < 3 * (last + 1); ++i)
        palette[size_t(i)] = platform::InPort(platform::kDacData);
    return 1;
}

int SetPalette(const Palette768& palette, int first, int last) {
    if (!ValidRange(first, last)) return 0;
    WriteColourTable(palette, first, last);
    return 1;
}

int FadePalette(const Palette768& from, const Palette768& to, int first, int last, int speed) {
    if (!ValidRange(first, last) || speed < 1 || speed > 128) return 0;
    Palette768 step = to;
    int k = 256;
    do {
        // Here k is the weight left to the old palette. Speed 100 writes the steps 156, 56 and 0;
        // clamping at 0 makes the last one exactly the target.
        k = std::max(k - speed, 0);
        for (int j = 3 * first; j < 3 * (last + 1); ++j) {
            const int delta = int(from[size_t(j)]) - int(to[size_t(j)]);
            step[size_t(j)] = std::uint8_t(to[size_t(j)] + FloorDiv256(delta * k));
        }
        WriteColourTable(step, first, last);
    } while (k > 0);
    return 1;
}

// Here k is the weight of b, the reverse of FadePalette: 0 shows a, 256 shows b.
int StepPalette(const Palette768& a, const Palette768& b, int first, int last, int k) {
    if (!ValidRange(first, last) || k < 0 || k > 256) return 0;
    Palette768 blend = b;
    const int m = 256 - k;
    for (int j = 3 * first; j < 3 * (last + 1); ++j) {
        const int av = a[size_t(j)], bv = b[size_t(j)];
        if (k == 0) {
            blend[size_t(j)] = std::uint8_t(av);
        } else if (k == 256) {
            blend[size_t(j)] = std::uint8_t(bv);
        } else {
            // Each product is truncated separately: a = 10, b = 20, k = 64 gives m = 192 and 20 +
            // 7 - 15 = 12.
            blend[size_t(j)] = std::uint8_t(bv + av * m / 256 - bv * m / 256);
        }
    }
    WriteColourTable(blend, first, last);
    return 1;
}

int FillScreen(int colour) {
    auto pixels = platform::Pixels();
    const int rows = State().maxY + 1;
    // In text mode bytesPerRow is 0, so nothing is filled; the minimum also keeps the fill within
    // the pixels provided.
    const size_t count = std::min(pixels.size(), size_t(State().bytesPerRow) * size_t(rows));
    std::fill_n(pixels.begin(), count, std::uint8_t(colour));
    return 1;
}

int GetMaxX() {
    return State().maxX;
}
int GetMaxY() {
    return State().maxY;
}

}  // namespace graphics
