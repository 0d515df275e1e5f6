// Ground for the importer's tests: clips made at test time by the ffmpeg program, the zat
// command run in-process, and containers read back byte by byte from the file format
// (independent of the game's reader).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace importtest {

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// One `zat` command line, run in-process.
Outcome Zat(const std::vector<std::string>& args);

// Runs the ffmpeg program quietly with the arguments (one shell-free word each); true when
// it succeeded.
bool Ffmpeg(const std::vector<std::string>& args);

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // colour indices, row after row
};
struct Container {
    bool sound = false;
    std::string problem;
    std::array<std::uint8_t, 768> palette{};
    std::vector<Frame> frames;
};
// Reads a container and decodes its frames; `sound` false (and a problem) when the bytes
// do not follow the format.
Container ReadContainer(const std::filesystem::path& path);

// Peak signal-to-noise ratio in dB of the 8-bit frames (through their palette) against
// true-colour frames of the same size.
double Psnr(const Container& c, const std::vector<std::vector<std::uint8_t>>& rgb);

// Names in a directory, sorted.
std::vector<std::string> Listing(const std::filesystem::path& dir);

class ImportTest : public testsupport::HeadlessTest {};

}  // namespace importtest
