// Painting the demo animations: a true-colour canvas the scenes paint on, the noise and
// shape helpers they share, and the step down to one 256-colour palette per animation.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/graphics.h"

namespace demo {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;
inline constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator*(Rgb a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
inline Rgb operator*(Rgb a, Rgb b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
inline Rgb Mix(Rgb a, Rgb b, double t) {
    return a * (1 - t) + b * t;
}

// Components from 0 to 1 (brighter values are clipped when the palette is made).
class Canvas {
  public:
    Canvas() : pixels_(std::size_t(kWidth * kHeight)) {}
    Rgb& At(int x, int y) { return pixels_[std::size_t(y * kWidth + x)]; }
    const Rgb& At(int x, int y) const { return pixels_[std::size_t(y * kWidth + x)]; }
    static bool Inside(int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }
    // Lays a colour over a pixel with the given opacity.
    void Over(int x, int y, Rgb c, double alpha) {
        if (Inside(x, y) && alpha > 0) At(x, y) = Mix(At(x, y), c, std::fmin(alpha, 1.0));
    }
    // Adds light to a pixel.
    void Glow(int x, int y, Rgb c) {
        if (Inside(x, y)) At(x, y) = At(x, y) + c;
    }

  private:
    std::vector<Rgb> pixels_;
};

inline double Clamp01(double v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}
inline double SmoothStep(double edge0, double edge1, double v) {
    const double t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}
// How much of a pixel a shape covers, from the signed distance of the pixel's centre to the
// shape's edge (positive inside): a one-pixel soft edge.
inline double Coverage(double insideDistance) {
    return Clamp01(insideDistance + 0.5);
}

// Repeatable chance: a value in [0, 1) for a pair of integers and a seed.
double Hash01(int x, int y, std::uint32_t seed);
// Smooth noise in [0, 1] with features about one unit apart.
double ValueNoise(double x, double y, std::uint32_t seed);
// Noise of several octaves, in [0, 1].
double Fbm(double x, double y, int octaves, std::uint32_t seed);

// Distance from a point to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by);
// Signed distance to the edge of the triangle a-b-c, positive inside (any winding).
double TriangleInside(double px, double py, double ax, double ay, double bx, double by, double cx,
                      double cy);

// A palette for the frames: entry 0 black (the grid of the game), entry 255 white (the
// cursor and the cutter's texts), 254 colours between chosen by median cut over every
// frame, the most used ones first so that run-length coding stores them in one byte.
// 6-bit components.
graphics::Palette768 MakePalette(const std::vector<Canvas>& frames);

// Maps a canvas to colour indices of the palette, with ordered dithering that stays in
// place from frame to frame, so that still parts of a picture do not shimmer.
class Quantizer {
  public:
    explicit Quantizer(const graphics::Palette768& palette);
    void Map(const Canvas& canvas, std::span<std::uint8_t> indices);

  private:
    std::uint8_t Nearest(int r, int g, int b);
    graphics::Palette768 palette_;
    std::vector<std::int16_t> cache_;  // 64 x 64 x 64 six-bit colours; -1 not looked up yet
};

}  // namespace demo
