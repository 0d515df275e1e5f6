// Decoded source pictures fitted onto the output as the desktop importer fits them, free of
// any decoder, for the page's import, whose pictures come from the browser: YUV turned into
// red, green and blue with the matrix and range the picture declares (BT.601 when it
// declares none), and the placed part of the picture scaled with the same bicubic filter
// (B = 0, C = 0.6, widened by the scale when shrinking), each plane on its own before the
// colours are made, then put on black where the fit leaves room.
#pragma once

#include <cstdint>
#include <vector>

#include "import/timeline.h"

namespace zatimport {

enum class Matrix { Bt601, Bt709, Fcc, Smpte240, Bt2020 };

// One plane of 8-bit samples: `step` bytes from one sample of a row to the next.
struct PlaneView {
    const std::uint8_t* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    int step = 1;
};

// A YUV picture of y.width x y.height; its chroma planes are `shiftX` and `shiftY` times
// halved (0 or 1) across and down.
struct YuvPicture {
    PlaneView y, u, v;
    int shiftX = 1, shiftY = 1;
    Matrix matrix = Matrix::Bt601;
    bool fullRange = false;
    // Its opacity at full size (0 transparent to 255), when it has one: transparent parts
    // come out black, as the desktop's do.
    const PlaneView* alpha = nullptr;
};

// The output frame (width x height red-green-blue bytes) of `picture` placed as `place` says.
void FitYuv(const YuvPicture& picture, const Placement& place, int width, int height,
            std::vector<std::uint8_t>& rgb);

// The same for a picture of red, green, blue and alpha planes (interleaved ones are views
// with a step of 4); `alpha` may be absent. Transparent parts come out black, as the
// desktop's do.
void FitRgba(const PlaneView& r, const PlaneView& g, const PlaneView& b, const PlaneView* alpha,
             const Placement& place, int width, int height, std::vector<std::uint8_t>& rgb);

}  // namespace zatimport
