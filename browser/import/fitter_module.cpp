// The program of a fitting worker (fitter.js): decoded pictures, as the browser lays them
// out, fitted onto the output as the import worker would fit them itself, so that several
// pictures of a video are fitted at once while the import worker picks and keeps them.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fit_picture.h"

extern "C" {

// The picture at `data`, laid out as `info` says (see FitPicture), fitted onto a width x
// height output (fit: 0 crop, 1 pad, 2 stretch) as width x height red-green-blue at `out`.
EMSCRIPTEN_KEEPALIVE void ZfFit(const std::uint8_t* data, const int* info, double pixelAspect,
                                int width, int height, int fit, std::uint8_t* out) {
    zatimport::Settings settings;
    settings.width = width;
    settings.height = height;
    settings.fit = fit == 1 ? zatimport::Fit::Pad
                   : fit == 2 ? zatimport::Fit::Stretch
                              : zatimport::Fit::Crop;
    static std::vector<std::uint8_t> rgb;
    FitPicture(data, info, pixelAspect, settings, rgb);
    std::memcpy(out, rgb.data(), rgb.size());
}

}  // extern "C"

int main() { return 0; }
