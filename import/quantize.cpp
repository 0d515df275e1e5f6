// One palette for the whole animation, from a histogram of every output frame. The frames
// take entries 1 to 254; entry 0 (the board's grid and background) and entry 255 (the
// cursor) are the board's alone, in colours that stand out against the pictures, so the
// board always reads.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "import/board_colours.h"
#include "import/import.h"
#include "platform/display.h"

extern "C" {
#include <libimagequant.h>
// The quantizer runs its loops with OpenMP when its build has it; its threads wait by
// spinning, which on a busy machine costs more than the loops gain.
__attribute__((weak)) void omp_set_num_threads(int);
}

namespace zatimport {

namespace {

struct AttrFreer {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct HistogramFreer {
    void operator()(liq_histogram* h) const { liq_histogram_destroy(h); }
};
struct ResultFreer {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};
struct ImageFreer {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};

constexpr liq_color kBlack{0, 0, 0, 255};
// The entries the frames' colours take.
constexpr int kFirstFrameEntry = kGridEntry + 1;
constexpr int kFrameEntries = kCursorEntry - kFirstFrameEntry;

// A frame as the quantizer reads it: red-green-blue-alpha, fully opaque.
void ToRgba(const std::vector<std::uint8_t>& rgb, std::vector<liq_color>& rgba) {
    rgba.resize(rgb.size() / 3);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = liq_color{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255};
}

// Rounds of refining the palette for the frames' colours, at most (it stops early once the
// error is none).
constexpr int kRefineRounds = 16;

// Without dithering, the gamma the quantizer is told the colours have: its own working
// gamma, so that it works on the values as they are and its palette is chosen for the
// squared error of the plain components, as the frames are then refined and mapped, rather
// than for sRGB's curve. Its own dithering is left on the curve it is made for.
constexpr double kPlainGamma = 0.5499;

// Colours handed to the quantizer at a time. The quantizer sizes its colour table from the
// first slice: room for a sixth of the slice's length squared, in one allocation. 1100 gives
// room for 201,666 colours and its largest hash (as any longer slice would, so the palette
// is the same), in about 2 MB; the table grows past that as needed. A slice of 40,000 asked
// for 2 GB at once, which a 32-bit WebAssembly memory cannot give.
constexpr std::size_t kSlice = 1100;

liq_color ColourOf(std::uint32_t value) {
    return liq_color{platform::Widen(value >> 12), platform::Widen((value >> 6) & 63),
                     platform::Widen(value & 63), 255};
}

// For every colour value that occurs (a count above 0), the frame entry nearest to it by
// the squared distance of its red, green and blue; the first of equals. The board's two
// entries are never taken. The colours are shared out between threads. The entries are
// searched in order of their red from the colour's own red outwards, and the search stops
// where the red difference alone is more than the best distance found: the same entry as
// trying them all, in a tenth of the time (the page's import has no threads to share it).
std::vector<std::uint8_t> NearestEntries(const std::vector<std::uint32_t>& counts,
                                         const std::array<liq_color, 256>& palette) {
    std::vector<std::uint32_t> present;
    for (std::uint32_t c = 0; c < counts.size(); ++c)
        if (counts[c] != 0) present.push_back(c);
    struct Entry {
        int r, g, b, index;
    };
    std::vector<Entry> byRed;
    for (int e = kFirstFrameEntry; e < kCursorEntry; ++e) {
        const liq_color& p = palette[std::size_t(e)];
        byRed.push_back({p.r, p.g, p.b, e});
    }
    std::sort(byRed.begin(), byRed.end(),
              [](const Entry& x, const Entry& y) { return x.r != y.r ? x.r < y.r : x.index < y.index; });
    std::vector<std::uint8_t> nearest(Frames::kColours, 0);
    auto fill = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const liq_color c = ColourOf(present[i]);
            int best = kFirstFrameEntry, bestDistance = INT32_MAX;
            const auto consider = [&](const Entry& e) {
                const int dg = c.g - e.g, db = c.b - e.b, dr = c.r - e.r;
                const int d = dr * dr + dg * dg + db * db;
                if (d < bestDistance || (d == bestDistance && e.index < best)) {
                    bestDistance = d;
                    best = e.index;
                }
            };
            const auto start = std::lower_bound(
                byRed.begin(), byRed.end(), int(c.r),
                [](const Entry& e, int red) { return e.r < red; });
            for (auto e = start; e != byRed.end(); ++e) {
                const int dr = e->r - c.r;
                if (dr * dr > bestDistance) break;
                consider(*e);
            }
            for (auto e = start; e != byRed.begin();) {
                --e;
                const int dr = c.r - e->r;
                if (dr * dr > bestDistance) break;
                consider(*e);
            }
            nearest[present[i]] = std::uint8_t(best);
        }
    };
    // Small jobs are not worth a thread.
    const std::size_t workers = std::clamp<std::size_t>(
        std::min<std::size_t>(std::thread::hardware_concurrency(), present.size() / 4096), 1, 8);
    std::vector<std::thread> threads;
    const std::size_t share = (present.size() + workers - 1) / workers;
    for (std::size_t w = 1; w < workers; ++w) {
        const std::size_t from = std::min(present.size(), w * share);
        const std::size_t to = std::min(present.size(), (w + 1) * share);
        try {
            threads.emplace_back(fill, from, to);
        } catch (const std::system_error&) {
            fill(from, to);  // no thread to spare: done here
        }
    }
    fill(0, std::min(present.size(), share));
    for (std::thread& t : threads) t.join();
    return nearest;
}

// The six-bit level whose widened value lies nearest to an 8-bit value.
std::uint8_t NearestLevel(double value) {
    int best = 0;
    for (int level = 1; level < 64; ++level)
        if (std::abs(platform::Widen(unsigned(level)) - value) <
            std::abs(platform::Widen(unsigned(best)) - value))
            best = level;
    return platform::Widen(unsigned(best));
}

// The squared distance of two colours, component by component.
int Distance(const liq_color& a, const liq_color& b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// Rounds of Lloyd's refinement of entries first to last (inclusive) over the frames'
// histogram: every colour goes to its nearest entry, and every entry moves to the mean of
// the colours it took, weighted by their counts and put on a level the game can show. An
// entry that took no colour, or the one that took fewest, is moved instead to the colour
// that costs most where it is, so that no entry is wasted. The quantizer's palette is the
// start; the palette of least squared error over the rounds is kept. The board's entries
// (outside first to last) stay where they are.
void Refine(const std::vector<std::uint32_t>& counts, std::array<liq_color, 256>& palette,
            int first, int last, int rounds) {
    if (last < first) return;
    std::array<liq_color, 256> best = palette;
    double bestError = -1;
    for (int round = 0; round <= rounds; ++round) {
        const std::vector<std::uint8_t> nearest = NearestEntries(counts, palette);
        std::array<double, 256> weight{}, red{}, green{}, blue{};
        double error = 0, worst = -1;
        std::uint32_t worstColour = 0;
        for (std::uint32_t c = 0; c < counts.size(); ++c) {
            if (counts[c] == 0) continue;
            const std::size_t e = nearest[c];
            const liq_color colour = ColourOf(c);
            const double w = counts[c];
            const double cost = w * Distance(colour, palette[e]);
            error += cost;
            if (cost > worst) {
                worst = cost;
                worstColour = c;
            }
            weight[e] += w;
            red[e] += w * colour.r;
            green[e] += w * colour.g;
            blue[e] += w * colour.b;
        }
        if (bestError < 0 || error < bestError) {
            bestError = error;
            best = palette;
        }
        if (round == rounds || error == 0) break;
        int fewest = first;
        for (int e = first; e <= last; ++e) {
            const auto i = std::size_t(e);
            if (weight[i] < weight[std::size_t(fewest)]) fewest = e;
            if (weight[i] == 0) continue;
            palette[i] = liq_color{NearestLevel(red[i] / weight[i]), NearestLevel(green[i] / weight[i]),
                                   NearestLevel(blue[i] / weight[i]), 255};
        }
        if (worst > 0) palette[std::size_t(fewest)] = ColourOf(worstColour);
    }
    palette = best;
}

}  // namespace

std::string Quantize(Frames& frames, double dither, Indexed& indexed, const BoardChoice& board) {
    if (omp_set_num_threads) omp_set_num_threads(1);
    std::unique_ptr<liq_attr, AttrFreer> attr(liq_attr_create());
    if (!attr) return "the quantizer could not start";
    liq_set_max_colors(attr.get(), kFrameEntries);
    // The game's colour table keeps six bits a component: the palette is made for those.
    liq_set_min_posterization(attr.get(), 2);
    std::unique_ptr<liq_histogram, HistogramFreer> histogram(liq_histogram_create(attr.get()));
    if (!histogram) return "out of memory";

    // The frames' own histogram, in slices (see kSlice).
    const std::vector<std::uint32_t>& counts = frames.Histogram();
    const double gamma = dither <= 0 ? kPlainGamma : 0;
    std::vector<liq_histogram_entry> entries;
    auto flush = [&] {
        const bool taken =
            entries.empty() || liq_histogram_add_colors(histogram.get(), attr.get(), entries.data(),
                                                        int(entries.size()), gamma) == LIQ_OK;
        entries.clear();
        return taken;
    };
    for (std::uint32_t c = 0; c < counts.size(); ++c) {
        if (counts[c] == 0) continue;
        entries.push_back({ColourOf(c), counts[c]});
        if (entries.size() == kSlice && !flush())
            return "the quantizer could not take the frames' colours";
    }
    if (!flush()) return "the quantizer could not take the frames' colours";
    std::vector<liq_histogram_entry>().swap(entries);
    liq_result* raw = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &raw) != LIQ_OK || !raw)
        return "the quantizer could not make a palette";
    std::unique_ptr<liq_result, ResultFreer> result(raw);
    liq_set_dithering_level(result.get(), float(std::clamp(dither, 0.0, 1.0)));

    // The palette as the quantizer ordered it, before any frame is mapped: every frame is
    // mapped against these colours.
    const liq_palette* found = liq_get_palette(result.get());
    const int count = std::min(int(found->count), kFrameEntries);
    // Quantizer index i is entry i + 1; the entries past the colours found stay black.
    std::array<std::uint8_t, 256> entry{};
    std::array<liq_color, 256> colours{};
    colours.fill(kBlack);
    for (int i = 0; i < count; ++i) {
        entry[std::size_t(i)] = std::uint8_t(kFirstFrameEntry + i);
        colours[std::size_t(kFirstFrameEntry + i)] = found->entries[i];
    }
    const BoardColours chosen = ChooseBoardColours(counts, board);
    colours[kGridEntry] = {chosen.grid[0], chosen.grid[1], chosen.grid[2], 255};
    colours[kCursorEntry] = {chosen.cursor[0], chosen.cursor[1], chosen.cursor[2], 255};
    for (std::size_t i = 0; i < 256; ++i) {
        indexed.palette[3 * i] = colours[i].r;
        indexed.palette[3 * i + 1] = colours[i].g;
        indexed.palette[3 * i + 2] = colours[i].b;
    }

    indexed.pixels.clear();
    indexed.pixels.reserve(frames.Count());
    const std::size_t size = std::size_t(frames.width) * std::size_t(frames.height);
    if (dither <= 0) {
        // Without dithering the palette is the frames' own to tune: the entries the quantizer
        // chose are refined for the colours the frames hold, then every pixel goes to its
        // nearest entry, a look-up in a table of those colours.
        Refine(counts, colours, kFirstFrameEntry, kFirstFrameEntry + count - 1, kRefineRounds);
        for (std::size_t i = 1; i + 1 < 256; ++i) {
            indexed.palette[3 * i] = colours[i].r;
            indexed.palette[3 * i + 1] = colours[i].g;
            indexed.palette[3 * i + 2] = colours[i].b;
        }
        const std::vector<std::uint8_t> nearest = NearestEntries(counts, colours);
        std::vector<std::uint32_t> values;
        for (std::size_t f = 0; f < frames.Count(); ++f) {
            frames.GetColours(f, values);
            frames.Release(f);
            std::vector<std::uint8_t> pixels(size);
            for (std::size_t i = 0; i < size; ++i) pixels[i] = nearest[values[i]];
            indexed.pixels.push_back(std::move(pixels));
        }
        return {};
    }
    std::vector<liq_color> rgba;
    std::vector<std::uint8_t> rgb;
    for (std::size_t f = 0; f < frames.Count(); ++f) {
        frames.Get(f, rgb);
        ToRgba(rgb, rgba);
        // The true-colour frame is not needed again: memory stays near one copy of the frames.
        frames.Release(f);
        std::unique_ptr<liq_image, ImageFreer> image(
            liq_image_create_rgba(attr.get(), rgba.data(), frames.width, frames.height, 0));
        std::vector<std::uint8_t> pixels(size);
        if (!image ||
            liq_write_remapped_image(result.get(), image.get(), pixels.data(), size) != LIQ_OK)
            return "the quantizer could not map a frame";
        for (std::uint8_t& p : pixels) p = entry[p];
        indexed.pixels.push_back(std::move(pixels));
    }
    return {};
}

}  // namespace zatimport
