/*
 * Decides which part of a source picture fills which part of the output, and how many output
 * frames each source frame becomes. Placement is stateless. The grid fixes its limit when built
 * and then only moves a running count forward, so source frames must come in time order.
 */
#include "import/timeline.h"

#include <algorithm>
#include <cmath>

namespace zatimport {

Placement Place(int sw, int sh, double pixelAspect, const Settings& s) {
    Placement p{0, 0, sw, sh, 0, 0, s.width, s.height};
    // The negated test also catches NaN.
    if (!(pixelAspect > 0)) pixelAspect = 1.0;
    const double aspect = sw * pixelAspect / sh;
    if (s.fit == Fit::Crop) {
        if (aspect > kShownAspect) {
            p.srcW = std::clamp(int(std::lround(sh * kShownAspect / pixelAspect)), 1, sw);
            p.srcX = (sw - p.srcW) / 2;
        } else {
            p.srcH = std::clamp(int(std::lround(sw * pixelAspect / kShownAspect)), 1, sh);
            p.srcY = KeepsTop(sw, sh, pixelAspect, s) ? 0 : (sh - p.srcH) / 2;
        }
    } else if (s.fit == Fit::Pad) {
        if (aspect > kShownAspect) {
            // Scaling by aspect ratios allows for non-square output pixels: 16:9 on 320 x 200 gets
            // 150 rows, 25 down.
            p.outH = std::clamp(int(std::lround(s.height * kShownAspect / aspect)), 1, s.height);
            p.outY = (s.height - p.outH) / 2;
        } else {
            p.outW = std::clamp(int(std::lround(s.width * aspect / kShownAspect)), 1, s.width);
            p.outX = (s.width - p.outW) / 2;
        }
    }
    return p;
}

Grid::Grid(const Settings& s) : start_(s.start), fps_(s.fps), frameCap_(s.frameCap) {
    if (s.duration >= 0) {
        const double wanted = std::ceil(s.duration * s.fps - 1e-9);
        // Taking the minimum before the cast keeps a huge duration from overflowing int.
        limit_ = int(std::min<double>(wanted, s.frameCap));
    } else {
        limit_ = s.frameCap;
    }
}

double Grid::TimeOf(int k) const {
    return start_ + double(k) / fps_;
}

int Grid::Expected(double sourceSeconds) const {
    if (sourceSeconds <= 0) return 0;
    const double left = std::max(0.0, sourceSeconds - start_);
    return std::min(limit_, std::max(1, int(std::ceil(left * fps_ - 1e-9))));
}

// At 10 fps from 0, an end of 0.25 takes frames 0 to 2; a following end of 0.3 takes none.
int Grid::TakeUntil(double end) {
    int count = 0;
    while (picked_ + count < limit_ && TimeOf(picked_ + count) < end - 1e-9) ++count;
    picked_ += count;
    return count;
}

void Grid::NoteBeyond() {
    // A grid filled by a shorter requested duration does not count as capped.
    if (Full() && limit_ == frameCap_) capped_ = true;
}

double StillSeconds(const Settings& settings, std::size_t inputs) {
    return inputs > 1 ? settings.hold : 1 / settings.fps;
}

double DefaultDither(bool stills) {
    return stills ? kStillDither : 0;
}

bool KeepsTop(int sw, int sh, double pixelAspect, const Settings& s) {
    if (!(pixelAspect > 0)) pixelAspect = 1.0;
    return s.fit == Fit::Crop && sw * pixelAspect < sh;
}

}  // namespace zatimport
