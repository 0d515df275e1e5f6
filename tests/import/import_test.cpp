// zat import end to end: clips made here by the ffmpeg program, imported in-process, the
// containers read back from their bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <random>

#include "import/import.h"
#include "platform/display.h"
#include "tests/import/import_fixture.h"

extern char** environ;

namespace importtest {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// A small moving test picture in a 16:9 video.
bool MakeClip(const fs::path& path, double seconds, const std::string& source = "testsrc2",
              const std::string& size = "320x180") {
    return Ffmpeg({"-f", "lavfi", "-i", source + "=size=" + size + ":rate=25", "-t",
                   std::to_string(seconds), "-pix_fmt", "yuv420p", path.string()});
}

// Frames of width x height pixels, 8-bit red, green and blue each, quantized without dithering.
zatimport::Indexed QuantizedWithoutDithering(int width, int height,
                                             const std::vector<std::vector<std::uint8_t>>& given) {
    zatimport::Frames frames;
    frames.width = width;
    frames.height = height;
    for (const auto& f : given) frames.Add(f);
    zatimport::Indexed indexed;
    EXPECT_EQ(zatimport::Quantize(frames, 0, indexed), "");
    return indexed;
}

bool BlackAndWhite(const Container& c) {
    return c.palette[0] == 0 && c.palette[1] == 0 && c.palette[2] == 0 && c.palette[765] == 255 &&
           c.palette[766] == 255 && c.palette[767] == 255;
}

struct GoodCase {
    std::string name;
    std::function<bool(const fs::path& dir)> make;
    Words inputs;  // relative to the directory
    std::size_t frames;
    Words options = {};
};

TEST_F(ImportTest, InputsOfEveryKindBecomeSoundContainersOfTheirDuration) {
    const std::vector<GoodCase> cases = {
        {"MP4, 2 s at 10 frames a second",
         [](const fs::path& d) { return MakeClip(d / "clip.mp4", 2); },
         {"clip.mp4"},
         20},
        {"MKV of a mandelbrot zoom, 1.4 s",
         [](const fs::path& d) {
             return Ffmpeg({"-f", "lavfi", "-i", "mandelbrot=size=160x120:rate=25", "-frames:v",
                            "35", "-c:v", "mpeg4", (d / "zoom.mkv").string()});
         },
         {"zoom.mkv"},
         14},
        {"GIF with a palette in every frame and partial frames",
         [](const fs::path& d) {
             return Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10", "-t", "1", "-vf",
                            "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1",
                            (d / "anim.gif").string()});
         },
         {"anim.gif"},
         10},
        {"numbered PNG sequence",
         [](const fs::path& d) {
             return Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-frames:v", "5",
                            (d / "shot%03d.png").string()});
         },
         {"shot%03d.png"},
         5},
        {"still picture",
         [](const fs::path& d) {
             return Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120", "-frames:v", "1",
                            (d / "still.png").string()});
         },
         {"still.png"},
         1},
        {"--fps 5 --start 0.5 --duration 1",
         [](const fs::path& d) { return MakeClip(d / "clip.mp4", 2); },
         {"clip.mp4"},
         5,
         {"--fps", "5", "--start", "0.5", "--duration", "1"}},
        {"--max-frames cuts the clip",
         [](const fs::path& d) { return MakeClip(d / "clip.mp4", 2); },
         {"clip.mp4"},
         7,
         {"--max-frames", "7"}},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir d;
        ASSERT_TRUE(c.make(d.path()));
        Words args = {"import", "-q", "-o", (d / "out.zat").string()};
        for (const std::string& a : c.inputs) args.push_back((d / a).string());
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = Zat(args);
        ASSERT_EQ(o.code, 0) << o.err;
        const Container got = ReadContainer(d / "out.zat");
        ASSERT_TRUE(got.sound) << got.problem;
        EXPECT_EQ(got.frames.size(), c.frames);
        for (const Frame& f : got.frames) {
            EXPECT_EQ(f.width, 320);
            EXPECT_EQ(f.height, 200);
        }
        EXPECT_TRUE(BlackAndWhite(got));
        // Nothing but the clip and the container is left.
        for (const std::string& name : Listing(d.path()))
            EXPECT_EQ(name.find(".zat-import"), std::string::npos) << name;
    }
}

// A 640 x 360 picture: blue where a centred 4:3 crop cuts (the outer 80 columns on each
// side), red left of the centre, green right of it.
bool MakeMarkedPicture(const fs::path& path) {
    const fs::path raw = path.string() + ".rgb";
    std::vector<std::uint8_t> rgb(640 * 360 * 3);
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            std::uint8_t* p = &rgb[std::size_t(y * 640 + x) * 3];
            p[0] = x >= 80 && x < 320 ? 255 : 0;
            p[1] = x >= 320 && x < 560 ? 255 : 0;
            p[2] = x < 80 || x >= 560 ? 255 : 0;
        }
    testsupport::WriteBytes(raw, rgb);
    return Ffmpeg({"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "640x360", "-i", raw.string(),
                   path.string()});
}

enum Colour { kBlack, kRed, kGreen, kBlue, kOther };

Colour ColourAt(const Container& c, int x, int y) {
    const Frame& f = c.frames.at(0);
    const std::uint8_t* p = &c.palette[3 * f.pixels[std::size_t(y * f.width + x)]];
    auto is = [p](int r, int g, int b) {
        return std::abs(p[0] - r) < 16 && std::abs(p[1] - g) < 16 && std::abs(p[2] - b) < 16;
    };
    if (is(0, 0, 0)) return kBlack;
    if (is(255, 0, 0)) return kRed;
    if (is(0, 255, 0)) return kGreen;
    if (is(0, 0, 255)) return kBlue;
    return kOther;
}

TEST_F(ImportTest, AWidePictureIsCroppedCentredPaddedOrStretched) {
    const testsupport::TempDir d;
    ASSERT_TRUE(MakeMarkedPicture(d / "wide.png"));
    struct Case {
        std::string fit;
        std::vector<std::tuple<int, int, Colour>> expected;  // x, y, colour
    };
    const std::vector<Case> cases = {
        // The crop keeps source columns 80 to 559: red, then green, split in the middle.
        {"crop",
         {{1, 100, kRed},
          {157, 100, kRed},
          {162, 100, kGreen},
          {318, 100, kGreen},
          {160, 1, kGreen},
          {100, 198, kRed}}},
        // 16:9 on 4:3: the picture fills 150 of 200 rows; black bars of 25 above and below.
        {"pad",
         {{160, 10, kBlack},
          {160, 190, kBlack},
          {5, 100, kBlue},
          {100, 100, kRed},
          {200, 100, kGreen},
          {315, 100, kBlue}}},
        {"stretch", {{5, 2, kBlue}, {60, 100, kRed}, {250, 100, kGreen}, {315, 197, kBlue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fit);
        const fs::path out = d / (c.fit + ".zat");
        const Outcome o =
            Zat({"import", "-q", (d / "wide.png").string(), "--fit", c.fit, "-o", out.string()});
        ASSERT_EQ(o.code, 0) << o.err;
        const Container got = ReadContainer(out);
        ASSERT_TRUE(got.sound) << got.problem;
        for (const auto& [x, y, colour] : c.expected)
            EXPECT_EQ(ColourAt(got, x, y), colour) << "at " << x << ", " << y;
        if (c.fit == "crop") {
            for (int x = 0; x < 320; ++x) EXPECT_NE(ColourAt(got, x, 100), kBlue) << x;
        }
    }
}

// A 360 x 640 picture (9:16): red in rows 0 to 184, green to row 269 (where a 4:3 window
// from the top ends), blue below.
bool MakeTallPicture(const fs::path& path) {
    const fs::path raw = path.string() + ".rgb";
    std::vector<std::uint8_t> rgb(360 * 640 * 3);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 360; ++x) {
            std::uint8_t* p = &rgb[std::size_t(y * 360 + x) * 3];
            p[0] = y < 185 ? 255 : 0;
            p[1] = y >= 185 && y < 270 ? 255 : 0;
            p[2] = y >= 270 ? 255 : 0;
        }
    testsupport::WriteBytes(raw, rgb);
    return Ffmpeg({"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "360x640", "-i", raw.string(),
                   path.string()});
}

TEST_F(ImportTest, ATallPictureKeepsItsTopAndSaysSo) {
    const testsupport::TempDir d;
    ASSERT_TRUE(MakeTallPicture(d / "tall.png"));
    ASSERT_TRUE(MakeMarkedPicture(d / "wide.png"));
    const std::string note = "tall picture: kept its top 4:3; --fit pad keeps it whole";
    struct Case {
        const char* what;
        std::string input;
        Words options;
        bool noted;
        std::vector<std::tuple<int, int, Colour>> expected;
    };
    const std::vector<Case> cases = {
        {"tall, cropped",
         "tall.png",
         {},
         true,
         {{160, 5, kRed}, {160, 130, kRed}, {160, 195, kGreen}}},
        // Padded, the whole height is there: blue at the bottom, black bars at the sides.
        {"tall, padded",
         "tall.png",
         {"--fit", "pad"},
         false,
         {{160, 195, kBlue}, {5, 100, kBlack}}},
        {"wide, cropped", "wide.png", {}, false, {{100, 100, kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Words args = {"import", "-q", (d / c.input).string(), "-o", (d / "o.zat").string(),
                      "--force"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = Zat(args);
        ASSERT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(o.err.find(note) != std::string::npos, c.noted) << o.err;
        const Container got = ReadContainer(d / "o.zat");
        ASSERT_TRUE(got.sound) << got.problem;
        for (const auto& [x, y, colour] : c.expected)
            EXPECT_EQ(ColourAt(got, x, y), colour) << "at " << x << ", " << y;
        if (c.noted) {
            for (int y = 0; y < 200; ++y) EXPECT_NE(ColourAt(got, 160, y), kBlue) << y;
        }
    }
}

// Entries 0 (grid) and 255 (cursor) are the board's alone, in colours that stand out
// against the animation or the ones asked for.
TEST_F(ImportTest, TheGridAndCursorEntriesStandOutAndNoPixelTakesThem) {
    const testsupport::TempDir d;
    struct Case {
        const char* what;
        std::string source;  // a lavfi source
        Words options;
        zatimport::Rgb grid, cursor;
    };
    const std::vector<Case> cases = {
        {"a dark animation", "color=0x080808:size=64x48", {}, {128, 128, 128}, {255, 255, 255}},
        {"a white animation", "color=white:size=64x48", {}, {0, 0, 0}, {255, 255, 0}},
        {"a lively one", "testsrc2=size=160x120", {}, {0, 0, 0}, {255, 255, 255}},
        {"asked for",
         "color=white:size=64x48",
         {"--grid", "#336699", "--cursor", "Red"},
         {0x33, 0x66, 0x99},
         {255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Ffmpeg({"-y", "-f", "lavfi", "-i", c.source + ":rate=10", "-frames:v", "3",
                            "-pix_fmt", "yuv420p", (d / "clip.mp4").string()}));
        Words args = {"import", "-q", (d / "clip.mp4").string(), "-o", (d / "o.zat").string(),
                      "--force"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = Zat(args);
        ASSERT_EQ(o.code, 0) << o.err;
        const Container got = ReadContainer(d / "o.zat");
        ASSERT_TRUE(got.sound) << got.problem;
        EXPECT_EQ((zatimport::Rgb{got.palette[0], got.palette[1], got.palette[2]}), c.grid);
        EXPECT_EQ((zatimport::Rgb{got.palette[765], got.palette[766], got.palette[767]}), c.cursor);
        for (const Frame& f : got.frames)
            for (std::uint8_t p : f.pixels) ASSERT_TRUE(p != 0 && p != 255) << int(p);
    }
    for (const char* bad : {"purple", "#12345", "12345g"}) {
        const Outcome o = Zat({"import", "-q", (d / "clip.mp4").string(), "--grid", bad});
        EXPECT_EQ(o.code, 2) << bad;
        EXPECT_NE(o.err.find("--grid must be a colour"), std::string::npos) << o.err;
    }
}

// Pictures given one by one are a slideshow: each stays on screen for the hold, in the
// order given, on the output's time grid.
TEST_F(ImportTest, PicturesGivenOneByOneAreASlideshowInTheirOrder) {
    const testsupport::TempDir d;
    const Words colours = {"red", "lime", "blue"};
    for (const std::string& c : colours)
        ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "color=" + c + ":size=64x48", "-frames:v", "1",
                            (d / (c + ".png")).string()}));
    struct Case {
        const char* what;
        Words options;
        std::size_t slide;  // frames each picture is shown
    };
    const std::vector<Case> cases = {
        {"three seconds each by default", {}, 30},
        {"--hold 0.5", {"--hold", "0.5"}, 5},
        {"--fps 4 --hold 2", {"--fps", "4", "--hold", "2"}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Words args = {"import",
                      "-q",
                      (d / "blue.png").string(),
                      (d / "red.png").string(),
                      (d / "lime.png").string(),
                      "-o",
                      (d / "o.zat").string(),
                      "--force"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = Zat(args);
        ASSERT_EQ(o.code, 0) << o.err;
        Container got = ReadContainer(d / "o.zat");
        ASSERT_EQ(got.frames.size(), 3 * c.slide);
        const Colour expected[] = {kBlue, kRed, kGreen};
        for (std::size_t f = 0; f < got.frames.size(); ++f) {
            std::swap(got.frames[0], got.frames[f]);
            EXPECT_EQ(ColourAt(got, 160, 100), expected[f / c.slide]) << "frame " << f + 1;
            std::swap(got.frames[0], got.frames[f]);
        }
    }
    // --duration cuts the show on the same grid.
    const Outcome o = Zat({"import", "-q", (d / "blue.png").string(), (d / "red.png").string(),
                           "--duration", "4", "-o", (d / "cut.zat").string()});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(ReadContainer(d / "cut.zat").frames.size(), 40u);
}

// Stills and slideshows are dithered unless --dither says otherwise; videos are not.
TEST_F(ImportTest, StillsAreDitheredByDefaultAndVideosAreNot) {
    const testsupport::TempDir d;
    // Far more colours than a palette holds: red across, green down, blue along the diagonal.
    std::vector<std::uint8_t> rgb(320 * 240 * 3);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            std::uint8_t* p = &rgb[std::size_t(y * 320 + x) * 3];
            p[0] = std::uint8_t(x * 255 / 319);
            p[1] = std::uint8_t(y * 255 / 239);
            p[2] = std::uint8_t((x + y) * 255 / 558);
        }
    testsupport::WriteBytes(d / "still.rgb", rgb);
    ASSERT_TRUE(Ffmpeg({"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "320x240", "-i",
                        (d / "still.rgb").string(), (d / "still.png").string()}));
    ASSERT_TRUE(Ffmpeg({"-loop", "1", "-framerate", "10", "-i", (d / "still.png").string(), "-t",
                        "0.3", "-pix_fmt", "yuv444p", (d / "clip.mp4").string()}));
    struct Case {
        const char* what;
        Words inputs;
        const char* same;  // the --dither level the default must equal
        const char* other;
    };
    const std::vector<Case> cases = {
        {"a still", {"still.png"}, "1", "0"},
        {"a slideshow", {"still.png", "still.png"}, "1", "0"},
        {"a video", {"clip.mp4"}, "0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto import = [&](const Words& options) {
            Words args = {"import", "-q", "--hold", "0.2", "-o", (d / "o.zat").string(), "--force"};
            for (const std::string& i : c.inputs) args.push_back((d / i).string());
            args.insert(args.end(), options.begin(), options.end());
            const Outcome o = Zat(args);
            EXPECT_EQ(o.code, 0) << o.err;
            return testsupport::ReadBytes(d / "o.zat");
        };
        const auto byDefault = import({});
        EXPECT_TRUE(byDefault == import({"--dither", c.same}));
        EXPECT_TRUE(byDefault != import({"--dither", c.other}));
    }
}

TEST_F(ImportTest, The256ColourFramesStayCloseToTheTrueColourOnes) {
    const testsupport::TempDir d;
    ASSERT_TRUE(MakeClip(d / "clip.mp4", 1));
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "mandelbrot=size=320x240:rate=10", "-t", "1", "-c:v",
                        "mpeg4", "-q:v", "2", (d / "zoom.mkv").string()}));
    for (const std::string clip : {"clip.mp4", "zoom.mkv"})
        for (const double dither : {0.0, 1.0}) {
            SCOPED_TRACE(clip + ", dither " + std::to_string(dither));
            zatimport::Frames frames;
            ASSERT_EQ(zatimport::DecodeFrames({(d / clip).string()}, {}, frames), "");
            std::vector<std::vector<std::uint8_t>> truth(frames.Count());
            for (std::size_t f = 0; f < truth.size(); ++f) frames.GetTrue(f, truth[f]);
            zatimport::Indexed indexed;
            ASSERT_EQ(zatimport::Quantize(frames, dither, indexed), "");
            Container c;
            c.palette = indexed.palette;
            for (auto& p : indexed.pixels) c.frames.push_back({320, 200, p});
            EXPECT_TRUE(BlackAndWhite(c));
            EXPECT_GT(Psnr(c, truth), 30.0);
            if (dither > 0) continue;
            // Without dithering every pixel gets a frame entry (1 to 254; the other two are the
            // board's) no farther from its own eight-bit colour than any other.
            auto distance = [&](const std::uint8_t* rgb, std::size_t e) {
                int sum = 0;
                for (std::size_t k = 0; k < 3; ++k) {
                    const int diff = int(c.palette[3 * e + k]) - rgb[k];
                    sum += diff * diff;
                }
                return sum;
            };
            std::size_t farther = 0;
            for (std::size_t f = 0; f < truth.size(); ++f)
                for (std::size_t i = 0; i < indexed.pixels[f].size(); ++i) {
                    const std::uint8_t* rgb = truth[f].data() + 3 * i;
                    const int got = distance(rgb, indexed.pixels[f][i]);
                    for (std::size_t e = 1; e < 255; ++e)
                        if (distance(rgb, e) < got) {
                            ++farther;
                            break;
                        }
                }
            EXPECT_EQ(farther, 0u);
        }
}

// The six-bit level whose widened value is nearest to an 8-bit component, the lower of two
// as near: found by trying every level.
unsigned NearestSix(unsigned v) {
    unsigned best = 0;
    for (unsigned level = 1; level < 64; ++level)
        if (std::abs(int(platform::Widen(level)) - int(v)) <
            std::abs(int(platform::Widen(best)) - int(v)))
            best = level;
    return best;
}

TEST_F(ImportTest, FramesKeepEachComponentAtTheNearestLevelTheGameShows) {
    // Dropping the two low bits would make 3 black and 255 - 2 darker than it needs to be.
    const struct {
        std::uint8_t given, kept;
    } cases[] = {{0, 0}, {2, 0}, {3, 4}, {6, 4}, {7, 8}, {129, 130}, {131, 130}, {253, 251}, {254, 255}};
    zatimport::Frames frames;
    frames.width = int(std::size(cases));
    frames.height = 1;
    std::vector<std::uint8_t> rgb;
    for (const auto& c : cases) rgb.insert(rgb.end(), {c.given, c.given, c.given});
    frames.Add(rgb);
    std::vector<std::uint8_t> back;
    frames.Get(0, back);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(back[3 * i + k], cases[i].kept) << "given " << int(cases[i].given);
}

TEST_F(ImportTest, FramesComeBackAsGivenAndAtTheirSixBitsWhetherTheyCompressOrNot) {
    // A flat frame compresses, one of noise does not.
    constexpr std::size_t kPixels = 64 * 48;
    std::vector<std::uint8_t> flat(3 * kPixels), noise(3 * kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) {
        flat[3 * i] = 201;
        flat[3 * i + 1] = 99;
        flat[3 * i + 2] = 6;
    }
    std::mt19937 random(7);
    for (std::uint8_t& b : noise) b = std::uint8_t(random());
    const std::vector<std::vector<std::uint8_t>> given = {flat, noise, flat, noise, flat};
    // Frames held as they came, compressed from the first, and compressed once the third
    // comes (the two held so far with it).
    for (const std::size_t held :
         {zatimport::Frames::kHeldUncompressed, std::size_t(0), 2 * flat.size()}) {
        SCOPED_TRACE("held uncompressed up to " + std::to_string(held) + " bytes");
        zatimport::Frames frames;
        frames.width = 64;
        frames.height = 48;
        frames.heldUncompressed = held;
        std::vector<std::uint32_t> histogram(zatimport::Frames::kColours, 0);
        std::vector<std::uint64_t> sums(3 * std::size_t(zatimport::Frames::kColours), 0);
        for (const auto& g : given) {
            frames.Add(g);
            for (std::size_t i = 0; i < kPixels; ++i) {
                const std::uint32_t value = NearestSix(g[3 * i]) << 12 |
                                            NearestSix(g[3 * i + 1]) << 6 |
                                            NearestSix(g[3 * i + 2]);
                ++histogram[value];
                for (std::size_t k = 0; k < 3; ++k) sums[3 * value + k] += g[3 * i + k];
            }
        }
        ASSERT_EQ(frames.Count(), given.size());
        // Only the flat frames compress, and only once compressing began.
        const std::size_t whole = given.size() * flat.size();
        if (held == zatimport::Frames::kHeldUncompressed)
            EXPECT_EQ(frames.HeldBytes(), whole);
        else
            EXPECT_LT(frames.HeldBytes(), 2 * noise.size() + flat.size());
        EXPECT_TRUE(frames.Histogram() == histogram);
        // The sums say where each colour value's pixels really were.
        EXPECT_TRUE(frames.Sums() == sums);
        std::vector<std::uint8_t> rgb;
        std::vector<std::uint32_t> colours;
        for (std::size_t f = 0; f < given.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            std::vector<std::uint8_t> kept;
            frames.GetTrue(f, kept);
            EXPECT_TRUE(kept == given[f]);
            frames.Get(f, rgb);
            frames.GetColours(f, colours);
            ASSERT_EQ(rgb.size(), given[f].size());
            ASSERT_EQ(colours.size(), kPixels);
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < rgb.size(); ++i)
                if (rgb[i] != platform::Widen(NearestSix(given[f][i]))) ++wrong;
            for (std::size_t i = 0; i < kPixels; ++i)
                if (colours[i] !=
                    (std::uint32_t(rgb[3 * i] >> 2) << 12 |
                     std::uint32_t(rgb[3 * i + 1] >> 2) << 6 | std::uint32_t(rgb[3 * i + 2] >> 2)))
                    ++wrong;
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// Without dithering: the board keeps entries 0 and 255, every entry is a colour the game
// shows as it is (each component on a six-bit level), a few colours come back exactly as the
// game can show them, and the same frames always make the same palette and pixels.
TEST_F(ImportTest, WithoutDitheringThePaletteIsOnTheShownLevelsAndTheSameEveryTime) {
    constexpr int kWidth = 64, kHeight = 48;
    struct Case {
        const char* what;
        int colours;  // distinct colours drawn from; 0: every pixel its own random colour
    };
    for (const Case& c : {Case{"a few colours", 200}, Case{"more colours than entries", 0}}) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(11);
        std::vector<std::array<std::uint8_t, 3>> drawn(std::size_t(c.colours));
        for (auto& d : drawn)
            for (std::uint8_t& v : d) v = std::uint8_t(random());
        std::vector<std::vector<std::uint8_t>> given(
            3, std::vector<std::uint8_t>(3 * kWidth * kHeight));
        for (auto& frame : given)
            for (std::size_t i = 0; i < frame.size(); i += 3) {
                if (c.colours > 0) {
                    const auto& d = drawn[random() % drawn.size()];
                    std::copy(d.begin(), d.end(), frame.begin() + std::ptrdiff_t(i));
                } else {
                    for (std::size_t k = 0; k < 3; ++k) frame[i + k] = std::uint8_t(random());
                }
            }
        const zatimport::Indexed got = QuantizedWithoutDithering(kWidth, kHeight, given);
        ASSERT_EQ(got.pixels.size(), given.size());
        Container shown;
        shown.palette = got.palette;
        EXPECT_TRUE(BlackAndWhite(shown));
        for (std::size_t e = 1; e < 255; ++e)
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_EQ(got.palette[3 * e + k],
                          platform::Widen(NearestSix(got.palette[3 * e + k])))
                    << "entry " << e;
        std::size_t board = 0, inexact = 0;
        for (std::size_t f = 0; f < given.size(); ++f)
            for (std::size_t i = 0; i < got.pixels[f].size(); ++i) {
                const std::size_t e = got.pixels[f][i];
                if (e == 0 || e == 255) ++board;
                for (std::size_t k = 0; k < 3; ++k)
                    if (got.palette[3 * e + k] != platform::Widen(NearestSix(given[f][3 * i + k])))
                        ++inexact;
            }
        EXPECT_EQ(board, 0u);
        if (c.colours > 0) {
            EXPECT_EQ(inexact, 0u);
        }
        const zatimport::Indexed again = QuantizedWithoutDithering(kWidth, kHeight, given);
        EXPECT_TRUE(again.palette == got.palette);
        EXPECT_TRUE(again.pixels == got.pixels);
    }
}

// Without dithering, no entry moved by one level up or down in any of its components (the
// pixels then going to whichever entry is nearest) would show the frames with less error.
// The colours are on the levels, so that each colour value is exactly one colour.
TEST_F(ImportTest, WithoutDitheringNoEntryMovedALevelShowsTheFramesBetter) {
    constexpr int kWidth = 64, kHeight = 48;
    std::mt19937 random(5);
    // 700 colours on the levels, in a few clouds, taken by the pixels unevenly.
    std::vector<std::array<std::uint8_t, 3>> drawn;
    while (drawn.size() < 700) {
        const int cloud = int(random() % 4);
        std::array<std::uint8_t, 3> c{};
        for (int k = 0; k < 3; ++k) {
            const int level =
                std::clamp(12 + 13 * ((cloud + k) % 4) + int(random() % 15) - 7, 0, 63);
            c[std::size_t(k)] = platform::Widen(unsigned(level));
        }
        if (std::find(drawn.begin(), drawn.end(), c) == drawn.end()) drawn.push_back(c);
    }
    std::vector<std::vector<std::uint8_t>> given(2,
                                                 std::vector<std::uint8_t>(3 * kWidth * kHeight));
    std::map<std::array<std::uint8_t, 3>, double> count;
    for (auto& frame : given)
        for (std::size_t i = 0; i < frame.size(); i += 3) {
            const auto& d = drawn[std::min(random() % drawn.size(), random() % drawn.size())];
            std::copy(d.begin(), d.end(), frame.begin() + std::ptrdiff_t(i));
            count[d] += 1;
        }
    const zatimport::Indexed got = QuantizedWithoutDithering(kWidth, kHeight, given);
    ASSERT_EQ(got.pixels.size(), given.size());
    using Palette = std::array<std::array<int, 3>, 256>;
    Palette palette{};
    for (std::size_t e = 0; e < 256; ++e)
        for (std::size_t k = 0; k < 3; ++k) palette[e][k] = got.palette[3 * e + k];
    // The squared error of the frames with every pixel on its nearest frame entry.
    auto error = [&](const Palette& with) {
        double total = 0;
        for (const auto& [c, n] : count) {
            int best = INT32_MAX;
            for (std::size_t e = 1; e < 255; ++e) {
                int d = 0;
                for (std::size_t k = 0; k < 3; ++k) d += (c[k] - with[e][k]) * (c[k] - with[e][k]);
                best = std::min(best, d);
            }
            total += n * best;
        }
        return total;
    };
    const double chosen = error(palette);
    double mapped = 0;
    for (std::size_t f = 0; f < given.size(); ++f)
        for (std::size_t i = 0; i < got.pixels[f].size(); ++i)
            for (std::size_t k = 0; k < 3; ++k) {
                const int d = given[f][3 * i + k] - palette[got.pixels[f][i]][k];
                mapped += d * d;
            }
    EXPECT_EQ(mapped, chosen);
    for (std::size_t e = 1; e < 255; e += 11)
        for (int move = 0; move < 27; ++move) {
            const std::array<int, 3> step{move / 9 - 1, move / 3 % 3 - 1, move % 3 - 1};
            Palette moved = palette;
            bool inside = move != 13;
            for (std::size_t k = 0; k < 3; ++k) {
                const int level = int(NearestSix(unsigned(palette[e][k]))) + step[k];
                inside = inside && level >= 0 && level <= 63;
                moved[e][k] = platform::Widen(unsigned(std::clamp(level, 0, 63)));
            }
            if (inside) {
                EXPECT_GE(error(moved), chosen) << "entry " << e << " move " << move;
            }
        }
}

// Without dithering every pixel takes a frame entry nearest to its own colour, whether its
// frame repeats a few colours throughout or has hardly a colour twice, in runs of each kind
// and one after another.
TEST_F(ImportTest, WithoutDitheringEveryPixelTakesANearestEntry) {
    constexpr int kWidth = 40, kHeight = 30;
    std::mt19937 random(23);
    std::vector<std::array<std::uint8_t, 3>> few(40);
    for (auto& c : few)
        for (std::uint8_t& v : c) v = std::uint8_t(random());
    // N: a frame of noise, F: of few colours.
    const std::string kinds = "FNNNNNNNNNNNNNNNNNNNNNFFFNFNFFFFFFNNNNF";
    std::vector<std::vector<std::uint8_t>> given;
    for (const char kind : kinds) {
        std::vector<std::uint8_t> frame(3 * kWidth * kHeight);
        for (std::size_t i = 0; i < frame.size(); i += 3) {
            if (kind == 'F') {
                const auto& c = few[random() % few.size()];
                std::copy(c.begin(), c.end(), frame.begin() + std::ptrdiff_t(i));
            } else {
                for (std::size_t k = 0; k < 3; ++k) frame[i + k] = std::uint8_t(random());
            }
        }
        given.push_back(std::move(frame));
    }
    const zatimport::Indexed got = QuantizedWithoutDithering(kWidth, kHeight, given);
    ASSERT_EQ(got.pixels.size(), given.size());
    for (std::size_t f = 0; f < given.size(); ++f) {
        std::size_t far = 0;
        for (std::size_t i = 0; i < got.pixels[f].size(); ++i) {
            auto distance = [&](std::size_t e) {
                int d = 0;
                for (std::size_t k = 0; k < 3; ++k) {
                    const int c = given[f][3 * i + k] - got.palette[3 * e + k];
                    d += c * c;
                }
                return d;
            };
            int nearest = INT32_MAX;
            for (std::size_t e = 1; e < 255; ++e) nearest = std::min(nearest, distance(e));
            const std::size_t taken = got.pixels[f][i];
            if (taken == 0 || taken == 255 || distance(taken) != nearest) ++far;
        }
        EXPECT_EQ(far, 0u) << "frame " << f << " (" << kinds[f] << ")";
    }
}

TEST_F(ImportTest, NamesComeFromTheInputAndExistingContainersStay) {
    EXPECT_EQ(zatimport::ContainerNameFor("/x/My clip.v2.mp4"), "My_clip_v2.zat");
    EXPECT_EQ(zatimport::ContainerNameFor("shot%04d.png"), "shot.zat");
    EXPECT_EQ(zatimport::ContainerNameFor("...png"), "animation.zat");
    // A made name never begins like an option.
    EXPECT_EQ(zatimport::ContainerNameFor("-rf.png"), "rf.zat");
    EXPECT_EQ(zatimport::ContainerNameFor("/x/--force.mp4"), "force.zat");
    EXPECT_EQ(zatimport::ContainerNameFor("-_-o.gif"), "o.zat");
    EXPECT_EQ(zatimport::ContainerNameFor("---.gif"), "animation.zat");

    const testsupport::TempDir d;
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "color=red:size=64x36", "-frames:v", "1",
                        (d / "a b.c.png").string()}));
    // -o naming a directory: the container goes in under the input's name.
    Outcome o = Zat({"import", "-q", (d / "a b.c.png").string(), "-o", d.path().string()});
    ASSERT_EQ(o.code, 0) << o.err;
    ASSERT_TRUE(fs::exists(d / "a_b_c.zat"));
    const auto before = testsupport::ReadBytes(d / "a_b_c.zat");
    // The name is in use (as a container, or registered): a number is added.
    fs::create_directory(d / "A_B_C2");
    o = Zat({"import", "-q", (d / "a b.c.png").string(), "-o", d.path().string(), "--fit", "pad"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("a_b_c3.zat"), std::string::npos) << o.out;
    EXPECT_EQ(testsupport::ReadBytes(d / "a_b_c.zat"), before);
    // A name given is never overwritten without --force.
    o = Zat({"import", "-q", (d / "a b.c.png").string(), "-o", (d / "a_b_c.zat").string(), "--fit",
             "pad"});
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("--force"), std::string::npos) << o.err;
    EXPECT_EQ(testsupport::ReadBytes(d / "a_b_c.zat"), before);
    o = Zat({"import", "-q", (d / "a b.c.png").string(), "-o", (d / "a_b_c.zat").string(), "--fit",
             "pad", "--force"});
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(testsupport::ReadBytes(d / "a_b_c.zat"), before);
}

// A PNG whose header claims 20,000 x 20,000 pixels; its data is never reached.
void WriteHugePng(const fs::path& path) {
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&b](const std::string& type, std::vector<std::uint8_t> data) {
        const auto n = std::uint32_t(data.size());
        for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(n >> s));
        std::vector<std::uint8_t> body(type.begin(), type.end());
        body.insert(body.end(), data.begin(), data.end());
        std::uint32_t crc = 0xFFFFFFFFu;
        for (const std::uint8_t v : body) {
            crc ^= v;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        b.insert(b.end(), body.begin(), body.end());
        for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(crc >> s));
    };
    chunk("IHDR", {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 2, 0, 0, 0});
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    testsupport::WriteBytes(path, b);
}

struct BadCase {
    std::string name;
    std::function<std::string(const fs::path& dir)> make;  // returns the input
    std::string message;                                   // part of the one message
    std::string output = "";                               // -o, default dir/out.zat
};

TEST_F(ImportTest, BadInputsEndWithOneMessageAndLeaveNothingBehind) {
    const std::vector<BadCase> cases = {
        {"not a video",
         [](const fs::path& d) {
             testsupport::WriteText(d / "notes.mp4", "these are words, not pictures\n");
             return (d / "notes.mp4").string();
         },
         "notes.mp4: not a video"},
        {"a truncated MP4",
         [](const fs::path& d) {
             EXPECT_TRUE(MakeClip(d / "whole.mp4", 1));
             auto bytes = testsupport::ReadBytes(d / "whole.mp4");
             bytes.resize(bytes.size() / 2);
             testsupport::WriteBytes(d / "cut.mp4", bytes);
             return (d / "cut.mp4").string();
         },
         "cut.mp4:"},
        {"a 0-byte file",
         [](const fs::path& d) {
             testsupport::WriteBytes(d / "empty.gif", {});
             return (d / "empty.gif").string();
         },
         "empty.gif: is empty"},
        {"a directory",
         [](const fs::path& d) {
             fs::create_directory(d / "folder");
             return (d / "folder").string();
         },
         "folder: is a directory"},
        {"a missing file", [](const fs::path& d) { return (d / "gone.mp4").string(); },
         "gone.mp4: no such file"},
        {"a 20,000 x 20,000 picture",
         [](const fs::path& d) {
             WriteHugePng(d / "huge.png");
             return (d / "huge.png").string();
         },
         "huge.png: no picture in it could be decoded (Invalid image size)"},
        {"an unwritable output directory",
         [](const fs::path& d) {
             EXPECT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1",
                                 (d / "red.png").string()}));
             return (d / "red.png").string();
         },
         "cannot write into", "UNWRITABLE"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir d;
        const std::string input = c.make(d.path());
        fs::path out = d / "out.zat";
        if (c.output == "UNWRITABLE") {
            // Root writes anywhere it may; /proc takes no files from anybody.
            fs::create_directory(d / "locked");
            ::chmod((d / "locked").c_str(), 0555);
            out = (::geteuid() == 0 ? fs::path("/proc") : d / "locked") / "out.zat";
        }
        const auto before = Listing(d.path());
        const Outcome o = Zat({"import", "-q", input, "-o", out.string()});
        EXPECT_EQ(o.code, 1);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(Listing(d.path()), before);
        if (fs::exists(d / "locked")) {
            EXPECT_TRUE(fs::is_empty(d / "locked"));
        }
    }
}

TEST_F(ImportTest, ALongerSourceStopsAtTheFrameCap) {
    const testsupport::TempDir d;
    ASSERT_TRUE(MakeClip(d / "long.mp4", 3, "testsrc2", "160x120"));
    const Outcome o = Zat({"import", "-q", (d / "long.mp4").string(), "--max-frames", "12", "-o",
                           (d / "out.zat").string()});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.err.find("cut at 12 frames"), std::string::npos) << o.err;
    const Container got = ReadContainer(d / "out.zat");
    ASSERT_TRUE(got.sound) << got.problem;
    EXPECT_EQ(got.frames.size(), 12u);
}

TEST_F(ImportTest, AGifOfZeroDelayFramesIsImported) {
    const testsupport::TempDir d;
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=80x60:rate=10", "-t", "0.8",
                        (d / "fast.gif").string()}));
    // Every graphic control block gets a delay of 0.
    auto bytes = testsupport::ReadBytes(d / "fast.gif");
    int blocks = 0;
    for (std::size_t i = 0; i + 6 < bytes.size(); ++i)
        if (bytes[i] == 0x21 && bytes[i + 1] == 0xF9 && bytes[i + 2] == 4) {
            bytes[i + 4] = bytes[i + 5] = 0;
            ++blocks;
        }
    ASSERT_EQ(blocks, 8);
    testsupport::WriteBytes(d / "fast.gif", bytes);
    const Outcome o =
        Zat({"import", "-q", (d / "fast.gif").string(), "-o", (d / "out.zat").string()});
    ASSERT_EQ(o.code, 0) << o.err;
    const Container got = ReadContainer(d / "out.zat");
    ASSERT_TRUE(got.sound) << got.problem;
    // Frames without a delay are shown for the usual tenth of a second, one each.
    EXPECT_EQ(got.frames.size(), 8u);
}

}  // namespace
}  // namespace importtest

namespace importtest {
namespace {

// Spawns a program with its standard error into `errFile`; the pid, or -1.
pid_t Spawn(std::vector<std::string> words, const fs::path& errFile) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t pid = -1;
    const int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
}

TEST_F(ImportTest, AnInterruptedImportLeavesNothingBehind) {
    const testsupport::TempDir d;
    // Long enough that the import is still decoding when it is interrupted.
    ASSERT_TRUE(MakeClip(d / "long.mkv", 60, "testsrc2", "320x240"));
    fs::create_directory(d / "out");
    const pid_t zat = Spawn({ZAT_BINARY, "import", "-q", (d / "long.mkv").string(), "--fps", "70",
                             "--max-frames", "30000", "-o", (d / "out").string()},
                            d / "zat.err");
    ASSERT_GT(zat, 0);
    ::usleep(500000);
    ::kill(zat, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(zat, &status, 0), zat);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(testsupport::ReadText(d / "zat.err").find("interrupted; nothing was written"),
              std::string::npos)
        << testsupport::ReadText(d / "zat.err");
    EXPECT_TRUE(fs::is_empty(d / "out"));
}

}  // namespace
}  // namespace importtest
