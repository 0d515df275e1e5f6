// The output frames as they are kept until the palette is made: their red-green-blue bytes,
// compressed with zstd once there are more than a few seconds of them, and a histogram of their
// colours at the six bits a component the game shows, made from them when asked for.
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "import/import.h"
#include "platform/display.h"

#if __has_include(<zstd.h>) && !defined(ZAT_FRAMES_PACKED_ONLY)
#include <zstd.h>
#define ZAT_FRAMES_COMPRESSED 1
#endif

namespace zatimport {

#ifdef ZAT_FRAMES_COMPRESSED
struct Frames::Compressor {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ~Compressor() { ZSTD_freeCCtx(context); }
};
#else
struct Frames::Compressor {};
#endif

Frames::Frames() = default;
Frames::~Frames() = default;
Frames::Frames(Frames&&) noexcept = default;
Frames& Frames::operator=(Frames&&) noexcept = default;

namespace {

std::size_t PackedSize(std::size_t pixels) {
    return 3 * pixels;
}

#ifdef ZAT_FRAMES_COMPRESSED
// The fastest level: most of what can be gained, at a small part of the decoding's time.
constexpr int kCompression = 1;
#endif

}  // namespace

// For every 8-bit component, the six-bit level whose widened value lies nearest to it (the
// lower of two as near): what the game can show closest to it, where dropping the two low
// bits would be up to 3 off, and always on the dark side.
constexpr std::array<std::uint8_t, 256> kNearestLevel = [] {
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int best = 0;
        for (int level = 1; level < 64; ++level) {
            const int d = platform::Widen(unsigned(level)) - v;
            const int bestD = platform::Widen(unsigned(best)) - v;
            if (d * d < bestD * bestD) best = level;
        }
        table[std::size_t(v)] = std::uint8_t(best);
    }
    return table;
}();

std::uint32_t Frames::ValueOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return (std::uint32_t(kNearestLevel[red]) << 12) | (std::uint32_t(kNearestLevel[green]) << 6) |
           kNearestLevel[blue];
}

void Frames::Tally() const {
    if (tallied_ == stored_.size()) return;
    if (histogram_.empty()) {
        histogram_.assign(kColours, 0);
        sums_.assign(3 * std::size_t(kColours), 0);
    }
    std::vector<std::uint8_t> rgb;
    for (; tallied_ < stored_.size(); ++tallied_) {
        Unpack(tallied_, rgb);
        const std::size_t n = rgb.size() / 3;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t value = ValueOf(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
            std::uint32_t& count = histogram_[value];
            if (count == UINT32_MAX) continue;  // saturated: the sums stay those of the count
            ++count;
            std::uint64_t* sum = &sums_[3 * std::size_t(value)];
            sum[0] += rgb[3 * i];
            sum[1] += rgb[3 * i + 1];
            sum[2] += rgb[3 * i + 2];
        }
    }
}

void Frames::Add(const std::vector<std::uint8_t>& rgb) {
#ifdef ZAT_FRAMES_COMPRESSED
    if (!compressingAll_ && heldPacked_ + rgb.size() > heldUncompressed) {
        // Past the bound: the frames held as they came are compressed now, and every frame
        // from here on as it comes.
        compressingAll_ = true;
        for (std::vector<std::uint8_t>& held : stored_) {
            if (held.size() != rgb.size()) continue;  // released
            std::vector<std::uint8_t> smaller = Compressed(held);
            if (!smaller.empty()) held = std::move(smaller);
        }
    }
    if (compressingAll_) {
        std::vector<std::uint8_t> smaller = Compressed(rgb);
        if (!smaller.empty()) {
            stored_.push_back(std::move(smaller));
            return;
        }
    } else {
        heldPacked_ += rgb.size();
    }
#endif
    stored_.push_back(rgb);
}

std::vector<std::uint8_t> Frames::Compressed(const std::vector<std::uint8_t>& rgb) {
#ifdef ZAT_FRAMES_COMPRESSED
    if (!compressor_) compressor_ = std::make_unique<Compressor>();
    if (!compressor_->context) return {};
    compressing_.resize(ZSTD_compressBound(rgb.size()));
    const std::size_t size =
        ZSTD_compressCCtx(compressor_->context, compressing_.data(), compressing_.size(),
                          rgb.data(), rgb.size(), kCompression);
    if (ZSTD_isError(size) || size >= rgb.size()) return {};
    return {compressing_.begin(), compressing_.begin() + std::ptrdiff_t(size)};
#else
    (void)rgb;
    return {};
#endif
}

void Frames::Unpack(std::size_t index, std::vector<std::uint8_t>& packed) const {
    const std::vector<std::uint8_t>& s = stored_[index];
    packed.resize(PackedSize(std::size_t(width) * std::size_t(height)));
    if (s.size() == packed.size()) {
        packed = s;
        return;
    }
#ifdef ZAT_FRAMES_COMPRESSED
    // Only memory running out can make what was compressed here fail to come back.
    if (ZSTD_decompress(packed.data(), packed.size(), s.data(), s.size()) != packed.size())
        throw std::bad_alloc();
#else
    throw std::bad_alloc();  // nothing but packed frames are stored
#endif
}

void Frames::GetColours(std::size_t index, std::vector<std::uint32_t>& colours) const {
    std::vector<std::uint8_t> p;
    Unpack(index, p);
    const std::size_t n = std::size_t(width) * std::size_t(height);
    colours.resize(n);
    for (std::size_t i = 0; i < n; ++i) colours[i] = ValueOf(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
}

void Frames::Get(std::size_t index, std::vector<std::uint8_t>& rgb) const {
    Unpack(index, rgb);
    for (std::uint8_t& c : rgb) c = platform::Widen(kNearestLevel[c]);
}

void Frames::GetTrue(std::size_t index, std::vector<std::uint8_t>& rgb) const {
    Unpack(index, rgb);
}

void Frames::Release(std::size_t index) {
    Tally();
    std::vector<std::uint8_t>().swap(stored_[index]);
}

}  // namespace zatimport
