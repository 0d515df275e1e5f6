// PCX pictures through the files: the bytes SavePcx writes, what ShowPcx draws from good and
// damaged files, and what ReadPcxInfo reports.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using graphics::Palette768;

constexpr std::uint8_t kUntouched = 0xEE;

// A PCX header written field by field from the file format's table, so that the tests do
// not lean on the encoder's own header code.
Bytes Header(int xmin, int ymin, int xmax, int ymax, int bytesPerRow, int hres = 320,
             int vres = 200, int version = 5, int encoding = 1, int bitsPerPixel = 8) {
    Bytes h(128, 0);
    auto word = [&h](size_t at, int v) {
        h[at] = std::uint8_t(v & 0xFF);
        h[at + 1] = std::uint8_t((v >> 8) & 0xFF);
    };
    h[0] = 0x0A;
    h[1] = std::uint8_t(version);
    h[2] = std::uint8_t(encoding);
    h[3] = std::uint8_t(bitsPerPixel);
    word(4, xmin);
    word(6, ymin);
    word(8, xmax);
    word(10, ymax);
    word(12, hres);
    word(14, vres);
    h[65] = 1;
    word(66, bytesPerRow);
    word(68, 1);
    return h;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Repeat(std::uint8_t value, size_t n) {
    return Bytes(n, value);
}

// A colour table of 6-bit values with every entry different from its neighbours.
Palette768 TestTable() {
    Palette768 p;
    for (size_t i = 0; i < p.size(); ++i) p[i] = std::uint8_t((i * 7 + i / 3) % 64);
    return p;
}

// The trailer SavePcx must write for a colour table: 0Ch and every component times 4.
Bytes Trailer(const Palette768& table) {
    Bytes t{0x0C};
    for (std::uint8_t v : table) t.push_back(std::uint8_t(v * 4));
    return t;
}

class PcxTest : public testsupport::HeadlessTest {
  protected:
    void SetUp() override {
        graphics::DetectAdapter();
        graphics::SetMode320x200();
    }

    static std::span<std::uint8_t> Screen() { return platform::Pixels(); }
    static int Stride() { return platform::PixelWidth(); }
    static std::uint8_t& At(int x, int y) { return Screen()[size_t(y * Stride() + x)]; }
    static void Fill(std::uint8_t v) { std::fill(Screen().begin(), Screen().end(), v); }
    static void Scramble(unsigned seed) {
        std::mt19937 gen(seed);
        for (auto& p : Screen()) p = std::uint8_t(gen());
    }
    static Bytes Snapshot() { return Bytes(Screen().begin(), Screen().end()); }

    Bytes File(const std::string& name) const { return testsupport::ReadBytes(dir() / name); }
    void Write(const std::string& name, const Bytes& bytes) const {
        testsupport::WriteBytes(dir() / name, bytes);
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir() / name); }
    size_t EntriesInDir() const {
        return size_t(std::distance(std::filesystem::directory_iterator(dir()), {}));
    }
};

// ---- SavePcx ------------------------------------------------------------------------------

TEST_F(PcxTest, SavePcxEncodesEachCaseByteForByte) {
    // Each picture is two equal rows of `row` at the top left; the file must be exactly the
    // header, the two encoded rows, 0Ch and the colour table times 4.
    struct Case {
        const char* what;
        Bytes row;
        Bytes encoded;
    };
    const Case cases[] = {
        {"run of 2", {5, 5}, {0xC2, 5}},
        {"run of 63, then the pad byte", Repeat(7, 63), {0xFF, 7, 0}},
        {"run of 63 that takes in the pad byte", Repeat(0, 63), {0xFF, 0, 0}},
        {"run of 64: 63 and a single", Repeat(7, 64), {0xFF, 7, 7}},
        {"run of 67: 63 and 4, then the pad byte", Repeat(7, 67), {0xFF, 7, 0xC4, 7, 0}},
        {"run of 64 high bytes: single gets its count", Repeat(0xC5, 64), {0xFF, 0xC5, 0xC1, 0xC5}},
        {"singles below C0h as they are", {1, 2, 3, 0xBF}, {1, 2, 3, 0xBF}},
        {"singles at or above C0h", {0xC0, 0xFF, 0xC1, 0}, {0xC1, 0xC0, 0xC1, 0xFF, 0xC1, 0xC1, 0}},
        {"runs between singles", {9, 0xC0, 0xC0, 9, 9, 9, 1}, {9, 0xC2, 0xC0, 0xC3, 9, 1, 0}},
        {"odd width gets a pad byte", {1, 2, 3}, {1, 2, 3, 0}},
        {"the pad byte joins a run of its value", {4, 0, 0}, {4, 0xC3, 0}},
    };
    const Palette768 table = TestTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(0x33);
        graphics::SetPalette(table, 0, 255);
        const int width = int(c.row.size());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) At(x, y) = c.row[size_t(x)];
        ASSERT_EQ(graphics::SavePcx(0, 0, width - 1, 1, "case.pcx"), 1);
        const int bytesPerRow = width + (width & 1);
        const Bytes file = File("case.pcx");
        ASSERT_EQ(file.size(), 128 + 2 * c.encoded.size() + 769);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 128), Header(0, 0, width - 1, 1, bytesPerRow));
        EXPECT_EQ(Bytes(file.begin() + 128, file.end() - 769), Cat({c.encoded, c.encoded}));
        EXPECT_EQ(Bytes(file.end() - 769, file.end()), Trailer(table));
    }
}

TEST_F(PcxTest, SavePcxStartsEveryRowAfresh) {
    // Row 0 ends inside a run of 9s and row 1 goes on with 9s: two runs, not one.
    const Bytes rows[] = {{1, 9, 9, 9}, {9, 9, 2, 2}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) At(10 + x, 20 + y) = rows[y][size_t(x)];
    ASSERT_EQ(graphics::SavePcx(10, 20, 13, 21, "rows.pcx"), 1);
    const Bytes file = File("rows.pcx");
    ASSERT_GE(file.size(), 128u + 769u);
    const Bytes data(file.begin() + 128, file.end() - 769);
    EXPECT_EQ(data, (Bytes{1, 0xC3, 9, 0xC2, 9, 0xC2, 2}));
}

TEST_F(PcxTest, SavePcxHeadersFollowTheScreenMode) {
    struct Case {
        const char* what;
        int (*mode)();
        int width, height, hres, vres;
    };
    const Case cases[] = {
        {"tile in 320 x 200", graphics::SetMode320x200, 78, 65, 320, 200},
        {"tile in 640 x 480", graphics::SetMode640x480, 78, 65, 640, 480},
        {"whole 320 x 200 screen", graphics::SetMode320x200, 320, 200, 320, 200},
        {"320 x 200 in 640 x 480", graphics::SetMode640x480, 320, 200, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.mode(), 1);
        ASSERT_EQ(graphics::SavePcx(0, 0, c.width - 1, c.height - 1, "h.pcx"), 1);
        const Bytes file = File("h.pcx");
        ASSERT_GE(file.size(), 128u);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 128),
                  Header(0, 0, c.width - 1, c.height - 1, c.width, c.hres, c.vres));
        // A freshly set mode is all colour 0: every row is runs of 63 and a remainder.
        EXPECT_EQ(file.size(),
                  128u + size_t(c.height) * (c.width / 63 * 2 + (c.width % 63 ? 2 : 0)) + 769u);
    }
}

TEST_F(PcxTest, SavePcxRefusesBadRectanglesAndCreatesNothing) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"one pixel wide", 5, 5, 5, 50},     {"one pixel high", 5, 5, 50, 5},
        {"corners reversed", 50, 50, 5, 5},  {"left of the screen", -1, 0, 10, 10},
        {"above the screen", 0, -1, 10, 10}, {"right of the screen", 0, 0, 320, 10},
        {"below the screen", 0, 0, 10, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(graphics::SavePcx(c.x1, c.y1, c.x2, c.y2, "bad.pcx"), -1);
        EXPECT_FALSE(Exists("bad.pcx"));
    }
    graphics::SetTextMode();
    EXPECT_EQ(graphics::SavePcx(0, 0, 10, 10, "bad.pcx"), -1);
    EXPECT_EQ(EntriesInDir(), 0u);
}

TEST_F(PcxTest, SavePcxReplacesALongerFileWhole) {
    Write("old.pcx", Repeat(0x55, 100000));
    ASSERT_EQ(graphics::SavePcx(0, 0, 9, 9, "OLD.PCX"), 1);
    const Bytes file = File("old.pcx");
    EXPECT_EQ(file.size(), 128u + 10u * 2u + 769u);
    EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(PcxTest, SavePcxReturnsZeroWhenTheFileCannotBeCreated) {
    std::filesystem::create_directory(dir() / "taken");
    EXPECT_EQ(graphics::SavePcx(0, 0, 9, 9, "taken"), 0);
    EXPECT_EQ(graphics::SavePcx(0, 0, 9, 9, "..\\outside.pcx"), 0);
    EXPECT_EQ(graphics::SavePcx(0, 0, 9, 9, "nodir\\x.pcx"), 0);
    platform::InjectFault(platform::FaultKind::Create, 1);
    EXPECT_EQ(graphics::SavePcx(0, 0, 9, 9, "full.pcx"), 0);
    EXPECT_FALSE(Exists("full.pcx"));
    EXPECT_EQ(platform::OpenFileCount(), 0);
}

TEST_F(PcxTest, AFailedWriteEndsTheProgramAndLeavesNoFile) {
    Scramble(3);
    platform::InjectFault(platform::FaultKind::Write, 2);
    EXPECT_THROW(graphics::SavePcx(0, 0, 319, 199, "frame.pcx"), platform::FatalError);
    EXPECT_EQ(platform::OpenFileCount(), 0);
    EXPECT_EQ(EntriesInDir(), 0u);
}

// ---- SavePcx and ShowPcx together ----------------------------------------------------------

TEST_F(PcxTest, ShowPcxDrawsWhatSavePcxSaved) {
    struct Case {
        const char* what;
        int (*mode)();
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"whole 320 x 200 screen", graphics::SetMode320x200, 0, 0, 319, 199},
        {"tile", graphics::SetMode320x200, 80, 67, 157, 131},
        {"odd width", graphics::SetMode320x200, 3, 4, 9, 8},
        {"whole 640 x 480 screen", graphics::SetMode640x480, 0, 0, 639, 479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.mode();
        Scramble(7);
        // Long runs too, so that counts are exercised as well as singles.
        for (int y = c.y1; y <= c.y2; y += 3)
            for (int x = c.x1; x <= c.x2; ++x) At(x, y) = std::uint8_t(x / 70);
        const Bytes before = Snapshot();
        ASSERT_EQ(graphics::SavePcx(c.x1, c.y1, c.x2, c.y2, "pic.pcx"), 1);
        Fill(kUntouched);
        ASSERT_EQ(graphics::ShowPcx(graphics::kDrawSet, c.x1, c.y1, "pic.pcx"), 1);
        for (int y = 0; y <= graphics::GetMaxY(); ++y)
            for (int x = 0; x <= graphics::GetMaxX(); ++x) {
                const bool inside = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                const std::uint8_t want = inside ? before[size_t(y * Stride() + x)] : kUntouched;
                ASSERT_EQ(At(x, y), want) << "at " << x << ", " << y;
            }
    }
}

TEST_F(PcxTest, ShowPcxClipsToTheWindowAndCombinesByMode) {
    Scramble(11);
    const Bytes picture = Snapshot();
    ASSERT_EQ(graphics::SavePcx(0, 0, 99, 49, "p.pcx"), 1);
    struct Case {
        const char* what;
        graphics::DrawMode mode;
        int x, y;
    };
    const Case cases[] = {
        {"set, off the top left", graphics::kDrawSet, -30, -20},
        {"set, off the bottom right", graphics::kDrawSet, 260, 170},
        {"exclusive-or", graphics::kDrawXor, 5, 6},
        {"or", graphics::kDrawOr, 100, 100},
        {"and", 7, 17, 3},
        {"nothing", graphics::kDrawNothing, 0, 0},
        {"far outside", graphics::kDrawSet, 30000, -30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scramble(12);
        const Bytes before = Snapshot();
        ASSERT_EQ(graphics::ShowPcx(c.mode, c.x, c.y, "p.pcx"), 1);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const int px = x - c.x, py = y - c.y;
                const std::uint8_t old = before[size_t(y * 320 + x)];
                std::uint8_t want = old;
                if (px >= 0 && px < 100 && py >= 0 && py < 50) {
                    const std::uint8_t pic = picture[size_t(py * 320 + px)];
                    switch (c.mode) {
                        case 0:
                            want = old;
                            break;
                        case 1:
                            want = pic;
                            break;
                        case 2:
                            want = std::uint8_t(old ^ pic);
                            break;
                        case 3:
                            want = std::uint8_t(old | pic);
                            break;
                        default:
                            want = std::uint8_t(old & pic);
                            break;
                    }
                }
                ASSERT_EQ(At(x, y), want) << "at " << x << ", " << y;
            }
    }
}

TEST_F(PcxTest, ShowPcxLeavesTheColourTableAlone) {
    Scramble(5);
    ASSERT_EQ(graphics::SavePcx(0, 0, 63, 63, "p.pcx"), 1);
    const Palette768 table = TestTable();
    graphics::SetPalette(table, 0, 255);
    const platform::ColourTable before = platform::DacTable();
    ASSERT_EQ(graphics::ShowPcx(graphics::kDrawSet, 0, 0, "p.pcx"), 1);
    EXPECT_EQ(platform::DacTable(), before);
}

}  // namespace
