// PCX files exchanged with a common image tool: what SavePcx writes must open there pixel for
// pixel and colour for colour, and what the tool writes must draw here. Skipped on a machine
// without ImageMagick.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/display.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Output of a command, or "" when it could not run.
std::string Capture(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        // A command that ends with an error status gives "" even if it had printed something, so
        // callers never compare part of an answer.
        if (::pclose(p) != 0) out.clear();
    }
    return out;
}

// The command runs once per process and the static keeps its answer. The version line itself is
// looked for, so another program named convert does not count.
bool HaveImageMagick() {
    static const bool have =
        Capture("convert -version 2>/dev/null").find("Version: ImageMagick") != std::string::npos;
    return have;
}

// Single quotes make the shell take spaces and signs such as $ in the path literally.
std::string Quoted(const std::filesystem::path& p) {
    std::string quoted(1, '\'');
    quoted += p.string();
    quoted += '\'';
    return quoted;
}

class PcxInteropTest : public testsupport::HeadlessTest {
  protected:
    void SetUp() override {
        // The skip returns from SetUp at once, so neither the mode is set nor the test's body run.
        if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
        graphics::DetectAdapter();
        graphics::SetMode320x200();
    }
    static std::uint8_t& At(int x, int y) {
        return platform::Pixels()[size_t(y * platform::PixelWidth() + x)];
    }
};

TEST_F(PcxInteropTest, SavedFilesOpenInTheImageTool) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"tile", 1, 1, 78, 65},
        {"whole screen", 0, 0, 319, 199},
        {"odd width", 5, 7, 83, 19},
    };
    graphics::Palette768 table;
    std::mt19937 gen(4);
    // Components stay in 0 to 63 because the file holds them times 4: the largest becomes 252 and
    // still fits a byte.
    for (auto& v : table) v = std::uint8_t(gen() % 64);
    graphics::SetPalette(table, 0, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every fourth row has runs of 20 pixels with the values C0h to CFh (x / 20 goes from 0 to
        // 15), which as bytes look like counts.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                At(x, y) = std::uint8_t(y % 4 == 0 ? x / 20 + 0xC0 : gen());  // runs and singles
        ASSERT_EQ(graphics::SavePcx(c.x1, c.y1, c.x2, c.y2, "saved.pcx"), 1);
        const int w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
        EXPECT_EQ(Capture("identify -format '%w %h' " + Quoted(dir() / "saved.pcx")),
                  std::to_string(w) + " " + std::to_string(h));
        // The output is bare 8-bit red, green and blue without a header, so pixel (x, y) starts at
        // byte (y * w + x) * 3.
        ASSERT_EQ(std::system(("convert " + Quoted(dir() / "saved.pcx") +
                               " -depth 8 rgb:" + Quoted(dir() / "saved.rgb"))
                                  .c_str()),
                  0);
        const Bytes rgb = testsupport::ReadBytes(dir() / "saved.rgb");
        ASSERT_EQ(rgb.size(), size_t(w * h * 3));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The index comes from the screen and its colour from the table in memory, so one
                // comparison covers both the pixel data and the palette of the file.
                const std::uint8_t index = At(c.x1 + x, c.y1 + y);
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(rgb[size_t((y * w + x) * 3 + k)], table[size_t(index * 3 + k)] * 4)
                        << "pixel " << x << ", " << y;
            }
    }
}

TEST_F(PcxInteropTest, FilesTheImageToolWritesAreDrawn) {
    struct Case {
        const char* what;
        int w, h, colours;
    };
    const Case cases[] = {
        {"tile, 40 colours", 78, 65, 40},
        {"odd width, 200 colours", 79, 13, 200},
        {"whole screen, 256 colours", 320, 200, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 gen(9);
        std::vector<std::array<std::uint8_t, 3>> colours(size_t(c.colours));
        for (auto& rgb : colours)
            for (auto& v : rgb) v = std::uint8_t(gen());
        // Stripes of one colour (runs) and noise (singles), every colour used.
        Bytes ppm;
        const std::string head = "P6 " + std::to_string(c.w) + " " + std::to_string(c.h) + " 255\n";
        ppm.assign(head.begin(), head.end());
        std::vector<int> picture;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // The first pixels take the indices 0, 1, 2 and so on until each was used once:
                // 200 colours in rows of 79 fill rows 0 and 1 and 42 pixels of row 2. After that,
                // rows divisible by 3 get stripes nine pixels wide.
                const int i = (y * c.w + x) < c.colours ? (y * c.w + x)
                              : y % 3 == 0              ? (x / 9) % c.colours
                                                        : int(gen() % unsigned(c.colours));
                picture.push_back(i);
                ppm.insert(ppm.end(), colours[size_t(i)].begin(), colours[size_t(i)].end());
            }
        testsupport::WriteBytes(dir() / "in.ppm", ppm);
        ASSERT_EQ(std::system(("convert " + Quoted(dir() / "in.ppm") + " -type Palette " +
                               Quoted(dir() / "tool.pcx"))
                                  .c_str()),
                  0);

        int width = 0, height = 0, count = 0;
        graphics::Palette768 palette{};
        ASSERT_EQ(graphics::ReadPcxInfo("tool.pcx", width, height, count, palette), 1);
        EXPECT_EQ(width, c.w);
        EXPECT_EQ(height, c.h);
        // The count is 256 for the picture of 40 colours too: it does not tell how many are in
        // use.
        EXPECT_EQ(count, 256);
        std::fill(platform::Pixels().begin(), platform::Pixels().end(), std::uint8_t(0));
        ASSERT_EQ(graphics::ShowPcx(graphics::kDrawSet, 0, 0, "tool.pcx"), 1);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // The tool may number the colours in its own order, so the drawn index is looked
                // up in the file's palette and only the colour is compared.
                const size_t index = At(x, y);
                const auto& want = colours[size_t(picture[size_t(y * c.w + x)])];
                for (size_t k = 0; k < 3; ++k)
                    ASSERT_EQ(palette[index * 3 + k], want[k]) << "pixel " << x << ", " << y;
            }
    }
}

}  // namespace
