/*
 * Builds test containers in memory and reads the screen and colour table back for comparison.
 * PatternPixel links the two halves: FrameBytes stores its values in a picture, and ShownFrame
 * looks for the same values among the screen pixels. Container wraps such pictures in length
 * fields between a signature with palette and an end marker with the count, and DamagedContainers
 * overwrites or cuts a finished one at computed offsets. A change to the layout in Container must
 * therefore be followed in RecordStarts and in those offsets.
 */
#include "tests/zat2/zat2_fixture.h"

#include <algorithm>

#include "platform/display.h"

namespace zat2test {

// The seed shifts every component by 71, modulo 256: component 0 is 71 for seed 1 and 213 for seed
// 3.
Palette768 TestPalette(int seed) {
    Palette768 p{};
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = std::uint8_t((i * 5 + std::size_t(seed) * 71 + i / 3) & 0xFF);
    return p;
}

// Frames differ by 40 per step modulo 256, so frame 7 starts at 280 - 256 = 24. Frames 32 apart
// are identical, so a test must not tell more than 32 apart.
std::uint8_t PatternPixel(int k, int i, int j) {
    return std::uint8_t((k * 40 + i * 3 + j * 7) & 0xFF);
}

namespace {

// Stores the low byte first, as PCX does: 319 becomes 3Fh, 01h.
void Word(Bytes& b, std::size_t at, int v) {
    b[at] = std::uint8_t(v & 0xFF);
    b[at + 1] = std::uint8_t((v >> 8) & 0xFF);
}

}  // namespace

Bytes FrameBytes(int width, int height, int k) {
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    Word(b, 8, width - 1);
    Word(b, 10, height - 1);
    Word(b, 12, 320);
    Word(b, 14, 200);
    b[65] = 1;
    // PCX rows take an even number of bytes, so a width of 79 is stored as 80 with a zero at the
    // end.
    const int bytesPerRow = width + (width % 2);
    Word(b, 66, bytesPerRow);
    Word(b, 68, 1);
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < bytesPerRow; ++i) {
            const std::uint8_t v = i < width ? PatternPixel(k, i, j) : 0;
            // A byte with its two top bits set would be read as a run count, so values from C0h up
            // are preceded by C1h, a run of one.
            if (v >= 0xC0) b.push_back(0xC1);
            b.push_back(v);
        }
    }
    b.push_back(0x0C);
    return b;
}

Bytes PcxFile(int width, int height, int k, const Palette768& palette) {
    Bytes b = FrameBytes(width, height, k);
    b.insert(b.end(), palette.begin(), palette.end());
    return b;
}

// Pads with blanks on the right, so 329 becomes "329" and four blanks. More than 7 digits would be
// cut off.
std::string LengthField(std::int64_t length) {
    std::string f = std::to_string(length);
    f.resize(7, ' ');
    return f;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Container(const std::vector<Bytes>& frames, const Palette768& palette,
                const std::string& count) {
    Bytes c = Text("DLZATS");
    c.insert(c.end(), palette.begin(), palette.end());
    for (const Bytes& f : frames) {
        const Bytes field = Text(LengthField(std::int64_t(f.size())));
        c = Cat({c, field, f, field});
    }
    std::string n = count;
    // An empty count means the real number of frames, zero-filled to 8 digits: 3 gives 00000003.
    // Other text goes in unchanged, so a test can store a wrong count.
    if (n.empty()) {
        n = std::to_string(frames.size());
        n.insert(0, 8 - n.size(), '0');
    }
    return Cat({c, Text("<ENDZAT"), Text(n)});
}

Bytes PatternContainer(int n, int width, int height, const Palette768& palette) {
    std::vector<Bytes> frames;
    for (int k = 1; k <= n; ++k) frames.push_back(FrameBytes(width, height, k));
    return Container(frames, palette);
}

std::vector<std::int64_t> RecordStarts(const std::vector<Bytes>& frames) {
    std::vector<std::int64_t> starts;
    // The first record follows the 6-byte signature and 768 palette bytes. Each record adds 14
    // bytes for its two length fields, so a 329-byte frame 1 puts record 2 at 774 + 329 + 14 =
    // 1117.
    std::int64_t at = 774;
    for (const Bytes& f : frames) {
        starts.push_back(at);
        at += std::int64_t(f.size()) + 14;
    }
    return starts;
}

std::vector<DamagedContainer> DamagedContainers() {
    const Palette768 palette = TestPalette(5);
    std::vector<Bytes> frames;
    for (int k = 1; k <= 3; ++k) frames.push_back(FrameBytes(kDamagedWidth, kDamagedHeight, k));
    const Bytes sound = Container(frames, palette);
    const std::vector<std::int64_t> at = RecordStarts(frames);
    const auto start2 = std::size_t(at[1]);
    const auto trailing2 = start2 + 7 + frames[1].size();
    // Overwrites in place and keeps the file size, so the offsets of all other parts stay valid.
    auto with = [&](std::size_t offset, const std::string& text) {
        Bytes b = sound;
        std::copy(text.begin(), text.end(), b.begin() + std::ptrdiff_t(offset));
        return b;
    };
    auto cut = [&](std::size_t size) {
        return Bytes(sound.begin(), sound.begin() + std::ptrdiff_t(size));
    };
    Bytes notPcx = sound;
    // Only the picture bytes are cleared; both length fields around them still agree.
    std::fill(notPcx.begin() + std::ptrdiff_t(start2 + 7),
              notPcx.begin() + std::ptrdiff_t(trailing2), std::uint8_t(0));
    const Bytes noFrames =
        Cat({Text("DLZATS"), Bytes(palette.begin(), palette.end()), Text("<ENDZAT00000000")});
    return {
        {"sound", sound},
        {"length past the end", with(start2, "9999999")},
        {"zero field inside", with(start2, "0      ")},
        {"fields disagree", with(trailing2, LengthField(std::int64_t(frames[1].size()) + 1))},
        {"count too high", with(sound.size() - 8, "00000009")},
        {"count too low", with(sound.size() - 8, "00000001")},
        {"count not digits", with(sound.size() - 8, "<<<<<<<<")},
        {"no end marker", cut(sound.size() - 15)},
        {"cut in record 3", cut(std::size_t(at[2]) + 17)},
        {"cut in palette", cut(500)},
        {"magic only", cut(6)},
        {"empty file", Bytes{}},
        {"frame 2 not a PCX", notPcx},
        {"no frames", noFrames},
        {"bytes after the count", Cat({sound, Text("xxxxx")})},
        {"record 1 broken", with(774, "9999999")},
    };
}

// Returns the lowest matching frame. The rectangle must lie wholly on the screen, since nothing is
// clipped.
int ShownFrame(int x, int y, int width, int height, int count) {
    const int stride = platform::PixelWidth();
    const auto pixels = platform::Pixels();
    for (int k = 1; k <= count; ++k) {
        bool all = true;
        for (int j = 0; j < height && all; ++j)
            for (int i = 0; i < width && all; ++i)
                all = pixels[std::size_t((y + j) * stride + x + i)] == PatternPixel(k, i, j);
        if (all) return k;
    }
    return 0;
}

// Neighbouring pattern pixels differ by 3, so after this ShownFrame finds no frame wider than one
// pixel.
void PaintScreen(std::uint8_t colour) {
    const auto pixels = platform::Pixels();
    std::fill(pixels.begin(), pixels.end(), colour);
}

std::vector<std::uint8_t> ExpectedTable(const Palette768& palette) {
    std::vector<std::uint8_t> t;
    for (std::uint8_t v : palette) t.push_back(std::uint8_t(v / 4));
    return t;
}

// Returns a copy, so a table taken before an operation can be compared with the one after it.
std::vector<std::uint8_t> CurrentTable() {
    const auto& t = platform::DacTable();
    return std::vector<std::uint8_t>(t.begin(), t.end());
}

DisplayTest::DisplayTest() {
    graphics::DetectAdapter();
    graphics::SetMode320x200();
}

void DisplayTest::Write(const std::string& name, const Bytes& bytes) const {
    std::filesystem::create_directories((dir() / name).parent_path());
    testsupport::WriteBytes(dir() / name, bytes);
}

Bytes DisplayTest::Read(const std::string& name) const {
    return testsupport::ReadBytes(dir() / name);
}

bool DisplayTest::Exists(const std::string& name) const {
    return std::filesystem::exists(dir() / name);
}

std::vector<std::string> DisplayTest::Listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir()))
        names.push_back(std::filesystem::relative(e.path(), dir()).string());
    // Directory iteration has no fixed order; sorting lets two listings be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zat2test
