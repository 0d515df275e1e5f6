// The demo animations as the game meets them: containers of 320 x 200 frames that loop
// without a jump and whose 12 tiles look unlike each other in every frame, cut into tiles
// by the game itself.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/puzzle/tiles.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "tests/puzzle/puzzle_fixture.h"

extern char** environ;

namespace {

using namespace puzzletest;
using namespace zatpuzzl;

int RunMakeDemo(const std::string& dir) {
    std::string program = MAKE_DEMO_PATH, argument = dir;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A frame on the screen in colours: 6-bit red, green and blue per pixel.
using Picture = std::vector<std::array<int, 3>>;

Picture ScreenPicture() {
    const auto& table = platform::DacTable();
    Picture picture;
    for (std::uint8_t index : platform::Pixels())
        picture.push_back({table[index * 3u], table[index * 3u + 1], table[index * 3u + 2]});
    return picture;
}

// The mean difference of colour between two rectangles of 78 x 65, per pixel and component.
double Difference(const Picture& a, int ax, int ay, const Picture& b, int bx, int by) {
    long sum = 0;
    for (int y = 0; y < kTileHeight; ++y)
        for (int x = 0; x < kTileWidth; ++x)
            for (std::size_t k = 0; k < 3; ++k)
                sum += std::abs(a[std::size_t((ay + y) * 320 + ax + x)][k] -
                                b[std::size_t((by + y) * 320 + bx + x)][k]);
    return double(sum) / (kTileWidth * kTileHeight * 3);
}

double FrameDifference(const Picture& a, const Picture& b) {
    long sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) sum += std::abs(a[i][k] - b[i][k]);
    return double(sum) / double(a.size() * 3);
}

// The maker runs once for all the tests here; each test gets a copy of what it made.
class DemoTest : public PuzzleTest {
  protected:
    static void SetUpTestSuite() {
        madeBy = std::make_unique<testsupport::TempDir>();
        makerStatus = RunMakeDemo(madeBy->path().string());
    }
    static void TearDownTestSuite() { madeBy.reset(); }

    void SetUp() override {
        ASSERT_EQ(makerStatus, 0);
        for (const auto& entry : std::filesystem::directory_iterator(madeBy->path()))
            std::filesystem::copy(entry.path(), dir() / entry.path().filename(),
                                  std::filesystem::copy_options::recursive);
        made = Listing();
    }

    static inline std::unique_ptr<testsupport::TempDir> madeBy;
    static inline int makerStatus = -1;
    std::vector<std::string> made;
};

TEST_F(DemoTest, WritesLooseContainersOnlyWithNamesOfEightDotThree) {
    ASSERT_GE(made.size(), 2u);
    for (const std::string& name : made) {
        const auto dot = name.find('.');
        EXPECT_EQ(name.substr(dot), ".ZAT") << name;
        EXPECT_LE(dot, 8u) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(dir() / name)) << name;
    }
}

TEST_F(DemoTest, EveryFrameIs320x200AndEveryTileLooksUnlikeTheOthers) {
    graphics::SetMode320x200();
    for (const std::string& name : made) {
        SCOPED_TRACE(name);
        ASSERT_EQ(zat2::PlayerOpen(0, 0, 0, name), 1);
        const int frames = zat2::PlayerFrameCount(0);
        EXPECT_GE(frames, 24);
        // The least two tiles differ by in any frame, and the steps from frame to frame.
        double closest = 1e9;
        std::vector<double> steps;
        std::vector<Picture> pictures;
        for (int f = 1; f <= frames; ++f) {
            ASSERT_EQ(zat2::PlayerWidth(0), 320);
            ASSERT_EQ(zat2::PlayerHeight(0), 200);
            pictures.push_back(ScreenPicture());
            const Picture& p = pictures.back();
            for (int a = 0; a < kCells; ++a)
                for (int b = a + 1; b < kCells; ++b)
                    closest = std::min(closest, Difference(p, TileX(a % 4), TileY(a / 4), p,
                                                           TileX(b % 4), TileY(b / 4)));
            zat2::PlayerNext(0);
        }
        zat2::PlayerClose(0);
        for (int f = 0; f < frames; ++f)
            steps.push_back(
                FrameDifference(pictures[std::size_t(f)], pictures[std::size_t((f + 1) % frames)]));
        // Tiles that differ by this much are told apart at a glance; tiles that came out
        // alike, say two of a flat sky, fall far below it.
        EXPECT_GT(closest, 3.0);
        // The step from the last frame back to the first is no larger than the others.
        const double largest = *std::max_element(steps.begin(), steps.end() - 1);
        EXPECT_LE(steps.back(), largest * 1.25);
        EXPECT_GT(steps.back(), 0) << "the last frame differs from the first";
    }
}

// The game cuts a demo animation as it cuts any other: 12 tile containers of as many
// 78 x 65 frames as the animation has.
// The way tiles were cut before the cut went straight into the containers, kept here as
// the reference: every frame's 12 tiles saved as PCX files, then each tile's files packed.
void CutByFrameFiles(const std::string& container, const std::string& directory) {
    graphics::SetMode640x480();
    zat2::PlayerOpen(0, 0, 0, container);
    const int frames = zat2::PlayerFrameCount(0);
    platform::MakeDirectory(directory);
    for (int f = 1; f <= frames; ++f) {
        for (int col = 0; col < kColumns; ++col)
            for (int row = 0; row < kRows; ++row)
                graphics::SavePcx(TileX(col), TileY(row), TileX(col) + kTileWidth - 1,
                                  TileY(row) + kTileHeight - 1,
                                  directory + "\\" + TileFrameName(CellNumber(col, row), f));
        zat2::PlayerNext(0);
    }
    zat2::PlayerClose(0);
    for (int k = 0; k < kCells; ++k) zat2::PackFrames(directory + "\\" + TileName(k), 5);
}

TEST_F(DemoTest, TheGameCutsEachIntoTheTwelveTilesOfTheFrameFileWay) {
    ASSERT_FALSE(made.empty());
    for (const std::string& name : made) {
        SCOPED_TRACE(name);
        const std::string base = name.substr(0, name.find('.'));
        platform::MakeDirectory(base);
        platform::RenameFile(name, base + "\\" + name);
        graphics::SetMode640x480();
        CutTiles(base, name);
        CutByFrameFiles(base + "\\" + name, "REF");

        graphics::SetMode320x200();
        ASSERT_EQ(zat2::PlayerOpen(0, 0, 0, base + "\\" + name), 1);
        const int frames = zat2::PlayerFrameCount(0);
        zat2::PlayerClose(0);
        for (int k = 0; k < kCells; ++k) {
            ASSERT_EQ(zat2::PlayerOpen(1, 0, 0, base + "\\" + TileName(k)), 1) << k;
            EXPECT_EQ(zat2::PlayerFrameCount(1), frames);
            EXPECT_EQ(zat2::PlayerWidth(1), kTileWidth);
            EXPECT_EQ(zat2::PlayerHeight(1), kTileHeight);
            zat2::PlayerClose(1);
            const Bytes tile = FileBytes(base + "/" + TileName(k) + ".ZAT");
            ASSERT_FALSE(tile.empty());
            EXPECT_TRUE(tile == FileBytes("REF/" + TileName(k) + ".ZAT")) << TileName(k);
        }
        std::filesystem::remove_all(dir() / "REF");
    }
}

// A second run finds its containers there and leaves them, and the player's own, alone.
TEST_F(DemoTest, ASecondRunLeavesWhatIsThereAlone) {
    ASSERT_FALSE(made.empty());
    testsupport::WriteText(dir() / made.front(), "the player's own");
    ASSERT_EQ(RunMakeDemo(dir().string()), 0);
    EXPECT_EQ(testsupport::ReadText(dir() / made.front()), "the player's own");
    EXPECT_EQ(Listing(), made) << "no scratch file or folder stays";
}

}  // namespace
