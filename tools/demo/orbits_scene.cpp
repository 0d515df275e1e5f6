// ORBITS: a sun with turning rays, three moons and a ringed planet with a storm that goes
// round once per loop, a comet crossing, all over a nebula that shades from indigo (top
// left) to violet, teal and ember in the other corners.
#include <algorithm>
#include <cmath>

#include "tools/demo/demo_scenes.h"

namespace demo {

namespace {

struct Point {
    double x, y;
};

constexpr Point kSun{100, 84};
constexpr double kSunRadius = 22;
constexpr Point kPlanet{248, 146};
constexpr double kPlanetRadius = 27;
// The planet's axis and its ring plane lean by this angle.
constexpr double kTilt = -0.38;
// How flat the ring plane looks: its height against its width.
constexpr double kRingFlat = 0.24;

// The still background: a four-corner gradient, a nebula's light and dark lanes, and stars
// at places of their own. The stars' twinkle is added per frame.
const Canvas& Nebula() {
    static const Canvas nebula = [] {
        Canvas c;
        const Rgb topLeft{0.10, 0.05, 0.34}, topRight{0.40, 0.06, 0.38};
        const Rgb bottomLeft{0.02, 0.24, 0.32}, bottomRight{0.50, 0.20, 0.05};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double u = x / double(kWidth - 1), v = y / double(kHeight - 1);
                const Rgb base = Mix(Mix(topLeft, topRight, u), Mix(bottomLeft, bottomRight, u), v);
                const double cloud = Fbm(x / 70.0, y / 70.0, 5, 7);
                const double wisp = Fbm(x / 26.0 + 3, y / 26.0, 4, 19);
                const double light = 0.30 + 1.15 * SmoothStep(0.28, 0.78, cloud);
                c.At(x, y) =
                    base * light +
                    Rgb{0.30, 0.10, 0.35} * (SmoothStep(0.55, 0.85, wisp) * 0.30 * (1 - u)) +
                    Rgb{0.35, 0.22, 0.04} * (SmoothStep(0.58, 0.88, wisp) * 0.25 * u);
            }
        return c;
    }();
    return nebula;
}

void PaintStars(Canvas& c, double phase) {
    for (int i = 0; i < 190; ++i) {
        const int x = int(Hash01(i, 1, 3) * kWidth);
        const int y = int(Hash01(i, 2, 3) * kHeight);
        const double size = Hash01(i, 3, 3);
        const double twinkle =
            0.55 + 0.45 * std::sin((1 + i % 3) * phase + 2 * kPi * Hash01(i, 4, 3));
        const double b = (0.25 + 0.75 * size * size) * twinkle;
        const Rgb tint = Mix(Rgb{1.0, 0.85, 0.7}, Rgb{0.75, 0.88, 1.0}, Hash01(i, 5, 3));
        c.Glow(x, y, tint * b);
        if (size > 0.75) {
            c.Glow(x - 1, y, tint * (b * 0.35));
            c.Glow(x + 1, y, tint * (b * 0.35));
            c.Glow(x, y - 1, tint * (b * 0.35));
            c.Glow(x, y + 1, tint * (b * 0.35));
        }
    }
}

// A far spiral galaxy low on the left: two arms, so half a turn per loop closes the loop.
void PaintGalaxy(Canvas& c, double phase) {
    constexpr Point kAt{46, 162};
    const double turn = phase / 2;
    for (int y = int(kAt.y - 24); y <= int(kAt.y + 24); ++y)
        for (int x = int(kAt.x - 40); x <= int(kAt.x + 40); ++x) {
            if (!Canvas::Inside(x, y)) continue;
            // Seen at a slant: the disc is flattened and leans.
            const double dx = x - kAt.x, dy = y - kAt.y;
            const double ux = dx * std::cos(0.35) + dy * std::sin(0.35);
            const double uy = (-dx * std::sin(0.35) + dy * std::cos(0.35)) / 0.45;
            const double r = std::hypot(ux, uy) / 34;
            if (r > 1.1) continue;
            const double theta = std::atan2(uy, ux);
            const double arms = std::pow(0.5 + 0.5 * std::cos(2 * (theta - turn) - 9 * r), 3);
            const double disc = std::exp(-r * 3.2);
            const double light = disc * (0.25 + 0.75 * arms) * 0.8 + std::exp(-r * r * 90) * 0.9;
            c.Glow(x, y, Mix(Rgb{1.0, 0.92, 0.75}, Rgb{0.45, 0.65, 1.0}, Clamp01(r * 1.6)) * light);
        }
}

// Two stars high in the middle going round each other once per loop.
void PaintPair(Canvas& c, double phase) {
    constexpr Point kAt{206, 34};
    const Point stars[] = {{kAt.x + 7 * std::cos(phase), kAt.y + 3 * std::sin(phase)},
                           {kAt.x - 7 * std::cos(phase), kAt.y - 3 * std::sin(phase)}};
    const Rgb colours[] = {{0.70, 0.85, 1.0}, {1.0, 0.62, 0.30}};
    for (int y = int(kAt.y - 14); y <= int(kAt.y + 14); ++y)
        for (int x = int(kAt.x - 22); x <= int(kAt.x + 22); ++x)
            for (int i = 0; i < 2; ++i) {
                const double d2 = std::pow(x - stars[i].x, 2) + std::pow(y - stars[i].y, 2);
                c.Glow(x, y,
                       colours[i] * (std::exp(-d2 / 3.0) * 1.2 + std::exp(-d2 / 40.0) * 0.25));
            }
}

void PaintSun(Canvas& c, double phase) {
    const double pulse = 1 + 0.12 * std::sin(2 * phase);
    // Six rays each way: a sixth of a turn per loop brings every ray to its neighbour's place.
    const double turn = phase / 6;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double dx = x - kSun.x, dy = y - kSun.y;
            const double d = std::hypot(dx, dy);
            if (d > 150) continue;
            if (d < kSunRadius + 1) {
                const double q = d / kSunRadius;
                const Rgb core = Mix(Rgb{1.0, 1.0, 0.86}, Rgb{1.0, 0.52, 0.10}, q * q);
                const double grain = 0.88 + 0.24 * Fbm(x / 3.5, y / 3.5, 2, 31);
                c.Over(x, y, core * ((1 - 0.3 * q * q) * grain), Coverage(kSunRadius - d));
            }
            const double out = std::max(0.0, d - kSunRadius);
            const double theta = std::atan2(dy, dx);
            const double glow = std::exp(-out / (9 * pulse)) * 0.85;
            const double rays = std::pow(std::max(0.0, std::cos(6 * (theta - turn))), 14) *
                                    std::exp(-out / (36 * pulse)) * 0.65 +
                                std::pow(std::max(0.0, std::cos(6 * (theta + turn) + kPi)), 24) *
                                    std::exp(-out / (20 * pulse)) * 0.4;
            c.Glow(x, y, Rgb{1.0, 0.55, 0.18} * glow + Rgb{1.0, 0.78, 0.40} * rays);
        }
}

struct Light {
    double x, y, z;
};

Light Towards(double dx, double dy, double dz) {
    const double n = std::hypot(dx, dy, dz);
    return {dx / n, dy / n, dz / n};
}

// A lit ball. `surface` gives the colour at the point (nx, ny, nz) of the unit sphere, nz
// towards the viewer, y down the screen.
template <typename Surface>
void PaintBall(Canvas& c, Point at, double r, Light light, Surface surface) {
    for (int y = int(at.y - r - 2); y <= int(at.y + r + 2); ++y)
        for (int x = int(at.x - r - 2); x <= int(at.x + r + 2); ++x) {
            const double cover = Coverage(r - std::hypot(x - at.x, y - at.y));
            if (cover <= 0 || !Canvas::Inside(x, y)) continue;
            const double nx = (x - at.x) / r, ny = (y - at.y) / r;
            const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
            const double lit = std::max(0.0, nx * light.x + ny * light.y + nz * light.z);
            c.Over(x, y, surface(nx, ny, nz) * (0.12 + 0.88 * lit), cover);
        }
}

// A moon on a circle around a centre, seen from above its plane: angle a, radius rx across
// and ry down. z is its depth towards the viewer; positive is in front of the centre.
struct Orbit {
    Point at;
    double z;
};

Orbit OnOrbit(Point centre, double rx, double ry, double a, double lean) {
    const double ox = rx * std::cos(a), oy = ry * std::sin(a);
    const double x = ox * std::cos(lean) - oy * std::sin(lean);
    const double y = ox * std::sin(lean) + oy * std::cos(lean);
    return {{centre.x + x, centre.y + y}, rx * std::sin(a)};
}

void PaintSunMoon(Canvas& c, const Orbit& o, double r, Rgb colour, std::uint32_t seed) {
    // The light's depth is played down, so that a moon in front still shows a lit side.
    const Light light = Towards(kSun.x - o.at.x, kSun.y - o.at.y, -0.35 * o.z);
    // Nearer moons look a little larger.
    const double size = r * (1 + 0.12 * o.z / 100);
    PaintBall(c, o.at, size, light, [&](double nx, double ny, double) {
        return colour * (0.75 + 0.45 * Fbm(nx * 2.2 + 4, ny * 2.2, 3, seed));
    });
}

Rgb PlanetSurface(double nx, double ny, double nz, double phase) {
    // In the planet's own frame: ux along its equator, uy towards its pole.
    const double ux = nx * std::cos(-kTilt) - ny * std::sin(-kTilt);
    const double uy = nx * std::sin(-kTilt) + ny * std::cos(-kTilt);
    const double band = 0.5 + 0.5 * std::sin(uy * 11 + 2.2 * Fbm(ux * 1.5, uy * 6, 3, 41));
    Rgb colour = Mix(Rgb{0.98, 0.85, 0.62}, Rgb{0.72, 0.45, 0.28}, band);
    colour = Mix(colour, Rgb{0.50, 0.28, 0.18}, SmoothStep(0.55, 0.95, std::fabs(uy)) * 0.7);
    // The storm keeps its latitude and goes round once per loop.
    const double longitude = std::atan2(ux, nz);
    double apart = std::remainder(longitude - (phase - kPi), 2 * kPi);
    const double spot = SmoothStep(0.34, 0.12, std::hypot(apart * 0.75, (uy - 0.38) * 2.4));
    return Mix(colour, Rgb{0.80, 0.18, 0.10}, spot * (nz > 0 ? 1 : 0));
}

// The ring's opacity at a pixel, and whether that part lies in front of the planet.
double Ring(double x, double y, bool& front) {
    const double dx = (x - kPlanet.x) / kPlanetRadius, dy = (y - kPlanet.y) / kPlanetRadius;
    const double ux = dx * std::cos(-kTilt) - dy * std::sin(-kTilt);
    const double uy = dx * std::sin(-kTilt) + dy * std::cos(-kTilt);
    const double rho = std::hypot(ux, uy / kRingFlat);
    front = uy > 0;
    if (rho < 1.32 || rho > 2.1) return 0;
    const double edges = SmoothStep(1.32, 1.40, rho) * SmoothStep(2.1, 2.0, rho);
    const double bands = 0.72 + 0.28 * std::sin(rho * 21);
    const double gap = 1 - 0.85 * SmoothStep(0.03, 0.0, std::fabs(rho - 1.72));
    return edges * bands * gap * 0.85;
}

void PaintPlanet(Canvas& c, double phase, bool ringFront) {
    const Light light = Towards(kSun.x - kPlanet.x, kSun.y - kPlanet.y, 70);
    const Rgb ringColour{0.88, 0.78, 0.62};
    const double reach = kPlanetRadius * 2.2;
    for (int y = int(kPlanet.y - reach); y <= int(kPlanet.y + reach); ++y)
        for (int x = int(kPlanet.x - reach); x <= int(kPlanet.x + reach); ++x) {
            if (!Canvas::Inside(x, y)) continue;
            bool front = false;
            const double ring = Ring(x, y, front);
            if (front == ringFront && ring > 0) {
                // The sunward side of the ring is lit, the far side dim.
                const double lit =
                    0.45 + 0.55 * SmoothStep(60, -60, x - kPlanet.x + (y - kPlanet.y));
                c.Over(x, y, ringColour * lit, ring);
            }
        }
    if (!ringFront)
        PaintBall(c, kPlanet, kPlanetRadius, light, [phase](double nx, double ny, double nz) {
            return PlanetSurface(nx, ny, nz, phase);
        });
}

void PaintComet(Canvas& c, double phase) {
    const double a = phase + 2.3;
    const Point head{160 + 235 * std::cos(a), 92 + 70 * std::sin(a) + 35 * std::cos(a)};
    const double away = std::hypot(head.x - kSun.x, head.y - kSun.y);
    const double tx = (head.x - kSun.x) / away, ty = (head.y - kSun.y) / away;
    constexpr double kLength = 52;
    for (int y = int(head.y - kLength - 4); y <= int(head.y + kLength + 4); ++y)
        for (int x = int(head.x - kLength - 4); x <= int(head.x + kLength + 4); ++x) {
            if (!Canvas::Inside(x, y)) continue;
            const double px = x - head.x, py = y - head.y;
            const double along = px * tx + py * ty;
            const double across = std::fabs(px * ty - py * tx);
            double light = std::exp(-(px * px + py * py) / 5.0) * 1.3;
            if (along > 0 && along < kLength) {
                const double width = 1.2 + along * 0.13;
                light += std::exp(-across * across / (width * width)) *
                         std::pow(1 - along / kLength, 1.6) * 0.8;
            }
            c.Glow(x, y, Rgb{0.62, 0.86, 1.0} * light);
        }
}

}  // namespace

Canvas PaintOrbits(int frame, int frames) {
    const double phase = 2 * kPi * frame / frames;
    Canvas c = Nebula();
    PaintStars(c, phase);
    PaintGalaxy(c, phase);
    PaintPair(c, phase);

    // The inner moon goes round twice per loop, the outer one once; the planet's moon once
    // the other way.
    const Orbit ice = OnOrbit(kSun, 96, 30, phase + 0.4, 0.12);
    const Orbit jade = OnOrbit(kSun, 54, 17, 2 * phase + 2.1, 0.12);
    const Orbit rust = OnOrbit(kPlanet, 68, 68 * kRingFlat, -phase + 1.0, kTilt);
    const Rgb iceColour{0.62, 0.82, 1.0}, jadeColour{0.50, 0.92, 0.55},
        rustColour{0.95, 0.48, 0.32};

    if (ice.z < 0) PaintSunMoon(c, ice, 9, iceColour, 51);
    if (jade.z < 0) PaintSunMoon(c, jade, 5.5, jadeColour, 53);
    PaintSun(c, phase);
    if (jade.z >= 0) PaintSunMoon(c, jade, 5.5, jadeColour, 53);
    if (ice.z >= 0) PaintSunMoon(c, ice, 9, iceColour, 51);

    const Light planetLight = Towards(kSun.x - rust.at.x, kSun.y - rust.at.y, 40);
    const auto rustSurface = [&](double nx, double ny, double) {
        return rustColour * (0.7 + 0.5 * Fbm(nx * 2.5, ny * 2.5 + 7, 3, 57));
    };
    if (rust.z < 0) PaintBall(c, rust.at, 6, planetLight, rustSurface);
    PaintPlanet(c, phase, false);
    PaintPlanet(c, phase, true);
    if (rust.z >= 0) PaintBall(c, rust.at, 6, planetLight, rustSurface);

    PaintComet(c, phase);
    return c;
}

}  // namespace demo
