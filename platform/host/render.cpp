#include "platform/host/render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace platform {

namespace {

void BuildLookup(std::array<std::uint32_t, 256>& lookup, const ColourTable& dac) {
    for (size_t i = 0; i < 256; ++i)
        lookup[i] = 0xFF000000u | std::uint32_t(Widen(dac[i * 3])) << 16 |
                    std::uint32_t(Widen(dac[i * 3 + 1])) << 8 | std::uint32_t(Widen(dac[i * 3 + 2]));
}

void PaintText(const Screen& screen, Picture& out) {
    const int columns = TextColumns();
    const int rows = int(screen.cells.size()) / columns;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const TextCell& cell = screen.cells[size_t(r * columns + c)];
            const std::uint32_t fg = 0xFF000000u | TextColourRgb(cell.attr & 15);
            const std::uint32_t bg = 0xFF000000u | TextColourRgb((cell.attr >> 4) & 7);
            auto glyph = Glyph8x16(cell.ch);
            for (int y = 0; y < 16; ++y) {
                std::uint32_t* row =
                    out.argb.data() + size_t(r * 16 + y) * size_t(out.width) + size_t(c * 8);
                const std::uint8_t bits = glyph[size_t(y)];
                for (int x = 0; x < 8; ++x) row[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    }
}

}  // namespace

PixelRect Union(const PixelRect& a, const PixelRect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

PixelRect DifferentPixels(const std::uint8_t* a, const std::uint8_t* b, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const std::size_t pitch = std::size_t(width);
    auto row = [&](const std::uint8_t* p, int y) { return p + std::size_t(y) * pitch; };
    int top = 0;
    while (top < height && std::memcmp(row(a, top), row(b, top), pitch) == 0) ++top;
    if (top == height) return {};
    int bottom = height;
    while (std::memcmp(row(a, bottom - 1), row(b, bottom - 1), pitch) == 0) --bottom;
    // Only the columns outside those found so far can widen them: those are compared
    // whole first, and looked through byte by byte only where they differ.
    int left = width, right = 0;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* p = row(a, y);
        const std::uint8_t* q = row(b, y);
        if (left > 0 && std::memcmp(p, q, std::size_t(left)) != 0) {
            int x = 0;
            while (p[x] == q[x]) ++x;
            left = x;
        }
        if (right < width && std::memcmp(p + right, q + right, std::size_t(width - right)) != 0) {
            int x = width - 1;
            while (p[x] == q[x]) --x;
            right = x + 1;
        }
    }
    return {left, top, right, bottom};
}

bool ScreenWatch::Look() {
    const std::uint64_t generation = DisplayGeneration();
    auto pixels = Pixels();
    const int width = PixelWidth(), height = PixelHeight();
    if (pixels.size() != lastPixels_.size()) {
        pixelsChanged_ = {0, 0, width, height};
        lastPixels_.assign(pixels.begin(), pixels.end());
    } else {
        pixelsChanged_ = DifferentPixels(pixels.data(), lastPixels_.data(), width, height);
        // Only what changed is kept anew.
        const PixelRect& r = pixelsChanged_;
        for (int y = r.top; y < r.bottom; ++y) {
            const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(r.left);
            std::memcpy(lastPixels_.data() + at, pixels.data() + at, std::size_t(r.right - r.left));
        }
    }
    if (generation == generation_ && pixelsChanged_.Empty()) return false;
    generation_ = generation;
    // A change found before and never given: the next screen given is not just this
    // change on from the last.
    if (ungiven_) taken_ = false;
    ungiven_ = true;
    return true;
}

bool ScreenWatch::Changed() {
    if (!Look()) return false;
    taken_ = ungiven_ = false;
    return true;
}

bool ScreenWatch::Take(Screen& screen) {
    if (!Look()) return false;
    Give(screen, false);
    return true;
}

void ScreenWatch::Give(Screen& screen, bool holdsLast) {
    ungiven_ = false;
    screen.graphics = IsGraphicsMode();
    screen.blanked = IsBlanked();
    screen.changed.reset();
    if (screen.graphics) {
        const bool pixelsOnly = taken_ && last_.graphics && last_.blanked == screen.blanked &&
                                last_.width == PixelWidth() && last_.height == PixelHeight() &&
                                last_.dac == DacTable();
        screen.width = PixelWidth();
        screen.height = PixelHeight();
        // The last look found every pixel that changed, whatever else did.
        if (holdsLast && taken_ && screen.pixels.size() == lastPixels_.size()) {
            const PixelRect& r = pixelsChanged_;
            for (int y = r.top; y < r.bottom; ++y) {
                const std::size_t at =
                    std::size_t(y) * std::size_t(screen.width) + std::size_t(r.left);
                std::memcpy(screen.pixels.data() + at, lastPixels_.data() + at,
                            std::size_t(r.right - r.left));
            }
        } else {
            screen.pixels.assign(lastPixels_.begin(), lastPixels_.end());
        }
        screen.dac = DacTable();
        screen.cells.clear();
        if (pixelsOnly) screen.changed = pixelsChanged_;
        last_.graphics = true;
        last_.blanked = screen.blanked;
        last_.width = screen.width;
        last_.height = screen.height;
        last_.dac = screen.dac;
        taken_ = true;
    } else {
        last_.graphics = false;
        taken_ = false;
        const int rows = TextRows();
        screen.width = TextColumns() * 8;
        screen.height = rows * 16;
        screen.pixels.clear();
        screen.cells.resize(size_t(rows * TextColumns()));
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= TextColumns(); ++c)
                screen.cells[size_t((r - 1) * TextColumns() + (c - 1))] = CellAt(r, c);
    }
}

void CopyChanges(const Screen& from, Screen& to) {
    const bool part = from.changed && from.graphics && to.graphics && to.width == from.width &&
                      to.height == from.height && to.pixels.size() == from.pixels.size();
    if (!part) {
        to = from;
        return;
    }
    const PixelRect& r = *from.changed;
    for (int y = r.top; y < r.bottom; ++y) {
        const std::size_t at = std::size_t(y) * std::size_t(from.width) + std::size_t(r.left);
        std::memcpy(to.pixels.data() + at, from.pixels.data() + at, std::size_t(r.right - r.left));
    }
    to.blanked = from.blanked;
    to.dac = from.dac;
    to.changed = from.changed;
}

void ScreenPainter::Paint(const Screen& screen, Picture& out) {
    out.width = screen.width;
    out.height = screen.height;
    out.argb.resize(size_t(out.width) * size_t(out.height));
    if (screen.blanked) {
        std::fill(out.argb.begin(), out.argb.end(), 0xFF000000u);
    } else if (screen.graphics) {
        if (!lookupValid_ || lookupOf_ != screen.dac) {
            BuildLookup(lookup_, screen.dac);
            lookupOf_ = screen.dac;
            lookupValid_ = true;
        }
        const size_t n = std::min(out.argb.size(), screen.pixels.size());
        for (size_t i = 0; i < n; ++i) out.argb[i] = lookup_[screen.pixels[i]];
    } else {
        PaintText(screen, out);
    }
}

std::optional<PixelRect> ScreenPainter::PaintChanges(const Screen& screen, Picture& out) {
    const bool sameSize = screen.graphics && out.width == screen.width &&
                          out.height == screen.height &&
                          out.argb.size() == std::size_t(out.width) * std::size_t(out.height) &&
                          screen.pixels.size() == out.argb.size();
    if (!sameSize) {
        Paint(screen, out);
        return std::nullopt;
    }
    const std::size_t width = std::size_t(out.width);
    if (screen.changed && !screen.blanked && lookupValid_ && lookupOf_ == screen.dac) {
        const PixelRect& r = *screen.changed;
        for (int y = r.top; y < r.bottom; ++y) {
            const std::size_t at = std::size_t(y) * width;
            for (int x = r.left; x < r.right; ++x)
                out.argb[at + std::size_t(x)] = lookup_[screen.pixels[at + std::size_t(x)]];
        }
        return r;
    }
    // The colours changed, or blanking, or what changed is not known: every pixel is
    // painted anew, and only where the picture now looks different counts as changed (a
    // new colour table often changes only the colours a part of the picture uses).
    if (!screen.blanked && (!lookupValid_ || lookupOf_ != screen.dac)) {
        BuildLookup(lookup_, screen.dac);
        lookupOf_ = screen.dac;
        lookupValid_ = true;
    }
    PixelRect changed;
    for (int y = 0; y < out.height; ++y) {
        std::uint32_t* row = out.argb.data() + std::size_t(y) * width;
        const std::uint8_t* in = screen.pixels.data() + std::size_t(y) * width;
        int first = -1, last = -1;
        for (int x = 0; x < out.width; ++x) {
            const std::uint32_t v = screen.blanked ? 0xFF000000u : lookup_[in[x]];
            if (row[x] == v) continue;
            row[x] = v;
            if (first < 0) first = x;
            last = x;
        }
        if (first >= 0) changed = Union(changed, {first, y, last + 1, y + 1});
    }
    return changed;
}

bool Renderer::Update() {
    if (!watch_.Take(screen_)) return false;
    painter_.Paint(screen_, picture_);
    return true;
}

Picture RenderNow() {
    Renderer renderer;
    renderer.Update();
    return renderer.picture();
}

void ScalePicture(const Picture& picture, std::uint32_t* to, int width, int height, int pitch) {
    ScalePicturePart(picture, to, width, height, pitch, {0, 0, width, height});
}

PixelRect ScaledPart(const Picture& picture, int width, int height, const PixelRect& part) {
    const int w = picture.width, h = picture.height;
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return {};
    // Output pixel x shows picture column x * w / width: the columns from `left` to `right`
    // are shown from the first x with x * w >= left * width to the last with
    // x * w < right * width; the rows alike.
    auto first = [](int at, int out, int in) {
        return int((std::int64_t(at) * out + in - 1) / in);
    };
    const PixelRect p{std::clamp(part.left, 0, w), std::clamp(part.top, 0, h),
                      std::clamp(part.right, 0, w), std::clamp(part.bottom, 0, h)};
    if (p.Empty()) return {};
    const PixelRect scaled{first(p.left, width, w), first(p.top, height, h),
                           first(p.right, width, w), first(p.bottom, height, h)};
    return scaled.Empty() ? PixelRect{} : scaled;
}

void ScalePicturePart(const Picture& picture, std::uint32_t* to, int width, int height, int pitch,
                      const PixelRect& area) {
    const int w = picture.width, h = picture.height;
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
    const int left = std::max(area.left, 0), right = std::min(area.right, width);
    const int top = std::max(area.top, 0), bottom = std::min(area.bottom, height);
    if (left >= right || top >= bottom) return;
    to += std::ptrdiff_t(top - area.top) * pitch + (left - area.left);
    const int n = right - left;
    // The picture's column for every column of the output, worked out once.
    std::vector<int> column(static_cast<std::size_t>(n));
    for (int x = 0; x < n; ++x) column[std::size_t(x)] = int(std::int64_t(left + x) * w / width);
    const std::uint32_t* previous = nullptr;
    int previousRow = -1;
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* out = to + std::ptrdiff_t(y - top) * pitch;
        const int row = int(std::int64_t(y) * h / height);
        if (row == previousRow) {
            // Rows repeat far more often than they change: copy the one just made.
            std::memcpy(out, previous, std::size_t(n) * sizeof *out);
        } else {
            const std::uint32_t* in = picture.argb.data() + std::ptrdiff_t(row) * w;
            for (int x = 0; x < n; ++x) out[x] = in[column[std::size_t(x)]];
        }
        previous = out;
        previousRow = row;
    }
}

std::string StatusLineText(bool fullScreen, const std::string& titleUtf8,
                           const std::string& windowName) {
    if (!fullScreen || titleUtf8 == windowName) return {};
    // The font has no long dashes nor an ellipsis: the title's are written as it has them.
    std::string plain;
    plain.reserve(titleUtf8.size());
    for (std::size_t i = 0; i < titleUtf8.size();) {
        if (titleUtf8.compare(i, 3, "\u2014") == 0 || titleUtf8.compare(i, 3, "\u2013") == 0) {
            plain += '-';
            i += 3;
        } else if (titleUtf8.compare(i, 3, "\u2026") == 0) {
            plain += "...";
            i += 3;
        } else {
            plain += titleUtf8[i++];
        }
    }
    return Cp437FromUtf8(plain);
}

StatusLayout LayOutStatusLine(int width, int height, std::size_t length) {
    constexpr int kGlyphWidth = 8, kGlyphHeight = 16;
    StatusLayout layout;
    if (length == 0 || width <= 0 || height <= 0) return layout;
    // A character's room to either side of the line, two pixels (scaled) above and below.
    auto wide = [&](int scale) { return std::int64_t(length + 2) * kGlyphWidth * scale; };
    int scale = std::max(1, height / 360);
    while (scale > 1 && wide(scale) > width) --scale;
    const int strip = (kGlyphHeight + 4) * scale;
    const int fit = width / (kGlyphWidth * scale) - 2;
    if (strip > height || fit <= 0) return layout;
    layout.scale = scale;
    layout.characters = int(std::min<std::size_t>(length, std::size_t(fit)));
    layout.top = height - strip;
    layout.y = layout.top + 2 * scale;
    layout.x = (width - layout.characters * kGlyphWidth * scale) / 2;
    return layout;
}

void DrawStatusLine(std::uint32_t* to, int width, int height, int pitch,
                    const std::string& cp437) {
    const StatusLayout layout = LayOutStatusLine(width, height, cp437.size());
    if (layout.scale == 0) return;
    std::string shown = cp437.substr(0, std::size_t(layout.characters));
    if (shown.size() < cp437.size()) {
        // Cut short: the end says so.
        for (std::size_t i = shown.size() >= 3 ? shown.size() - 3 : 0; i < shown.size(); ++i)
            shown[i] = '.';
    }
    // A quarter of the picture's light stays under the strip: dark, and the board still
    // faintly there.
    for (int y = layout.top; y < height; ++y) {
        std::uint32_t* row = to + std::ptrdiff_t(y) * pitch;
        for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | ((row[x] >> 2) & 0x3F3F3Fu);
    }
    constexpr std::uint32_t kInk = 0xFFF0F0F0u;
    const int s = layout.scale;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto glyph = Glyph8x16(static_cast<std::uint8_t>(shown[i]));
        const int x0 = layout.x + int(i) * 8 * s;
        for (int gy = 0; gy < 16; ++gy) {
            const std::uint8_t bits = glyph[std::size_t(gy)];
            if (bits == 0) continue;
            for (int dy = 0; dy < s; ++dy) {
                std::uint32_t* row = to + std::ptrdiff_t(layout.y + gy * s + dy) * pitch + x0;
                for (int gx = 0; gx < 8; ++gx)
                    if (bits & (0x80 >> gx))
                        for (int dx = 0; dx < s; ++dx) row[gx * s + dx] = kInk;
            }
        }
    }
}

}  // namespace platform
