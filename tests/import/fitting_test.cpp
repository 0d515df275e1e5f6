// The fitting the page's import does without FFmpeg, held against what zat import's scaler
// (libswscale, bicubic) makes of the same pictures: cropped, padded and stretched, YUV of
// either matrix and range, and red-green-blue-alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "import/fitting.h"
#include "import/timeline.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

using zatimport::Fit;
using zatimport::Matrix;
using zatimport::PlaneView;
using zatimport::Placement;

// Detail of every scale: smooth ramps, sharp bars, a one-pixel checker and noise.
std::uint8_t Pattern(int x, int y, int channel) {
    // The products wrap as unsigned numbers by design, and the result depends on nothing but
    // position and channel, so each run of the tests draws the same pictures.
    std::uint32_t n = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^
                      std::uint32_t(channel) * 83492791u;
    n = (n ^ (n >> 13)) * 1274126177u;
    // The top four bits give 0 to 15, so the noise runs from -8 to 7.
    const int noise = int(n >> 28) - 8;
    int v = 0;
    switch (channel % 3) {
        // The ramp reaches 255 at x = 1279, the last column of the widest picture here; x = 640
        // gives 127.
        case 0: v = (x * 255) / 1279; break;
        // Bars are 97 pixels wide: x = 96 gives 40, x = 97 gives 220.
        case 1: v = (x / 97) % 2 ? 220 : 40; break;
        default: v = ((x + y) & 1) ? 200 : 60; break;
    }
    // Below row 400 the values are inverted, so taller pictures also change from top to bottom.
    if (y > 400) v = 255 - v;
    // Clamping has to come before the narrowing: 0 - 8 would otherwise wrap to 248.
    return std::uint8_t(std::clamp(v + noise, 0, 255));
}

// Peak signal-to-noise ratio in decibels, higher for closer pictures. The size of a sets the loop,
// so b must hold at least as many bytes.
double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    // Equal pictures leave no error to divide by and get 99. A mean squared error of 0.65 gives
    // about 50, one of 20.6 about 35: the two bounds the tests below use.
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

// What zat import's scaler (its filter and rounding) makes of the placed part: RGBA scaled,
// then put on black.
std::vector<std::uint8_t> BySwscale(const std::uint8_t* const planes[4], const int strides[4],
                                    AVPixelFormat format, int shiftX, int shiftY, int space,
                                    bool full, const Placement& p, int width, int height) {
    // Planes the format does not have stay null.
    const std::uint8_t* cropped[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!planes[i]) continue;
        // The alpha plane, number 3, has full resolution like luma; the two chroma planes alone
        // are subsampled.
        const bool chroma = format != AV_PIX_FMT_RGBA && (i == 1 || i == 2);
        const int bytes = format == AV_PIX_FMT_RGBA ? 4 : 1;
        // Cropping just moves the start of each plane and copies nothing, so the strides of the
        // whole picture stay valid. With a shift of 1, luma column 160 is chroma column 80.
        cropped[i] = planes[i] + std::size_t((chroma ? p.srcY >> shiftY : p.srcY) * strides[i]) +
                     std::size_t((chroma ? p.srcX >> shiftX : p.srcX) * bytes);
    }
    // Scaling to RGBA rather than RGB keeps the alpha, which is needed for the blend on black
    // further down.
    SwsContext* sws = sws_getContext(p.srcW, p.srcH, format, p.outW, p.outH, AV_PIX_FMT_RGBA,
                                     SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                     nullptr, nullptr, nullptr);
    EXPECT_NE(sws, nullptr);
    // RGBA input has no YUV matrix or range to set, which is why its caller can pass 0 for the
    // space.
    if (format != AV_PIX_FMT_RGBA) {
        int *inverse, *table, srcRange, dstRange, brightness, contrast, saturation;
        // The present settings are read first so that the call after it changes the source matrix
        // and range and hands the rest back as it was.
        sws_getColorspaceDetails(sws, &inverse, &srcRange, &table, &dstRange, &brightness,
                                 &contrast, &saturation);
        sws_setColorspaceDetails(sws, sws_getCoefficients(space), full ? 1 : 0, table, dstRange,
                                 brightness, contrast, saturation);
    }
    std::vector<std::uint8_t> rgba(std::size_t(p.outW) * std::size_t(p.outH) * 4);
    std::uint8_t* out[4] = {rgba.data(), nullptr, nullptr, nullptr};
    const int outStride[4] = {p.outW * 4, 0, 0, 0};
    // The whole cropped height goes in as one slice; the output holds the placed part alone, with
    // no borders.
    sws_scale(sws, cropped, strides, 0, p.srcH, out, outStride);
    sws_freeContext(sws);
    // Zero-filled, so whatever the placed part leaves uncovered, such as the bars of a padded
    // picture, is black.
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3, 0);
    for (int y = 0; y < p.outH; ++y)
        for (int x = 0; x < p.outW; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t* in = &rgba[(std::size_t(y) * std::size_t(p.outW) + std::size_t(x)) * 4];
                // Blending on black is colour times alpha over 255, rounded to nearest by the 127:
                // 200 at alpha 128 gives 100, and at alpha 255 stays 200.
                rgb[(std::size_t(y + p.outY) * std::size_t(width) + std::size_t(x + p.outX)) * 3 +
                    std::size_t(c)] = std::uint8_t((in[c] * unsigned(in[3]) + 127) / 255);
            }
    return rgb;
}

// Each case builds one 4:2:0 picture, fits it both ways from the same placement and compares the
// results, so a difference comes from scaling or colour conversion and not from the geometry.
TEST(FittingTest, PicturesAreFittedAsZatImportsScalerFitsThem) {
    struct Case {
        const char* what;
        int width, height;
        Fit fit;
        Matrix matrix;
        int space;  // libswscale's name of the matrix
        bool full;
    };
    const Case cases[] = {
        {"a wide video cropped, BT.601 limited", 1280, 720, Fit::Crop, Matrix::Bt601, SWS_CS_ITU601, false},
        {"a wide video padded, BT.709 limited", 1280, 720, Fit::Pad, Matrix::Bt709, SWS_CS_ITU709, false},
        {"a tall video cropped to its top, BT.601 full range", 720, 1280, Fit::Crop, Matrix::Bt601, SWS_CS_ITU601, true},
        {"a small video stretched larger, BT.709 full range", 160, 90, Fit::Stretch, Matrix::Bt709, SWS_CS_ITU709, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zatimport::Settings s;
        s.fit = c.fit;
        const Placement p = zatimport::Place(c.width, c.height, 1, s);
        // One chroma sample covers 2 x 2 luma samples, so each chroma plane has a quarter of the
        // size; the widths and heights of the cases must be even for that.
        std::vector<std::uint8_t> y(std::size_t(c.width * c.height)),
            u(std::size_t(c.width * c.height / 4)), v(u.size());
        for (int row = 0; row < c.height; ++row)
            for (int x = 0; x < c.width; ++x) {
                // Luma within its range; chroma that varies more slowly.
                y[std::size_t(row * c.width + x)] = std::uint8_t(16 + Pattern(x, row, 0) * 219 / 255);
                // Chroma is written once for each 2 x 2 block, at its top left pixel.
                if (row % 2 == 0 && x % 2 == 0) {
                    // At width 1280, row 2 and x = 4 give sample 1 * 640 + 2 = 642.
                    const std::size_t i = std::size_t((row / 2) * (c.width / 2) + x / 2);
                    // Pattern values 0 to 255 become 16 to 240, the limited range of chroma.
                    // Dividing x by 3 widens the 97-pixel bars to 291 luma columns.
                    u[i] = std::uint8_t(16 + Pattern(x / 3, row / 3, 1) * 224 / 255);
                    v[i] = std::uint8_t(16 + Pattern(x / 5, row / 2, 2) * 224 / 255);
                }
            }
        zatimport::YuvPicture picture;
        // The second value is the bytes from row to row, the last the bytes from sample to sample:
        // 1 in a plane of its own, 4 in interleaved RGBA.
        picture.y = PlaneView{y.data(), c.width, c.width, c.height, 1};
        picture.u = PlaneView{u.data(), c.width / 2, c.width / 2, c.height / 2, 1};
        picture.v = PlaneView{v.data(), c.width / 2, c.width / 2, c.height / 2, 1};
        picture.matrix = c.matrix;
        picture.fullRange = c.full;
        std::vector<std::uint8_t> ours;
        zatimport::FitYuv(picture, p, s.width, s.height, ours);
        const std::uint8_t* planes[4] = {y.data(), u.data(), v.data(), nullptr};
        const int strides[4] = {c.width, c.width / 2, c.width / 2, 0};
        const std::vector<std::uint8_t> theirs = BySwscale(
            planes, strides, AV_PIX_FMT_YUV420P, 1, 1, c.space, c.full, p, s.width, s.height);
        // 50 dB leaves a mean squared error of about 0.65, less than one level in 255.
        EXPECT_GE(Psnr(ours, theirs), 50.0);
        // The same picture read with the other matrix is told apart: the matrix matters here.
        picture.matrix = c.matrix == Matrix::Bt601 ? Matrix::Bt709 : Matrix::Bt601;
        std::vector<std::uint8_t> other;
        zatimport::FitYuv(picture, p, s.width, s.height, other);
        // Without this bound the first one could pass on pictures too grey to show a wrong matrix.
        EXPECT_LT(Psnr(other, theirs), 35.0);
    }
}

TEST(FittingTest, AYuvPictureWithAlphaHasItsTransparentPartsBlack) {
    const int width = 640, height = 480;
    std::vector<std::uint8_t> y(std::size_t(width * height)), a(y.size()),
        u(std::size_t(width * height / 4)), v(u.size());
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            y[std::size_t(row * width + x)] = std::uint8_t(16 + Pattern(x, row, 0) * 219 / 255);
            // Opaque on the right, see-through on the left, half in the middle.
            a[std::size_t(row * width + x)] = x < 200 ? 0 : x < 400 ? 128 : 255;
            if (row % 2 == 0 && x % 2 == 0) {
                // Gentle ramps, u from 60 to 139 across and v from 200 to 81 down, keep chroma
                // within its range.
                u[std::size_t((row / 2) * (width / 2) + x / 2)] = std::uint8_t(60 + x / 8);
                v[std::size_t((row / 2) * (width / 2) + x / 2)] = std::uint8_t(200 - row / 4);
            }
        }
    zatimport::Settings s;
    const Placement p = zatimport::Place(width, height, 1, s);
    zatimport::YuvPicture picture;
    picture.y = PlaneView{y.data(), width, width, height, 1};
    picture.u = PlaneView{u.data(), width / 2, width / 2, height / 2, 1};
    picture.v = PlaneView{v.data(), width / 2, width / 2, height / 2, 1};
    const PlaneView alpha{a.data(), width, width, height, 1};
    // The picture holds a pointer to the view, so the view must live until FitYuv returns. Matrix
    // and range are left at their defaults, which are held against BT.601 limited.
    picture.alpha = &alpha;
    std::vector<std::uint8_t> ours;
    zatimport::FitYuv(picture, p, s.width, s.height, ours);
    const std::uint8_t* planes[4] = {y.data(), u.data(), v.data(), a.data()};
    const int strides[4] = {width, width / 2, width / 2, width};
    const std::vector<std::uint8_t> theirs = BySwscale(planes, strides, AV_PIX_FMT_YUVA420P, 1, 1,
                                                       SWS_CS_ITU601, false, p, s.width, s.height);
    EXPECT_GE(Psnr(ours, theirs), 50.0);
    // Row 100, column 20 of an output 320 pixels wide lies in the see-through left part and must
    // be exactly 0, not merely close.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(ours[(100 * 320 + 20) * 3 + std::size_t(c)], 0) << c;
}

TEST(FittingTest, AnRgbaPictureIsScaledAndItsTransparencyComesOutBlack) {
    const int width = 400, height = 300;
    // Transparent pixels keep pattern colours beneath them, so a fitting that ignored alpha would
    // show them.
    std::vector<std::uint8_t> rgba(std::size_t(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                rgba[std::size_t((y * width + x) * 4 + c)] =
                    c < 3 ? Pattern(x * 3, y, c) : (x < 100 ? 0 : x < 200 ? 128 : 255);
    zatimport::Settings s;
    const Placement p = zatimport::Place(width, height, 1, s);
    // A channel of interleaved pixels is seen as a plane: it starts c bytes in, steps 4 bytes a
    // sample and width * 4 bytes a row.
    const auto view = [&](int c) { return PlaneView{rgba.data() + c, width * 4, width, height, 4}; };
    const PlaneView alpha = view(3);
    std::vector<std::uint8_t> ours;
    zatimport::FitRgba(view(0), view(1), view(2), &alpha, p, s.width, s.height, ours);
    const std::uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {width * 4, 0, 0, 0};
    const std::vector<std::uint8_t> theirs =
        BySwscale(planes, strides, AV_PIX_FMT_RGBA, 0, 0, 0, false, p, s.width, s.height);
    EXPECT_GE(Psnr(ours, theirs), 50.0);
    // The transparent quarter is black, the opaque one keeps its colours.
    EXPECT_EQ(ours[(100 * 320 + 10) * 3], 0);
    EXPECT_EQ(ours[(100 * 320 + 10) * 3 + 1], 0);
    // Both pixels lie in the opaque right part, where the green bars are at least 40 - 8 = 32, so
    // their sum cannot be 0 unless the colours were lost.
    EXPECT_GT(ours[(100 * 320 + 310) * 3 + 1] + ours[(100 * 320 + 300) * 3 + 1], 0);
}

}  // namespace
