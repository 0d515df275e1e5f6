// Cutting an animation into its tile containers: the containers against a cut made by hand
// from the same frames, the files left behind, and the progress line as it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/puzzle/tiles.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "tests/puzzle/puzzle_fixture.h"

namespace {

using namespace puzzletest;
using zatpuzzl::kCells;

constexpr int kProgressTop = 228;
constexpr int kFirstLineTop = 208;

// The 14 pixel rows of a text line across the whole 640 x 480 screen.
Bytes Strip(int top) {
    const auto pixels = platform::Pixels();
    const auto from = pixels.begin() + top * 640;
    return Bytes(from, from + 14 * 640);
}

struct Snapshot {
    std::string label;
    Bytes strip;
};

// The progress line after each step of a cut of n frames, drawn here on a black screen.
std::vector<Snapshot> ExpectedProgress(int n) {
    std::vector<Snapshot> steps;
    graphics::FillScreen(0);
    const auto draw = [&steps](const std::string& text, int x, const std::string& label) {
        graphics::DrawText(graphics::kDrawSet, kInk, 0, text, x, kProgressTop);
        steps.push_back({label, Strip(kProgressTop)});
    };
    steps.push_back({"nothing yet", Strip(kProgressTop)});
    draw("Processing frame", 8, "Processing frame");
    const std::string frames = " " + std::to_string(n);
    for (int f = 1; f <= n; ++f)
        draw(" " + std::to_string(f) + " of" + frames, 136,
             "Processing frame " + std::to_string(f) + " of" + frames);
    draw("Deleting temporary frame", 8, "Deleting temporary frame");
    // The tile frames are counted a container at a time, as each is put in place.
    const std::string files = " " + std::to_string(kCells * n);
    for (int k = 1; k <= kCells; ++k)
        draw(" " + std::to_string(k * n) + " of" + files, 200,
             "Deleting temporary frame " + std::to_string(k * n) + " of" + files);
    return steps;
}

Bytes ExpectedFirstLine() {
    graphics::FillScreen(0);
    graphics::DrawText(graphics::kDrawSet, kInk, 0, "Please wait while frames are process..", 8,
                       kFirstLineTop);
    return Strip(kFirstLineTop);
}

class CutTilesTest : public PuzzleTest {
  protected:
    // Makes ANIM\SRC.ZAT of n frames and leaves the display as the chooser hands it over:
    // the 640 x 480 mode on.
    void Register(int frames) {
        MakeAnimation("SRC", frames);
        platform::MakeDirectory("ANIM");
        platform::RenameFile("SRC.ZAT", "ANIM\\SRC.ZAT");
        graphics::SetMode640x480();
    }

    // Cuts with the progress line recorded every time it changed between two file
    // operations, and once more at the end.
    void CutAndWatch(const std::string& fileName) {
        watcher.onFileWork = [this] { Record(); };
        zatpuzzl::CutTiles("ANIM", fileName);
        watcher.onFileWork = nullptr;
        Record();
    }
    void Record() {
        if (platform::CurrentVideoMode() != platform::VideoMode::Graphics640x480) return;
        Bytes strip = Strip(kProgressTop);
        if (seen.empty() || seen.back() != strip) seen.push_back(std::move(strip));
    }

    void ExpectProgress(int n) {
        const std::vector<Snapshot> expected = ExpectedProgress(n);
        ASSERT_EQ(seen.size(), expected.size()) << "progress lines drawn";
        for (std::size_t i = 0; i < seen.size(); ++i)
            ASSERT_EQ(seen[i], expected[i].strip) << "step " << i << ": " << expected[i].label;
    }

    void ExpectTilesAsCutByHand(int frames) {
        CutByHand("EXP", frames);
        for (int k = 0; k < kCells; ++k) {
            const std::string name = TileName(k) + ".ZAT";
            const Bytes made = FileBytes("ANIM/" + name);
            ASSERT_FALSE(made.empty()) << name;
            EXPECT_EQ(made, FileBytes("EXP/" + name)) << name;
        }
    }

    static std::vector<std::string> CutDirectory() {
        std::vector<std::string> names = {"SRC.ZAT"};
        for (int k = 0; k < kCells; ++k) names.push_back(TileName(k) + ".ZAT");
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<Bytes> seen;
};

class CutTilesFrames : public CutTilesTest, public ::testing::WithParamInterface<int> {};

// One frame, a few, and enough to need frame numbers of three digits.
INSTANTIATE_TEST_SUITE_P(Counts, CutTilesFrames, ::testing::Values(1, 3, 101));

TEST_P(CutTilesFrames, TileContainersEqualACutByHandAndNoFrameFileIsLeft) {
    const int n = GetParam();
    Register(n);
    CutAndWatch("SRC.ZAT");

    EXPECT_EQ(Listing("ANIM"), CutDirectory());
    EXPECT_EQ(Listing(), (std::vector<std::string>{"ANIM"})) << "no scratch file stays";
    EXPECT_EQ(platform::OpenFileCount(), 0) << "slot 0 is closed";
    // The screen ends on the first frame again, drawn after the last one.
    for (int x = 0; x < 320; ++x)
        ASSERT_EQ(platform::Pixels()[std::size_t(x)], FramePixel(1, x, 0)) << "x " << x;

    const Bytes firstLine = Strip(kFirstLineTop);
    ExpectProgress(n);
    EXPECT_EQ(firstLine, ExpectedFirstLine()) << "Please wait while frames are process..";
    ExpectTilesAsCutByHand(n);
}

TEST_F(CutTilesTest, TheTextsUseTheAnimationsWhitestColourNotTheDefaultOne) {
    Register(1);
    zatpuzzl::CutTiles("ANIM", "SRC.ZAT");
    const Bytes line = Strip(kFirstLineTop);
    int ink = 0;
    for (std::uint8_t v : line) {
        EXPECT_TRUE(v == 0 || v == kInk) << int(v);
        ink += v == kInk;
    }
    EXPECT_GT(ink, 100);
}

// The listed name is used as it is written, whatever the case on disk.
TEST_F(CutTilesTest, AListedNameInAnotherCaseFindsTheContainer) {
    Register(2);
    CutAndWatch("src.zat");
    ExpectTilesAsCutByHand(2);
}

// Containers as users bring them: a count that claims far more frames than there are is
// cut with the frames that are there; a file that is no container gives no tiles.
TEST_F(CutTilesTest, ACountThatClaimsMoreFramesCutsTheFramesThatAreThere) {
    Register(3);
    const auto path = dir() / "ANIM" / "SRC.ZAT";
    Bytes bytes = testsupport::ReadBytes(path);
    const std::string claim = "00030000";
    std::copy(claim.begin(), claim.end(), bytes.end() - 8);
    testsupport::WriteBytes(path, bytes);

    CutAndWatch("SRC.ZAT");
    EXPECT_EQ(Listing("ANIM"), CutDirectory());
    ExpectTilesAsCutByHand(3);
}

TEST_F(CutTilesTest, AFileThatIsNoContainerGivesNoTiles) {
    platform::MakeDirectory("ANIM");
    testsupport::WriteText(dir() / "ANIM" / "JUNK.ZAT", "not an animation at all");
    graphics::SetMode640x480();
    zatpuzzl::CutTiles("ANIM", "JUNK.ZAT");
    EXPECT_EQ(Listing("ANIM"), (std::vector<std::string>{"JUNK.ZAT"}));
    EXPECT_EQ(testsupport::ReadText(dir() / "ANIM" / "JUNK.ZAT"), "not an animation at all");
    EXPECT_EQ(platform::OpenFileCount(), 0);
}

}  // namespace
