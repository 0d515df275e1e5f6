// Ground for the container library's tests: frame pictures and containers built byte by
// byte from the file formats (independent of the packer and the PCX encoder), a display
// in a 256-colour mode, and a way to tell which frame is on the screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "tests/support/test_support.h"

namespace zat2test {

using Bytes = std::vector<std::uint8_t>;
using graphics::Palette768;

// A container palette of 8-bit components; different seeds give different palettes.
Palette768 TestPalette(int seed);

// The colour index of pixel (i, j) of frame k.
std::uint8_t PatternPixel(int k, int i, int j);

// Frame k as a complete 256-colour PCX file: header, rows (every byte stored on its own,
// with a count byte where the value needs one), 0Ch and the palette.
Bytes PcxFile(int width, int height, int k, const Palette768& palette);
// The same without its 768-byte palette: what a container stores.
Bytes FrameBytes(int width, int height, int k);

// A 7-byte length field as the packer writes it.
std::string LengthField(std::int64_t length);

// A container made of the given frame bytes; `count` defaults to the number of frames.
Bytes Container(const std::vector<Bytes>& frames, const Palette768& palette,
                const std::string& count = "");
// A container of frames 1 to n of the given size.
Bytes PatternContainer(int n, int width, int height, const Palette768& palette);

// Offsets of the records of a container built by Container().
std::vector<std::int64_t> RecordStarts(const std::vector<Bytes>& frames);

// Containers as users may bring them: a sound one of three 20 x 10 frames, and that one
// damaged in each of the ways a reader must survive.
inline constexpr int kDamagedWidth = 20;
inline constexpr int kDamagedHeight = 10;
struct DamagedContainer {
    std::string name;
    Bytes bytes;
};
std::vector<DamagedContainer> DamagedContainers();

Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Text(const std::string& text);

// Which of frames 1 to `count` of the given size is on the screen at (x, y); 0 for none.
int ShownFrame(int x, int y, int width, int height, int count);
// Paints the whole screen with one colour, so that a step that shows nothing is seen.
void PaintScreen(std::uint8_t colour);

// The colour table as the slots must leave it for a container palette: every component
// divided by 4.
std::vector<std::uint8_t> ExpectedTable(const Palette768& palette);
std::vector<std::uint8_t> CurrentTable();

// The headless fixture with the 320 x 200 mode set.
class DisplayTest : public testsupport::HeadlessTest {
  protected:
    DisplayTest();
    void Write(const std::string& name, const Bytes& bytes) const;
    Bytes Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Names of everything in the working directory, sorted.
    std::vector<std::string> Listing() const;
};

}  // namespace zat2test
