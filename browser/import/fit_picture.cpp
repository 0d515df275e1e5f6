#include "fit_picture.h"

#include <algorithm>

#include "import/fitting.h"
#include "import/timeline.h"

void FitPicture(const std::uint8_t* data, const int* info, double pixelAspect,
                const zatimport::Settings& settings, std::vector<std::uint8_t>& rgb) {
    const int format = info[0], width = info[1], height = info[2];
    const auto plane = [&](int i, int w, int h, int step) {
        return zatimport::PlaneView{data + info[3 + 2 * i], info[4 + 2 * i], w, h, step};
    };
    const zatimport::Placement place = zatimport::Place(width, height, pixelAspect, settings);
    const int w = settings.width, h = settings.height;
    if (format <= 4) {
        zatimport::YuvPicture picture;
        picture.shiftX = format == 3 ? 0 : 1;
        picture.shiftY = format == 2 || format == 3 ? 0 : 1;
        const int cw = (width + (1 << picture.shiftX) - 1) >> picture.shiftX;
        const int ch = (height + (1 << picture.shiftY) - 1) >> picture.shiftY;
        picture.y = plane(0, width, height, 1);
        if (format == 4) {
            picture.u = plane(1, cw, ch, 2);
            picture.v = picture.u;
            ++picture.v.data;
        } else {
            picture.u = plane(1, cw, ch, 1);
            picture.v = plane(2, cw, ch, 1);
        }
        static constexpr zatimport::Matrix kMatrices[] = {
            zatimport::Matrix::Bt601, zatimport::Matrix::Bt709, zatimport::Matrix::Fcc,
            zatimport::Matrix::Smpte240, zatimport::Matrix::Bt2020};
        picture.matrix = kMatrices[std::clamp(info[11], 0, 4)];
        picture.fullRange = info[12] != 0;
        const zatimport::PlaneView alpha = plane(3, width, height, 1);
        if (format == 1) picture.alpha = &alpha;
        zatimport::FitYuv(picture, place, w, h, rgb);
    } else {
        const bool bgr = format >= 7, alpha = format == 5 || format == 7;
        const zatimport::PlaneView pixels = plane(0, width, height, 4);
        zatimport::PlaneView red = pixels, green = pixels, blue = pixels, opacity = pixels;
        red.data += bgr ? 2 : 0;
        green.data += 1;
        blue.data += bgr ? 0 : 2;
        opacity.data += 3;
        zatimport::FitRgba(red, green, blue, alpha ? &opacity : nullptr, place, w, h, rgb);
    }
}
