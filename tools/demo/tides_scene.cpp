// TIDES: a bay at sunset. A lighthouse on the cliff at the left sweeps its beam round once
// per loop, a sailing boat rocks on the waves, gulls fly their rounds under drifting
// clouds, and the low sun on the right scatters glitter over the water. The sky shades from
// night blue at the top left to gold at the sun, the sea from green shadow to copper.
#include <algorithm>
#include <cmath>

#include "tools/demo/demo_scenes.h"

namespace demo {

namespace {

// The last sky row is 117, and row 118 already belongs to the sea. The sun's centre, the clouds'
// light and the surf at the cliff are all placed from these constants.
constexpr double kHorizon = 118;
constexpr double kSunX = 252;
constexpr double kSunRadius = 19;
// The tower is centred on kLampX, but the lighthouse's pixel ranges, glazing bars and roof corners
// are plain numbers, so moving the lamp means changing those as well.
constexpr double kLampX = 31, kLampY = 28;

double Across(int x) {
    return x / double(kWidth - 1);
}

Rgb Sky(int x, int y) {
    // v runs from 0 at the top to just under 1 at the horizon. Both ramps give `middle` at v =
    // 0.55, about row 65, so no edge shows there.
    const double v = y / kHorizon;
    const Rgb zenith{0.07, 0.07, 0.28}, middle{0.48, 0.20, 0.46}, low{1.0, 0.56, 0.30};
    Rgb c = v < 0.55 ? Mix(zenith, middle, v / 0.55) : Mix(middle, low, (v - 0.55) / 0.45);
    c = c * Mix(Rgb{0.70, 0.78, 1.10}, Rgb{1.08, 1.0, 0.90}, Across(x));
    const double d = std::hypot(x - kSunX, y - kHorizon);
    // Two halos around the sun, a tight bright one and a wide faint one, tie the sky's gold to the
    // place where the disc is drawn.
    return c + Rgb{1.0, 0.62, 0.30} * (std::exp(-d / 50) * 0.8 + std::exp(-d / 150) * 0.22);
}

Rgb Sea(int x, int y, double phase) {
    // p is 0 at the horizon and 1 in the bottom row. A row above the horizon would make it
    // negative, and std::pow(p, 0.55) would then give NaN.
    const double p = (y - kHorizon) / (kHeight - 1 - kHorizon);
    // Stands in for distance: 12.5 at the horizon, about 0.93 at the bottom. The 0.08 avoids a
    // division by zero, and the steep change near the horizon crowds the waves together there.
    const double far = 1 / (p + 0.08);
    Rgb c = Mix(Rgb{0.66, 0.40, 0.40}, Rgb{0.03, 0.13, 0.24}, std::pow(p, 0.55));
    c = c * Mix(Rgb{0.60, 1.15, 1.05}, Rgb{1.25, 0.92, 0.75}, Across(x));
    // Rolling waves: each one moves a whole number of wavelengths per loop.
    const double w = 0.5 * std::sin(x * 0.021 * std::pow(far, 0.7) + far * 2.6 - 2 * phase) +
                     0.3 * std::sin(x * 0.053 * std::pow(far, 0.7) - far * 1.7 + 3 * phase + 1.3) +
                     0.2 * std::sin(far * 5.1 + phase);
    // The three wave weights add up to 1, so w stays within -1 to 1 and this factor within 0.52 to
    // 1.12.
    c = c * (0.82 + 0.30 * w);
    c = c + Rgb{0.95, 0.62, 0.50} * (SmoothStep(0.5, 0.9, w) * 0.30 * (1 - 0.6 * p));
    // The sun's path on the water widens towards the viewer and glitters.
    const double width = 5 + 48 * p;
    // A bell curve across the row: its width is 5 pixels at the horizon and 53 in the bottom row.
    const double path = std::exp(-std::pow((x - kSunX) / width, 2));
    // Glitter is decided per cell of 3 x 2 pixels, so a whole cell flashes together.
    const int cellX = int(std::floor(x / 3.0)), cellY = y / 2;
    // The floor keeps the rate a whole number, so each cell is back at its first brightness when
    // the loop closes. The max below cuts off the sine's negative half, which the even power would
    // otherwise turn into a second flash.
    const double rate = 1 + std::floor(Hash01(cellX, cellY, 91) * 3);
    const double sparkle =
        std::pow(std::max(0.0, std::sin(rate * phase + 2 * kPi * Hash01(cellX, cellY, 93))), 6);
    return c + Rgb{1.0, 0.78, 0.42} * (path * (0.20 + 1.0 * sparkle));
}

void PaintSkyAndSea(Canvas& c, double phase) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) c.At(x, y) = y < kHorizon ? Sky(x, y) : Sea(x, y, phase);
    // A few stars still out where the sky is darkest.
    for (int i = 0; i < 45; ++i) {
        const int x = int(Hash01(i, 1, 77) * 190), y = int(Hash01(i, 2, 77) * 48);
        // Fades the stars towards the right and downwards: in the leftmost column, row 30 has half
        // the strength of row 0.
        const double fade = (1 - Across(x)) * (1 - y / 60.0);
        const double twinkle = 0.6 + 0.4 * std::sin((1 + i % 2) * phase + 6 * Hash01(i, 3, 77));
        c.Glow(x, y, Rgb{0.8, 0.8, 1.0} * (0.55 * fade * twinkle));
    }
    // The sun, half set.
    for (int y = int(kHorizon - kSunRadius - 1); y < kHorizon; ++y)
        for (int x = int(kSunX - kSunRadius - 1); x <= int(kSunX + kSunRadius + 1); ++x) {
            // Measured from a centre on the horizon, while the rows stop short of it, so only the
            // upper half of the disc is drawn.
            const double d = std::hypot(x - kSunX, y - kHorizon);
            const Rgb disc = Mix(Rgb{1.0, 0.98, 0.80}, Rgb{1.0, 0.70, 0.35}, d / kSunRadius);
            c.Over(x, y, disc, Coverage(kSunRadius - d));
        }
}

struct Cloud {
    // Centre, then half the width and half the height of the cloud's ellipse, before drift and
    // noise.
    double x, y, w, h;
    std::uint32_t seed;
};

void PaintClouds(Canvas& c, double phase) {
    const Cloud clouds[] = {{118, 30, 62, 13, 3},
                            {206, 54, 52, 9, 5},
                            {292, 22, 46, 11, 7},
                            {64, 100, 34, 5, 11},
                            {168, 96, 74, 5, 13}};
    int i = 0;
    for (const Cloud& k : clouds) {
        // A swing of 4 pixels either way returns to its start without any wrapping at the
        // picture's edge. The running i sets each cloud one radian apart from the one before.
        const double drift = 4 * std::sin(phase + i++);
        for (int y = int(k.y - k.h * 2); y <= int(k.y + k.h * 2); ++y)
            for (int x = int(k.x - k.w * 1.3); x <= int(k.x + k.w * 1.3); ++x) {
                if (!Canvas::Inside(x, y)) continue;
                const double dx = (x - k.x - drift) / k.w, dy = (y - k.y) / k.h;
                const double body = 1 - dx * dx - dy * dy;
                // Sampled at x - drift so that the puffs travel with their cloud; with plain x the
                // outline would slide through a fixed pattern.
                const double puff = Fbm((x - drift) / 14.0, y / 6.0, 4, k.seed);
                // The noise pushes the ellipse's edge in or out, which makes it ragged. The loop's
                // box is larger than the ellipse to leave room for this and for the drift.
                const double alpha = SmoothStep(0.05, 0.45, body + (puff - 0.5) * 0.9);
                if (alpha <= 0) continue;
                // Lit from below by the low sun, the more the nearer it is.
                const double under = SmoothStep(-0.6, 0.9, dy);
                const double near = std::exp(-std::fabs(x - kSunX) / 120);
                const Rgb colour =
                    Mix(Rgb{0.40, 0.28, 0.50}, Rgb{1.0, 0.58, 0.42} * (0.6 + 0.5 * near), under);
                c.Over(x, y, colour, alpha * 0.92);
            }
    }
}

// The row of the cliff's upper edge in column x. Right of x = 48 it falls away ever faster: at x =
// 98 the last term alone lowers it by 75 pixels. The lighthouse takes its footing from here too.
double CliffTop(double x) {
    return 70 + 2.5 * std::sin(x * 0.2) + 12 * (Fbm(x / 11.0, 1.5, 3, 67) - 0.5) +
           0.03 * std::pow(std::max(0.0, x - 48), 2);
}
// The column of the cliff's right edge in row y. Below the horizon it draws back to the left by
// 0.22 pixels per row.
double CliffRight(double y) {
    return 100 - 0.22 * std::max(0.0, y - kHorizon) + 7 * (Fbm(y / 8.0, 0.5, 3, 61) - 0.5);
}

void PaintCliff(Canvas& c, double phase) {
    for (int y = 40; y < kHeight; ++y)
        for (int x = 0; x < 120; ++x) {
            const double top = CliffTop(x), right = CliffRight(y);
            // Positive inside the rock, negative outside, by the nearer of the two edges. Pixels
            // down to -2 still go on to the rock code, so that Coverage can soften the outline.
            const double inside = std::min(y - top, right - x);
            if (inside < -2) {
                // Surf along the foot of the cliff, coming in twice per loop.
                const double gap = x - right;
                if (y > kHorizon + 2 && gap < 6) {
                    // The row term makes the surge run along the shore rather than rise everywhere
                    // at once.
                    const double surge = 0.5 + 0.5 * std::sin(2 * phase + y * 0.17);
                    c.Over(x, y, Rgb{0.95, 0.92, 0.90}, SmoothStep(6, 0, gap) * surge * 0.8);
                }
                continue;
            }
            const double grain = 0.65 + 0.7 * Fbm(x / 5.0, y / 5.0, 4, 71);
            // Layers of rock, warm at the top and cold in the shadow at the foot.
            const double layer = 0.8 + 0.2 * std::sin(y * 0.55 + 3 * Fbm(x / 20.0, y / 9.0, 2, 73));
            const double depth = SmoothStep(60, 199, y);
            Rgb rock = Mix(Rgb{0.36, 0.20, 0.16}, Rgb{0.10, 0.09, 0.17}, depth) * (grain * layer);
            // Grass on the top; a warm rim where the sunset strikes the rock.
            if (y - top < 3.5) rock = Mix(rock, Rgb{0.20, 0.26, 0.10} * grain, 0.8);
            rock = rock + Rgb{0.75, 0.35, 0.14} * (SmoothStep(4, 0, right - x) * 0.55);
            c.Over(x, y, rock, Coverage(inside));
        }
}

void PaintLighthouse(Canvas& c, double phase) {
    // Two rows below the cliff's edge, so the tower's foot overlaps the rock. The cliff must be
    // painted first or it would cover the foot.
    const double base = CliffTop(kLampX) + 2;
    for (int y = 18; y <= int(base); ++y)
        for (int x = 20; x <= 42; ++x) {
            // The parts by row, from the bottom up: tower from 34 down, gallery 32 and 33, lantern
            // 25 to 31, roof 18 to 24.
            if (y >= 34) {
                const double half = 4.5 + (y - 34) * 0.07;
                // Runs from -1 at the tower's left edge to 1 at its right. The test at 1.1 leaves
                // a little room for the soft edge, and the shade below brightens towards the sun's
                // side.
                const double s = (x - kLampX) / half;
                if (std::fabs(s) > 1.1) continue;
                const bool red = int((y - 34) / 7.0) % 2 == 0;
                const Rgb paint = red ? Rgb{0.86, 0.16, 0.12} : Rgb{0.96, 0.93, 0.88};
                const double shade = 0.35 + 0.65 * Clamp01(0.35 + 0.65 * s);
                c.Over(x, y, paint * shade, Coverage((half - std::fabs(x - kLampX))));
            } else if (y >= 32) {
                if (std::fabs(x - kLampX) <= 6.5) c.Over(x, y, Rgb{0.10, 0.08, 0.10}, 1);
            } else if (y >= 25) {
                if (std::fabs(x - kLampX) <= 4) {
                    const double bars = (x - 27) % 3 == 0 ? 0.5 : 1.0;
                    c.Over(x, y, Rgb{1.0, 0.90, 0.55} * bars, 1);
                }
            } else {
                const double roof = TriangleInside(x, y, 25, 25, 37, 25, kLampX, 18);
                c.Over(x, y, Rgb{0.45, 0.08, 0.08}, Coverage(roof));
            }
        }
    // The beam turns once per loop; seen from the side it is longest when it points across
    // the picture and flashes when it points at the viewer.
    const double turn = phase;
    // At phase 0 the beam points right at full strength, at a quarter loop it only flashes, at
    // half it points left, and at three quarters it is dark.
    const double side = std::cos(turn);
    const double facing = std::max(0.0, std::sin(turn));
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Distance along the side the beam points to. The sign flips only where `side` passes
            // 0 and the beam has no strength, so the change of side is not seen as a jump.
            const double along = (x - kLampX) * (side > 0 ? 1 : -1);
            const double dx = x - kLampX, dy = y - kLampY;
            double light = std::exp(-(dx * dx + dy * dy) / 40) * std::pow(facing, 3) * 1.2;
            if (along > 3) {
                const double middle = kLampY + along * 0.05;
                const double spread = 2.5 + along * 0.09;
                light += std::exp(-std::pow((y - middle) / spread, 2)) *
                         std::pow(std::fabs(side), 1.5) * std::exp(-along / 240) * 0.5;
            }
            if (light > 0.004) c.Glow(x, y, Rgb{1.0, 0.92, 0.62} * light);
        }
}

void PaintIslet(Canvas& c, double phase) {
    constexpr double cx = 198, cy = 180;
    for (int y = 160; y < kHeight; ++y)
        for (int x = 164; x < 234; ++x) {
            const double dx = (x - cx) / 27, dy = (y - cy) / 13;
            // Two crags above the water, one higher than the other.
            const double crags = 0.55 * std::exp(-std::pow((x - cx + 8) / 7.0, 2)) +
                                 0.35 * std::exp(-std::pow((x - cx - 10) / 6.0, 2));
            // Above the centre line the crags weaken the vertical falloff, which lifts the
            // outline: without noise, column 190 reaches about 18 pixels up instead of 12.
            const double shape = 1 - dx * dx - dy * dy * (dy < 0 ? 1 - crags : 1) +
                                 0.35 * (Fbm(x / 6.0, y / 6.0, 3, 83) - 0.5);
            if (shape > 0 && y < cy + 4) {
                const Rgb rock = Rgb{0.24, 0.14, 0.15} * (0.6 + 0.8 * Fbm(x / 4.0, y / 4.0, 3, 87));
                c.Over(x, y, rock + Rgb{0.7, 0.35, 0.15} * (SmoothStep(0.5, 1.0, dx) * 0.4),
                       Coverage(shape * 14));
            } else if (shape > -0.35 && y >= cy - 2) {
                const double angle = std::atan2(dy, dx);
                // The angle's factor must be whole: atan2 jumps by a full turn at the left, and
                // three full turns leave the sine unchanged, so the foam has no seam.
                const double surge = 0.5 + 0.5 * std::sin(2 * phase + 3 * angle);
                c.Over(x, y, Rgb{0.95, 0.92, 0.9}, SmoothStep(-0.35, 0, shape) * surge * 0.7);
            }
        }
    // A beacon on the rock, lit for the first quarter of every loop.
    for (int y = 150; y <= 172; ++y) c.Over(int(cx + 3), y, Rgb{0.12, 0.10, 0.10}, 1);
    const bool on = std::fmod(phase, 2 * kPi) < kPi / 2;
    for (int y = 144; y <= 156; ++y)
        for (int x = int(cx - 3); x <= int(cx + 9); ++x) {
            const double d = std::hypot(x - cx - 3, y - 150);
            if (on)
                c.Glow(x, y, Rgb{0.3, 1.0, 0.45} * (std::exp(-d * d / 6) * 1.2));
            else
                c.Over(x, y, Rgb{0.1, 0.25, 0.12}, Coverage(1.6 - d));
        }
}

void PaintBoat(Canvas& c, double phase) {
    const double bx = 124 + 5 * std::sin(phase), by = 160 + 2.2 * std::sin(2 * phase);
    const double tilt = 0.07 * std::sin(2 * phase + 0.8);
    const double ct = std::cos(tilt), st = std::sin(tilt);
    for (int y = int(by - 48); y <= int(by + 14); ++y)
        for (int x = int(bx - 28); x <= int(bx + 28); ++x) {
            if (!Canvas::Inside(x, y)) continue;
            // Into the boat's own frame, upright, with the waterline at 0.
            const double lx = (x - bx) * ct + (y - by) * st;
            // Each pixel is turned back by the tilt, so the hull, sails and mast below can be
            // given as fixed, upright coordinates.
            const double ly = -(x - bx) * st + (y - by) * ct;
            const double shadow = 1 - lx * lx / 400 - std::pow((ly - 9) / 4, 2);
            // Darkens the water already in the canvas, so it has to come after the sea and before
            // the hull.
            if (shadow > 0) c.At(x, y) = c.At(x, y) * (1 - 0.45 * Clamp01(shadow * 3));
            // The hull has four corners, so it is two triangles sharing a diagonal; the larger
            // value joins them into one shape.
            const double hull = std::max(TriangleInside(lx, ly, -20, 0, 20, 0, 14, 7),
                                         TriangleInside(lx, ly, -20, 0, 14, 7, -13, 7));
            const Rgb wood = ly > 2 && ly < 3.5 ? Rgb{0.92, 0.85, 0.70} : Rgb{0.36, 0.12, 0.08};
            c.Over(x, y, wood * (0.7 + 0.3 * Clamp01(0.5 + lx / 40)), Coverage(hull));
            const double mainsail = TriangleInside(lx, ly, 2.5, -41, 2.5, -3, 21, -3);
            const Rgb sail = Mix(Rgb{0.80, 0.62, 0.55}, Rgb{1.0, 0.90, 0.72}, Clamp01(lx / 18));
            c.Over(x, y, sail, Coverage(mainsail));
            const double jib = TriangleInside(lx, ly, -0.5, -36, -0.5, -3, -16, -3);
            c.Over(x, y, Rgb{0.78, 0.66, 0.62}, Coverage(jib));
            const double mast = 1.1 - SegmentDistance(lx, ly, 1, 0, 1, -43);
            c.Over(x, y, Rgb{0.18, 0.10, 0.08}, Coverage(mast));
            const double flag =
                TriangleInside(lx, ly, 1.5, -44, 1.5, -40, 9 + 1.5 * std::sin(4 * phase), -42);
            c.Over(x, y, Rgb{0.85, 0.12, 0.18}, Coverage(flag));
        }
}

void PaintGulls(Canvas& c, double phase) {
    struct Gull {
        double x, y, rx, ry, offset;
    };
    const Gull gulls[] = {{150, 42, 32, 10, 0.0}, {214, 76, 26, 8, 2.1}, {96, 22, 22, 7, 4.0}};
    for (const Gull& g : gulls) {
        const double a = phase + g.offset;
        // The doubled angle in y makes each round a figure of eight lying on its side.
        const double gx = g.x + g.rx * std::cos(a), gy = g.y + g.ry * std::sin(2 * a);
        const double flap = std::sin(6 * phase + 2 * g.offset);
        // y grows downwards, so a positive flap lifts the wing. The tips move further than the
        // joints: from -4.3 to 1.3, against -2.2 to 0.2.
        const double jointY = -1 - 1.2 * flap, tipY = -1.5 - 2.8 * flap;
        for (int y = int(gy - 7); y <= int(gy + 5); ++y)
            for (int x = int(gx - 8); x <= int(gx + 8); ++x) {
                const double px = x - gx, py = y - gy;
                // The nearest of four strokes, two for each wing, drawn 0.75 pixels to either
                // side.
                const double d = std::min({SegmentDistance(px, py, 0, 0, -3, jointY),
                                           SegmentDistance(px, py, -3, jointY, -7, tipY),
                                           SegmentDistance(px, py, 0, 0, 3, jointY),
                                           SegmentDistance(px, py, 3, jointY, 7, tipY)});
                c.Over(x, y, Rgb{0.10, 0.07, 0.12}, Coverage(0.75 - d));
            }
    }
}

}  // namespace

Canvas PaintTides(int frame, int frames) {
    const double phase = 2 * kPi * frame / frames;
    Canvas c;
    // Painted from back to front. The beam brightens what is already there, such as the clouds,
    // while the gulls come last and stay dark in front of it.
    PaintSkyAndSea(c, phase);
    PaintClouds(c, phase);
    PaintIslet(c, phase);
    PaintBoat(c, phase);
    PaintCliff(c, phase);
    PaintLighthouse(c, phase);
    PaintGulls(c, phase);
    return c;
}

}  // namespace demo
