/*
 * Builds animations and tile containers whose contents can be recomputed, so that tests can
 * compare files and screen with exact values. A pixel is a hash of its frame number and position:
 * the fixture methods draw it, save it as PCX files with numbered names and pack those into
 * containers, while TileShownAt computes the hash again to recognise a tile. Drawing goes to the
 * current video mode, so the methods that build files first set the mode and palette they need,
 * and they leave that mode on.
 */
#include "tests/puzzle/puzzle_fixture.h"

#include <algorithm>
#include <filesystem>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "platform/display.h"
#include "platform/files/files.h"

namespace puzzletest {

namespace {

// Zeros go in front and nothing is cut: (7, 5) gives 00007, and a value wider than the width keeps
// its digits.
std::string Padded(int value, int width) {
    std::string text = std::to_string(value);
    return std::string(std::size_t(std::max(0, width - int(text.size()))), '0') + text;
}

}  // namespace

graphics::Palette768 TestPalette() {
    graphics::Palette768 p{};
    // These components stop at 49, at least 42 steps in sum from white, so the two bright entries
    // set below stay the nearest.
    for (std::size_t i = 0; i < 256; ++i) {
        p[i * 3] = std::uint8_t(i * 5 % 50);
        p[i * 3 + 1] = std::uint8_t(i * 3 % 50);
        p[i * 3 + 2] = std::uint8_t(i * 7 % 50);
    }
    const auto set = [&p](std::size_t i, int r, int g, int b) {
        p[i * 3] = std::uint8_t(r);
        p[i * 3 + 1] = std::uint8_t(g);
        p[i * 3 + 2] = std::uint8_t(b);
    };
    set(kInk, 62, 62, 62);  // three away from white
    set(230, 62, 63, 61);   // as near, but later
    return p;
}

std::uint8_t FramePixel(int f, int x, int y) {
    std::uint32_t h =
        std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(f) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return std::uint8_t(h);
}

std::uint8_t TilePixel(int k, int f, int x, int y) {
    // Tile k counts its hash frames from 1000 + 100 * k, so tile 2, frame 3 is 1203. With frames
    // from 1 to 100, no two tiles share a hash frame.
    return FramePixel(1000 + 100 * k + f, x, y);
}

// The whole tile rectangle must lie on the screen, as nothing is clipped here.
int TileShownAt(int x, int y, int f) {
    const int width = platform::PixelWidth();
    const auto pixels = platform::Pixels();
    for (int k = 0; k < zatpuzzl::kCells; ++k) {
        bool same = true;
        for (int j = 0; j < zatpuzzl::kTileHeight && same; ++j)
            for (int i = 0; i < zatpuzzl::kTileWidth && same; ++i)
                same = pixels[std::size_t((y + j) * width + x + i)] == TilePixel(k, f, i, j);
        if (same) return k;
    }
    return -1;
}

void DrawFrame(int f) {
    // The mode's own width is the stride, so the 320 x 200 picture also lands unbroken in the
    // corner of the 640 x 480 screen.
    const int width = platform::PixelWidth();
    auto pixels = platform::Pixels();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pixels[std::size_t(y * width + x)] = FramePixel(f, x, y);
}

std::string TileName(int cell) {
    return "t" + Padded(cell, 2);
}

std::string TileFrameName(int cell, int frame) {
    return TileName(cell) + Padded(frame, 5) + ".pcx";
}

Bytes FileBytes(const std::string& relative) {
    return testsupport::ReadBytes(platform::WorkingDirectory() / relative);
}

PuzzleTest::PuzzleTest() {
    graphics::DetectAdapter();
}

PuzzleTest::~PuzzleTest() {
    // The member watcher is destroyed after this body but before the base fixture, so the backend
    // must be switched here.
    zat2::ResetForTesting();
    // The fixture's own backend serves the rest of the tear-down.
    platform::SetBackend(&backend());
}

void PuzzleTest::MakeAnimation(const std::string& name, int frames) {
    graphics::SetMode320x200();
    graphics::SetPalette(TestPalette(), 0, 255);
    for (int f = 1; f <= frames; ++f) {
        DrawFrame(f);
        graphics::SavePcx(0, 0, 319, 199, name + Padded(f, 5) + ".PCX");
    }
    zat2::PackFrames(name, 5);
    // Packing leaves the frame files in place; tests that list the directory expect them gone.
    for (int f = 1; f <= frames; ++f) platform::DeleteFile(name + Padded(f, 5) + ".PCX");
}

void PuzzleTest::CutByHand(const std::string& dir, int frames) {
    using namespace zatpuzzl;
    graphics::SetMode640x480();
    graphics::SetPalette(TestPalette(), 0, 255);
    platform::MakeDirectory(dir);
    for (int f = 1; f <= frames; ++f) {
        DrawFrame(f);
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kColumns; ++col)
                graphics::SavePcx(TileX(col), TileY(row), TileX(col) + 77, TileY(row) + 64,
                                  dir + "\\" + TileFrameName(CellNumber(col, row), f));
    }
    for (int k = 0; k < kCells; ++k) zat2::PackFrames(dir + "\\" + TileName(k), 5);
}

void PuzzleTest::MakeTileContainers(const std::string& dir, int frames) {
    using namespace zatpuzzl;
    graphics::SetMode320x200();
    graphics::SetPalette(TestPalette(), 0, 255);
    platform::MakeDirectory(dir);
    const auto pixels = platform::Pixels();
    for (int k = 0; k < kCells; ++k) {
        for (int f = 1; f <= frames; ++f) {
            for (int y = 0; y < kTileHeight; ++y)
                for (int x = 0; x < kTileWidth; ++x)
                    pixels[std::size_t(y * 320 + x)] = TilePixel(k, f, x, y);
            graphics::SavePcx(0, 0, kTileWidth - 1, kTileHeight - 1,
                              dir + "\\" + TileFrameName(k, f));
        }
        zat2::PackFrames(dir + "\\" + TileName(k), 5);
        for (int f = 1; f <= frames; ++f) platform::DeleteFile(dir + "\\" + TileFrameName(k, f));
    }
    // Clears the last tile drawn, which TileShownAt would otherwise still find at (0, 0).
    graphics::FillScreen(0);
}

std::vector<std::string> PuzzleTest::Listing(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir() / relative))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted for comparison.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace puzzletest
