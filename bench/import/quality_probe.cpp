// The quantizer alone on raw true-colour frames, measured as the game shows them: reads
// frames of red-green-blue bytes, makes the palette and the indices as zat import does
// without dithering, and prints the PSNR of every frame against the raw frames (from the
// mean squared error over all of them, every palette entry cut to six bits and widened
// back, as the game's colour table shows it) and the quantizer's seconds. A quick measure
// for trying the quantizer; the bench's rows go through zat import and ffmpeg's own filter.
//   quality_probe FRAMES.rgb [WIDTH HEIGHT]   (320 x 200 by default)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "import/import.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s FRAMES.rgb [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    const int width = argc == 4 ? std::atoi(argv[2]) : 320;
    const int height = argc == 4 ? std::atoi(argv[3]) : 200;
    std::ifstream in(argv[1], std::ios::binary);
    if (!in || width <= 0 || height <= 0) {
        std::fprintf(stderr, "%s: cannot read it\n", argv[1]);
        return 1;
    }
    const std::vector<std::uint8_t> raw((std::istreambuf_iterator<char>(in)), {});
    const std::size_t frameBytes = std::size_t(width) * std::size_t(height) * 3;
    const std::size_t count = raw.size() / frameBytes;
    if (count == 0) {
        std::fprintf(stderr, "%s: not one whole frame\n", argv[1]);
        return 1;
    }
    zatimport::Frames frames;
    frames.width = width;
    frames.height = height;
    for (std::size_t f = 0; f < count; ++f)
        frames.Add(std::vector<std::uint8_t>(raw.begin() + std::ptrdiff_t(f * frameBytes),
                                             raw.begin() + std::ptrdiff_t((f + 1) * frameBytes)));
    zatimport::Indexed indexed;
    const auto start = std::chrono::steady_clock::now();
    const std::string failed = zatimport::Quantize(frames, 0, indexed);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!failed.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], failed.c_str());
        return 1;
    }
    auto shown = [](std::uint8_t v) { return (v & 252) + (v >> 6); };
    double squared = 0;
    for (std::size_t f = 0; f < count; ++f) {
        const std::uint8_t* truth = raw.data() + f * frameBytes;
        const std::vector<std::uint8_t>& pixels = indexed.pixels[f];
        for (std::size_t i = 0; i < pixels.size(); ++i)
            for (std::size_t c = 0; c < 3; ++c) {
                const double d = double(shown(indexed.palette[3 * pixels[i] + c])) - truth[3 * i + c];
                squared += d * d;
            }
    }
    const double mse = squared / double(count * frameBytes);
    std::printf("%.3f %.3f\n", mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse), seconds);
}
