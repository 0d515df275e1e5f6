#include "import/fitting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace zatimport {

namespace {

// The bicubic kernel of B = 0, C = 0.6 at distance x.
float Cubic(double x) {
    x = std::abs(x);
    if (x < 1) return float((1.4 * x - 2.4) * x * x + 1);
    if (x < 2) return float(((-0.6 * x + 3) * x - 4.8) * x + 2.4);
    return 0;
}

// For each of `count` outputs, the run of source samples it takes and their weights: output
// j is centred on source sample position first + j * step (in samples, 0 the first one's
// centre), and the kernel is widened by `step` when the source is shrunk. Samples outside
// lo..hi take the nearest edge sample's value: their weights go to that sample.
struct Taps {
    int size = 0;
    std::vector<int> start;
    std::vector<float> weight;  // `size` for each output, from its start

    Taps(double first, double step, int count, int lo, int hi) {
        const double widen = std::max(1.0, step);
        size = int(std::ceil(4 * widen)) + 1;
        start.resize(std::size_t(count));
        weight.assign(std::size_t(count) * std::size_t(size), 0);
        for (int j = 0; j < count; ++j) {
            const double centre = first + j * step;
            const int from = int(std::floor(centre - 2 * widen)) + 1;
            const int begin = std::clamp(from, lo, hi);
            start[std::size_t(j)] = begin;
            float* k = &weight[std::size_t(j) * std::size_t(size)];
            double sum = 0;
            for (int t = 0; t < size; ++t) {
                const float w = Cubic((from + t - centre) / widen);
                k[std::clamp(from + t, lo, hi) - begin] += w;
                sum += w;
            }
            if (sum != 0)
                for (int t = 0; t < size; ++t) k[t] = float(k[t] / sum);
        }
    }
};

// The placed part of a plane scaled to the placement's output size, as floating-point
// samples. The plane's samples are 2^shiftX by 2^shiftY of the picture's (chroma); a halved
// sample sits `left` (`top`) of a picture sample past the centre of the first picture sample
// it covers: 0 on it, 0.5 in the middle of its two.
void Scale(const PlaneView& plane, const Placement& p, int shiftX, int shiftY, double left,
           double top, std::vector<float>& out, std::vector<float>& rows) {
    const int w = p.outW, h = p.outH;
    const double fx = 1 << shiftX, fy = 1 << shiftY;
    // Output sample j's centre in the picture is src + (j + 0.5) * step; in the plane's
    // samples that is (that - 0.5 - siting) / f.
    const double stepX = double(p.srcW) / w, stepY = double(p.srcH) / h;
    const double sitingX = shiftX ? left : 0, sitingY = shiftY ? top : 0;
    const int loX = int(std::floor(p.srcX / fx));
    const int hiX = std::clamp(int(std::ceil((p.srcX + p.srcW) / fx)) - 1, loX, plane.width - 1);
    const int loY = int(std::floor(p.srcY / fy));
    const int hiY = std::clamp(int(std::ceil((p.srcY + p.srcH) / fy)) - 1, loY, plane.height - 1);
    const Taps across((p.srcX + 0.5 * stepX - 0.5 - sitingX) / fx, stepX / fx, w, loX, hiX);
    const Taps down((p.srcY + 0.5 * stepY - 0.5 - sitingY) / fy, stepY / fy, h, loY, hiY);
    // Down first, over the columns the scaling across takes: runs of bytes in a row, which
    // the compiler can turn into wide operations; then across.
    const int columns = hiX - loX + 1;
    // (A run across may reach past the last column with weights of 0: room for it.)
    rows.assign(std::size_t(h) * std::size_t(columns) + std::size_t(across.size), 0);
    const std::size_t step = std::size_t(plane.step);
    for (int y = 0; y < h; ++y) {
        float* o = rows.data() + std::size_t(y) * std::size_t(columns);
        const float* k = &down.weight[std::size_t(y) * std::size_t(down.size)];
        const std::uint8_t* line[4] = {};
        float weight[4] = {};
        int taken = 0;
        // Four source rows a pass: a quarter of the loads and stores of the sums.
        const auto pass = [&] {
            for (int i = taken; i < 4; ++i) {
                line[i] = line[0];
                weight[i] = 0;
            }
            const float k0 = weight[0], k1 = weight[1], k2 = weight[2], k3 = weight[3];
            const std::uint8_t *l0 = line[0], *l1 = line[1], *l2 = line[2], *l3 = line[3];
            if (step == 1) {
                int x = 0;
#ifdef __wasm_simd128__
                // Sixteen columns at a time, each lane summed in the same order as one
                // column alone, so that the floats come out the same.
                const v128_t w0 = wasm_f32x4_splat(k0), w1 = wasm_f32x4_splat(k1);
                const v128_t w2 = wasm_f32x4_splat(k2), w3 = wasm_f32x4_splat(k3);
                // The bytes in [from, from + 16) of a row as four vectors of floats.
                const auto widen = [](const std::uint8_t* from, v128_t* to) {
                    const v128_t bytes = wasm_v128_load(from);
                    const v128_t low = wasm_u16x8_extend_low_u8x16(bytes);
                    const v128_t high = wasm_u16x8_extend_high_u8x16(bytes);
                    to[0] = wasm_f32x4_convert_u32x4(wasm_u32x4_extend_low_u16x8(low));
                    to[1] = wasm_f32x4_convert_u32x4(wasm_u32x4_extend_high_u16x8(low));
                    to[2] = wasm_f32x4_convert_u32x4(wasm_u32x4_extend_low_u16x8(high));
                    to[3] = wasm_f32x4_convert_u32x4(wasm_u32x4_extend_high_u16x8(high));
                };
                for (; x + 16 <= columns; x += 16) {
                    v128_t a[4], b[4], c[4], d[4];
                    widen(l0 + x, a);
                    widen(l1 + x, b);
                    widen(l2 + x, c);
                    widen(l3 + x, d);
                    for (int q = 0; q < 4; ++q) {
                        v128_t sum = wasm_f32x4_add(wasm_f32x4_mul(w0, a[q]), wasm_f32x4_mul(w1, b[q]));
                        sum = wasm_f32x4_add(sum, wasm_f32x4_mul(w2, c[q]));
                        sum = wasm_f32x4_add(sum, wasm_f32x4_mul(w3, d[q]));
                        float* at = o + x + 4 * q;
                        wasm_v128_store(at, wasm_f32x4_add(wasm_v128_load(at), sum));
                    }
                }
#endif
                for (; x < columns; ++x)
                    o[x] += k0 * float(l0[x]) + k1 * float(l1[x]) + k2 * float(l2[x]) + k3 * float(l3[x]);
            } else {
                for (int x = 0; x < columns; ++x) {
                    const std::size_t at = std::size_t(x) * step;
                    o[x] += k0 * float(l0[at]) + k1 * float(l1[at]) + k2 * float(l2[at]) + k3 * float(l3[at]);
                }
            }
            taken = 0;
        };
        for (int t = 0; t < down.size; ++t) {
            if (k[t] == 0) continue;
            line[taken] = plane.data +
                          std::size_t(down.start[std::size_t(y)] + t) * std::size_t(plane.stride) +
                          std::size_t(loX) * step;
            weight[taken] = k[t];
            if (++taken == 4) pass();
        }
        if (taken > 0) pass();
    }
    out.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const float* in = rows.data() + std::size_t(y) * std::size_t(columns);
        float* o = out.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            const float* k = &across.weight[std::size_t(x) * std::size_t(across.size)];
            const float* from = in + (across.start[std::size_t(x)] - loX);
            // Two sums, so that each addition need not wait for the one before.
            float even = 0, odd = 0;
            int t = 0;
            for (; t + 1 < across.size; t += 2) {
                even += k[t] * from[t];
                odd += k[t + 1] * from[t + 1];
            }
            if (t < across.size) even += k[t] * from[t];
            o[x] = even + odd;
        }
    }
}

// The nearest byte to v (halves up), within 0 to 255.
std::uint8_t Byte(double v) {
    return v <= 0 ? 0 : v >= 255 ? 255 : std::uint8_t(v + 0.5);
}

// Where the fitted picture lands in the output frame, the rest black.
std::uint8_t* Start(std::vector<std::uint8_t>& rgb, const Placement& p, int width, int height) {
    rgb.assign(std::size_t(width) * std::size_t(height) * 3, 0);
    return rgb.data() + (std::size_t(p.outY) * std::size_t(width) + std::size_t(p.outX)) * 3;
}

}  // namespace

void FitYuv(const YuvPicture& picture, const Placement& place, int width, int height,
            std::vector<std::uint8_t>& rgb) {
    std::vector<float> y, u, v, opacity, rows;
    // Halved chroma is taken to sit in the middle of the samples it covers, as the
    // desktop's scaler takes it.
    Scale(picture.y, place, 0, 0, 0, 0, y, rows);
    Scale(picture.u, place, picture.shiftX, picture.shiftY, 0.5, 0.5, u, rows);
    Scale(picture.v, place, picture.shiftX, picture.shiftY, 0.5, 0.5, v, rows);
    if (picture.alpha) Scale(*picture.alpha, place, 0, 0, 0, 0, opacity, rows);
    double kr = 0.299, kb = 0.114;
    switch (picture.matrix) {
        case Matrix::Bt601: break;
        case Matrix::Bt709: kr = 0.2126, kb = 0.0722; break;
        case Matrix::Fcc: kr = 0.30, kb = 0.11; break;
        case Matrix::Smpte240: kr = 0.212, kb = 0.087; break;
        case Matrix::Bt2020: kr = 0.2627, kb = 0.0593; break;
    }
    const double kg = 1 - kr - kb;
    const double yScale = picture.fullRange ? 1.0 : 255.0 / 219;
    const double yOffset = picture.fullRange ? 0 : 16;
    const double cScale = picture.fullRange ? 1.0 : 255.0 / 224;
    const double rv = 2 * (1 - kr) * cScale, bu = 2 * (1 - kb) * cScale;
    const double gu = 2 * kb * (1 - kb) / kg * cScale, gv = 2 * kr * (1 - kr) / kg * cScale;
    std::uint8_t* base = Start(rgb, place, width, height);
    for (int row = 0; row < place.outH; ++row) {
        std::uint8_t* o = base + std::size_t(row) * std::size_t(width) * 3;
        for (int x = 0; x < place.outW; ++x, o += 3) {
            const std::size_t i = std::size_t(row) * std::size_t(place.outW) + std::size_t(x);
            const double l = (y[i] - yOffset) * yScale, cb = u[i] - 128, cr = v[i] - 128;
            o[0] = Byte(l + rv * cr);
            o[1] = Byte(l - gu * cb - gv * cr);
            o[2] = Byte(l + bu * cb);
            if (picture.alpha) {
                const unsigned a = Byte(opacity[i]);
                for (int c = 0; c < 3; ++c) o[c] = std::uint8_t((o[c] * a + 127) / 255);
            }
        }
    }
}

void FitRgba(const PlaneView& r, const PlaneView& g, const PlaneView& b, const PlaneView* alpha,
             const Placement& place, int width, int height, std::vector<std::uint8_t>& rgb) {
    std::vector<float> red, green, blue, opacity, rows;
    Scale(r, place, 0, 0, 0, 0, red, rows);
    Scale(g, place, 0, 0, 0, 0, green, rows);
    Scale(b, place, 0, 0, 0, 0, blue, rows);
    if (alpha) Scale(*alpha, place, 0, 0, 0, 0, opacity, rows);
    std::uint8_t* base = Start(rgb, place, width, height);
    for (int row = 0; row < place.outH; ++row) {
        std::uint8_t* o = base + std::size_t(row) * std::size_t(width) * 3;
        for (int x = 0; x < place.outW; ++x, o += 3) {
            const std::size_t i = std::size_t(row) * std::size_t(place.outW) + std::size_t(x);
            const unsigned a = alpha ? Byte(opacity[i]) : 255;
            o[0] = std::uint8_t((Byte(red[i]) * a + 127) / 255);
            o[1] = std::uint8_t((Byte(green[i]) * a + 127) / 255);
            o[2] = std::uint8_t((Byte(blue[i]) * a + 127) / 255);
        }
    }
}

}  // namespace zatimport
