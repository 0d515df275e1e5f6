/*
 * Provides the noise and shape functions that scenes paint with, and turns finished true-colour
 * canvases into palette indices. The noise builds up in layers: Fbm sums ValueNoise, which blends
 * values of Hash01, so the same arguments give the same picture. MakePalette has to see the frames
 * first, because it chooses the colours from a histogram over them all. A Quantizer made from that
 * palette then maps canvas after canvas, and its cache carries the colours looked up from one to
 * the next. Both steps count colours in 6-bit components, 0 to 63.
 */
#include "tools/demo/demo_art.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace demo {

// Unsigned arithmetic wraps around, so negative coordinates are fine. The shifts and
// multiplications spread each input bit over the word.
double Hash01(int x, int y, std::uint32_t seed) {
    std::uint32_t h =
        std::uint32_t(x) * 0x8da6b343u ^ std::uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    // The upper 24 bits divided by 2^24 give at most 16777215 / 16777216, so 1 is never reached.
    return double(h >> 8) / double(1u << 24);
}

double ValueNoise(double x, double y, std::uint32_t seed) {
    // floor, not a plain cast, keeps the cells equally wide below zero: -0.25 lies in cell -1 with
    // a fraction of 0.75.
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const double fx = x - ix, fy = y - iy;
    // The weights have no slope at 0 and 1, so neighbouring cells join without a visible crease. A
    // fraction of 0.25 becomes 0.15625, and 0.5 stays 0.5.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = Hash01(ix, iy, seed) * (1 - sx) + Hash01(ix + 1, iy, seed) * sx;
    const double bottom = Hash01(ix, iy + 1, seed) * (1 - sx) + Hash01(ix + 1, iy + 1, seed) * sx;
    return top * (1 - sy) + bottom * sy;
}

// Dividing by the summed weights keeps the result in range: three octaves weigh 1 + 0.5 + 0.25 =
// 1.75. At least one octave is needed, or the division is 0 / 0.
double Fbm(double x, double y, int octaves, std::uint32_t seed) {
    double sum = 0, weight = 0, amplitude = 1, scale = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += ValueNoise(x * scale, y * scale, seed + std::uint32_t(i) * 101u) * amplitude;
        weight += amplitude;
        amplitude *= 0.5;
        // Not exactly 2, so that the grids of the octaves do not fall on each other.
        scale *= 2.03;
    }
    return sum / weight;
}

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    // t is the place of the nearest point along the segment, held between the ends. When both ends
    // coincide it is 0 and the distance is to that point.
    const double t = length2 > 0 ? Clamp01(((px - ax) * dx + (py - ay) * dy) / length2) : 0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

double TriangleInside(double px, double py, double ax, double ay, double bx, double by, double cx,
                      double cy) {
    // The sign of the cross product tells which way round the corners go, and multiplying by it
    // makes the inner side positive for both.
    const double winding = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0 ? 1 : -1;
    // Distance to each edge's line, positive on the inner side.
    const auto edge = [&](double x0, double y0, double x1, double y1) {
        const double length = std::hypot(x1 - x0, y1 - y0);
        return winding * ((x1 - x0) * (py - y0) - (y1 - y0) * (px - x0)) / length;
    };
    // The smallest of the three decides. For corners (0, 0), (4, 0), (0, 4) and the point (1, 1)
    // they are 1, 1.41 and 1, so the result is 1. Past a corner it is the distance to an edge's
    // line, not to the corner. No two corners may coincide, as the length divides.
    return std::min({edge(ax, ay, bx, by), edge(bx, by, cx, cy), edge(cx, cy, ax, ay)});
}

namespace {

int Six(double v) {
    return int(std::lround(Clamp01(v) * 63));
}

struct Bin {
    std::array<int, 3> c;
    long count;
};

// A run of neighbouring bins that will share one palette entry. axis is the component with the
// widest spread and range is that spread.
struct Box {
    std::size_t first, last;  // bins [first, last)
    long count;
    int axis;
    int range;
};

Box Measure(std::vector<Bin>& bins, std::size_t first, std::size_t last) {
    Box box{first, last, 0, 0, 0};
    std::array<int, 3> low{63, 63, 63}, high{0, 0, 0};
    for (std::size_t i = first; i < last; ++i) {
        box.count += bins[i].count;
        for (int a = 0; a < 3; ++a) {
            low[std::size_t(a)] = std::min(low[std::size_t(a)], bins[i].c[std::size_t(a)]);
            high[std::size_t(a)] = std::max(high[std::size_t(a)], bins[i].c[std::size_t(a)]);
        }
    }
    for (int a = 0; a < 3; ++a)
        if (high[std::size_t(a)] - low[std::size_t(a)] > box.range) {
            box.range = high[std::size_t(a)] - low[std::size_t(a)];
            box.axis = a;
        }
    return box;
}

// Large boxes of many pixels are split first; the square root keeps small bright shapes
// from being starved of colours by the wide background.
double SplitScore(const Box& box) {
    // A box with a single bin cannot be split and gets -1. A range of 10 over 10000 pixels scores
    // 1000, a range of 40 over 400 pixels 800.
    return box.last - box.first < 2 ? -1 : box.range * std::sqrt(double(box.count));
}

constexpr std::array<int, 16> kBayer = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
// How far the dithering moves a colour, in 6-bit steps from one end to the other.
constexpr double kDitherSpan = 2.5;

}  // namespace

// Needs at least one canvas, since an empty histogram would leave a box with no pixels to average.
// Unused entries stay black.
graphics::Palette768 MakePalette(const std::vector<Canvas>& frames) {
    std::vector<long> histogram(64 * 64 * 64);
    for (const Canvas& canvas : frames)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgb& c = canvas.At(x, y);
                // Packs the three components into one index, r * 4096 + g * 64 + b, which the loop
                // below takes apart again.
                ++histogram[std::size_t((Six(c.r) * 64 + Six(c.g)) * 64 + Six(c.b))];
            }
    std::vector<Bin> bins;
    for (std::size_t i = 0; i < histogram.size(); ++i)
        if (histogram[i] > 0)
            bins.push_back({{int(i / 4096), int(i / 64 % 64), int(i % 64)}, histogram[i]});

    constexpr std::size_t kFree = 254;
    std::vector<Box> boxes = {Measure(bins, 0, bins.size())};
    while (boxes.size() < kFree) {
        const auto widest = std::max_element(boxes.begin(), boxes.end(), [](auto& a, auto& b) {
            return SplitScore(a) < SplitScore(b);
        });
        // Even the best box holds a single colour, so the frames have fewer than 254 and each has
        // its own entry.
        if (SplitScore(*widest) < 0) break;
        // A copy, because the box is overwritten by its lower half before the upper half is
        // measured.
        const Box box = *widest;
        const auto begin = bins.begin() + std::ptrdiff_t(box.first);
        const auto end = bins.begin() + std::ptrdiff_t(box.last);
        std::sort(begin, end, [axis = std::size_t(box.axis)](const Bin& a, const Bin& b) {
            return a.c[axis] < b.c[axis];
        });
        // Split where half of the box's pixels lie on either side.
        long seen = 0;
        std::size_t middle = box.first;
        while (middle < box.last - 1 && (seen += bins[middle].count) < box.count / 2) ++middle;
        // Both halves keep at least one bin. With counts 1, 1, 10 the search ends at the last bin,
        // and the clamp moves the cut back in front of it.
        middle = std::clamp(middle + 1, box.first + 1, box.last - 1);
        *widest = Measure(bins, box.first, middle);
        boxes.push_back(Measure(bins, middle, box.last));
    }
    // In PCX a value of 192 or more needs a count byte in front even when it stands alone, so the
    // rarest colours get the high entries.
    std::sort(boxes.begin(), boxes.end(), [](auto& a, auto& b) { return a.count > b.count; });

    graphics::Palette768 palette{};
    for (std::size_t k = 0; k < boxes.size(); ++k)
        for (std::size_t a = 0; a < 3; ++a) {
            double sum = 0;
            for (std::size_t i = boxes[k].first; i < boxes[k].last; ++i)
                sum += double(bins[i].c[a]) * double(bins[i].count);
            palette[(k + 1) * 3 + a] = std::uint8_t(std::lround(sum / double(boxes[k].count)));
        }
    palette[255 * 3] = palette[255 * 3 + 1] = palette[255 * 3 + 2] = 63;
    return palette;
}

Quantizer::Quantizer(const graphics::Palette768& palette)
    : palette_(palette), cache_(64 * 64 * 64, -1) {}

std::uint8_t Quantizer::Nearest(int r, int g, int b) {
    // A reference, so the assignment at the end fills the cache. The components must be 0 to 63.
    std::int16_t& cached = cache_[std::size_t((r * 64 + g) * 64 + b)];
    if (cached >= 0) return std::uint8_t(cached);
    long best = -1;
    int bestIndex = 0;
    for (int i = 0; i < 256; ++i) {
        const long dr = r - palette_[std::size_t(i) * 3];
        const long dg = g - palette_[std::size_t(i) * 3 + 1];
        const long db = b - palette_[std::size_t(i) * 3 + 2];
        // Green counts most and blue least, as the eye sees differences.
        const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        // On a tie the lower entry stays, so black maps to 0 and not to an unused entry.
        if (best < 0 || d < best) {
            best = d;
            bestIndex = i;
        }
    }
    cached = std::int16_t(bestIndex);
    return std::uint8_t(bestIndex);
}

void Quantizer::Map(const Canvas& canvas, std::span<std::uint8_t> indices) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The offset depends on the pixel's place alone. It runs from (0.5 / 16 - 0.5) * 2.5 =
            // -1.17 to +1.17 six-bit steps, and Six clips what leaves the range.
            const double offset =
                ((kBayer[std::size_t((y % 4) * 4 + x % 4)] + 0.5) / 16 - 0.5) * kDitherSpan / 63;
            const Rgb& c = canvas.At(x, y);
            indices[std::size_t(y * kWidth + x)] =
                Nearest(Six(c.r + offset), Six(c.g + offset), Six(c.b + offset));
        }
}

}  // namespace demo
