// One palette for the whole animation, from a histogram of every output frame. Entry 0 is
// black (the board's grid and background) and entry 255 white (the cursor), whatever the
// pictures hold, so the board always reads.
#include <algorithm>
#include <memory>
#include <string>

#include "import/import.h"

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
constexpr liq_color kWhite{255, 255, 255, 255};

bool Same(const liq_color& a, const liq_color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A frame as the quantizer reads it: red-green-blue-alpha, fully opaque.
void ToRgba(const std::vector<std::uint8_t>& rgb, std::vector<liq_color>& rgba) {
    rgba.resize(rgb.size() / 3);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = liq_color{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255};
}

}  // namespace

std::string Quantize(Frames& frames, double dither, Indexed& indexed) {
    if (omp_set_num_threads) omp_set_num_threads(1);
    std::unique_ptr<liq_attr, AttrFreer> attr(liq_attr_create());
    if (!attr) return "the quantizer could not start";
    liq_set_max_colors(attr.get(), 256);
    // The game's colour table keeps six bits a component: the palette is made for those.
    liq_set_min_posterization(attr.get(), 2);
    std::unique_ptr<liq_histogram, HistogramFreer> histogram(liq_histogram_create(attr.get()));
    if (!histogram) return "out of memory";
    liq_histogram_add_fixed_color(histogram.get(), kBlack, 0);
    liq_histogram_add_fixed_color(histogram.get(), kWhite, 0);

    std::vector<liq_color> rgba;
    std::vector<std::uint8_t> rgb;
    for (std::size_t f = 0; f < frames.Count(); ++f) {
        frames.Get(f, rgb);
        ToRgba(rgb, rgba);
        std::unique_ptr<liq_image, ImageFreer> image(
            liq_image_create_rgba(attr.get(), rgba.data(), frames.width, frames.height, 0));
        if (!image || liq_histogram_add_image(histogram.get(), attr.get(), image.get()) != LIQ_OK)
            return "the quantizer could not take a frame";
    }
    liq_result* raw = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &raw) != LIQ_OK || !raw)
        return "the quantizer could not make a palette";
    std::unique_ptr<liq_result, ResultFreer> result(raw);
    liq_set_dithering_level(result.get(), float(std::clamp(dither, 0.0, 1.0)));

    // The palette as the quantizer ordered it, before any frame is mapped: every frame is
    // mapped against these colours.
    const liq_palette* found = liq_get_palette(result.get());
    const int count = int(found->count);
    int black = -1, white = -1;
    for (int i = 0; i < count; ++i) {
        if (black < 0 && Same(found->entries[i], kBlack)) black = i;
        if (white < 0 && Same(found->entries[i], kWhite)) white = i;
    }
    if (black < 0 || white < 0) return "the quantizer lost black or white";
    // Quantizer index -> entry: black to 0, white to 255, the others in order between.
    std::array<std::uint8_t, 256> entry{};
    std::array<liq_color, 256> colours{};
    colours.fill(kBlack);
    int next = 1;
    for (int i = 0; i < count; ++i) {
        if (i == black) {
            entry[std::size_t(i)] = 0;
        } else if (i == white) {
            entry[std::size_t(i)] = 255;
        } else {
            entry[std::size_t(i)] = std::uint8_t(next);
            colours[std::size_t(next++)] = found->entries[i];
        }
    }
    colours[255] = kWhite;
    for (std::size_t i = 0; i < 256; ++i) {
        indexed.palette[3 * i] = colours[i].r;
        indexed.palette[3 * i + 1] = colours[i].g;
        indexed.palette[3 * i + 2] = colours[i].b;
    }

    indexed.pixels.clear();
    indexed.pixels.reserve(frames.Count());
    const std::size_t size = std::size_t(frames.width) * std::size_t(frames.height);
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
