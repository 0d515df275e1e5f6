// Video, animated pictures and picture sequences into animation containers: frames decoded
// and picked on the output's time grid, cropped and scaled while decoding, one palette for
// the whole animation (entries 0 and 255 kept for the grid and the cursor, in colours
// that stand out, so they always read), and the container written through the project's
// own PCX encoder and packer.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/board_colours.h"

namespace zatimport {

// How a source whose shape differs from the output's 4:3 area is made to fit.
enum class Fit { Crop, Pad, Stretch };

// The output is always shown on a 4:3 area, as the game shows every screen mode.
inline constexpr double kShownAspect = 4.0 / 3.0;
inline constexpr int kDefaultWidth = 320;
inline constexpr int kDefaultHeight = 200;
// The largest output the 256-colour screens can carry (the encoder saves from one of them).
inline constexpr int kLargestWidth = 640;
inline constexpr int kLargestHeight = 480;
inline constexpr double kDefaultFps = 10;
inline constexpr int kDefaultFrameCap = 600;
inline constexpr double kDefaultHold = 3;
// Stills and slideshows are dithered unless told otherwise: a gradient that does not move
// bands badly in 256 colours, and dithering only shimmers where frames change.
inline constexpr double kStillDither = 1;
// Sources larger than this are refused before anything is decoded: their frames alone
// would take hundreds of megabytes.
inline constexpr std::int64_t kLargestSourcePixels = 36'000'000;
inline constexpr int kLargestSourceSide = 16384;
// Memory bounds: the decoded source pictures held at once, and the output frames kept
// (at most 3 bytes a pixel as they came, each frame let go as it is mapped to one byte a
// pixel, so that the two never add up; counted as 3.25 bytes a pixel, leaving room for the
// frames being mapped). A source or a request beyond them is refused before its frames are
// decoded.
inline constexpr std::int64_t kDecodingMemory = std::int64_t(1) << 30;
inline constexpr std::int64_t kKeptMemory = std::int64_t(1) << 30;
// The most output frames of width x height that kKeptMemory holds.
constexpr std::int64_t MostFramesKept(int width, int height) {
    return kKeptMemory * 4 / (std::int64_t(width) * height * 13);
}

struct Settings {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    Fit fit = Fit::Crop;
    double fps = kDefaultFps;
    double start = 0;      // seconds into the source
    double duration = -1;  // seconds; below 0: to the end
    int frameCap = kDefaultFrameCap;
    double dither = 0;  // 0 (none) to 1
    // How long a still picture among several inputs stays on screen: a slideshow.
    double hold = kDefaultHold;
    // Asked between packets: true ends the decoding with a message (an interrupt, say).
    std::function<bool()> stopped;
};

// Output frames in true colour, width x height each, kept compressed (zstd) until the
// palette is made: a minute of frames takes at most 115 MB, and most often a small part of
// that. The palette is made for the six bits a component the game's colour table shows,
// from a histogram at those six bits; the frames' own eight bits choose each pixel's entry.
class Frames {
  public:
    Frames();
    ~Frames();
    Frames(Frames&&) noexcept;
    Frames& operator=(Frames&&) noexcept;

    int width = 0;
    int height = 0;
    bool capped = false;        // the source went on past the frame cap
    double sourceSeconds = -1;  // how long the inputs say they are, when they say
    bool stills = false;        // every input was one still picture
    bool topKept = false;       // a source taller than wide was cropped to its top 4:3
    std::string damaged;        // an input whose decoding stopped at damage, its frames kept

    // A colour value: six bits of red, then of green, then of blue, from the top, each the
    // level the game shows nearest to the component.
    static constexpr int kColourBits = 18;
    static constexpr std::uint32_t kColours = 1u << kColourBits;
    static std::uint32_t ValueOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    // Frames are kept as they came while they take no more than this many bytes in all; past
    // it they are compressed, those held so far included. A short clip's frames are then
    // never compressed and uncompressed again (which costs the page's import a tenth of its
    // time), and a long one's take a small part of their size, as before.
    static constexpr std::size_t kHeldUncompressed = std::size_t(24) << 20;
    std::size_t heldUncompressed = kHeldUncompressed;

    std::size_t Count() const { return stored_.size(); }
    // The bytes the frames take as they are held.
    std::size_t HeldBytes() const {
        std::size_t bytes = 0;
        for (const std::vector<std::uint8_t>& s : stored_) bytes += s.size();
        return bytes;
    }
    // Adds a frame of red-green-blue bytes.
    void Add(const std::vector<std::uint8_t>& rgb);
    // Frame i as red-green-blue bytes, each component put on the nearest of the six-bit
    // levels the game shows (widened back to eight bits).
    void Get(std::size_t i, std::vector<std::uint8_t>& rgb) const;
    // Frame i as red-green-blue bytes, as it was added.
    void GetTrue(std::size_t i, std::vector<std::uint8_t>& rgb) const;
    // Frame i as one colour value (see kColourBits) a pixel.
    void GetColours(std::size_t i, std::vector<std::uint32_t>& colours) const;
    // How many pixels of all the frames added have each colour value, saturating: a
    // histogram of the whole animation. Made from the frames held the first time it is
    // asked for (or a frame released), not while they come: its 7 MB with the sums are not
    // held beside everything the decoding holds.
    const std::vector<std::uint32_t>& Histogram() const {
        Tally();
        return histogram_;
    }
    // For every colour value, the sums of the red, green and blue components the pixels it
    // counts had before they were cut to six bits (three to a value, in that order): the
    // mean of what those pixels really were, where the value alone says it only to within
    // two steps of eight bits. 6 MB, made with the histogram.
    const std::vector<std::uint64_t>& Sums() const {
        Tally();
        return sums_;
    }
    // Frees frame i. The histogram is made first when it was not yet; frames are released
    // from several threads only once it has been asked for.
    void Release(std::size_t i);
    void Clear() {
        stored_.clear();
        histogram_.clear();
        sums_.clear();
        tallied_ = 0;
        heldPacked_ = 0;
        compressingAll_ = false;
    }

  private:
    // Frame i's red-green-blue bytes.
    void Unpack(std::size_t i, std::vector<std::uint8_t>& packed) const;
    // Counts the frames added since the histogram was last made into it.
    void Tally() const;

    // `rgb` compressed, or nothing when that would not make it smaller.
    std::vector<std::uint8_t> Compressed(const std::vector<std::uint8_t>& rgb);

    std::vector<std::vector<std::uint8_t>> stored_;  // compressed, or packed when not smaller
    std::size_t heldPacked_ = 0;   // bytes of the frames added before compressing began
    bool compressingAll_ = false;  // past heldUncompressed: every frame is compressed
    mutable std::vector<std::uint32_t> histogram_;
    mutable std::vector<std::uint64_t> sums_;
    mutable std::size_t tallied_ = 0;  // the frames counted in the histogram
    std::vector<std::uint8_t> compressing_;
    struct Compressor;
    std::unique_ptr<Compressor> compressor_;
};

// Frames decoded so far and the estimate of how many there will be (0 when unknown).
using Progress = std::function<void(int frames, int expected)>;

// Decodes the inputs one after another as one timeline: output frame k is the source frame
// on screen at start + k / fps. An input is a file any FFmpeg demuxer reads, or a numbered
// picture sequence given as a printf pattern (shot%04d.png), whose pictures are taken one
// per output frame. A still picture is one output frame when it is the only input, and
// is held settings.hold seconds among several. Returns the empty text when done, else one
// message naming the input.
std::string DecodeFrames(const std::vector<std::string>& inputs, const Settings& settings,
                         Frames& frames, const Progress& progress = {});

// One palette for every frame and each frame's colour indices.
struct Indexed {
    std::array<std::uint8_t, 768> palette{};
    std::vector<std::vector<std::uint8_t>> pixels;
};

// Quantizes all frames to the 254 colours of entries 1 to 254 from one histogram of them
// all; entries 0 and 255 are the board's, in the colours `board` asks for or else ones that
// stand out against the frames (see board_colours.h). `dither` 0 maps every pixel to its
// nearest colour. Each true-colour frame is released once it is mapped.
std::string Quantize(Frames& frames, double dither, Indexed& indexed,
                     const BoardChoice& board = {});

// Writes the frames as a container at `target`: through a scratch directory beside it, put
// in place only when complete. The current platform backend must be headless.
std::string WriteContainer(const Indexed& indexed, int width, int height,
                           const std::filesystem::path& target, bool replace);

// The name of a container made from `input`: its stem without a frame-number pattern, in
// letters, digits, '-' and '_' only (one dot, no separators: a name the game accepts), at
// most 30 characters, with ".zat".
std::string ContainerNameFor(const std::string& input);

// True for a printf-style frame-number pattern such as "%04d" or "%d".
bool IsSequencePattern(const std::string& input);

}  // namespace zatimport
