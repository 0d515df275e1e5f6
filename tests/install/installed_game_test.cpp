// The installed game, run from its installed tree (a DESTDIR, or the unpacked package) in a
// real window with a player directory of its own: its first start sets that directory up
// from the shipped data, a second start leaves it as it is, and files named on its command
// line are added as dropped ones.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/x11_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The tree under test, as the test's registration names it.
fs::path Installed(const char* below) {
    const char* root = std::getenv("ZAT_INSTALLED_ROOT");
    return root ? fs::path(root) / below : fs::path();
}

bool Shows(const windowtest::Shot& shot, std::uint32_t rgb) {
    for (auto p : shot.rgb)
        if (p == rgb) return true;
    return false;
}

int Colours(const windowtest::Shot& shot) {
    std::map<std::uint32_t, int> seen;
    for (auto p : shot.rgb) ++seen[p];
    return int(seen.size());
}

// Every regular file below `root` and its bytes, by path relative to `root`.
std::map<std::string, std::vector<std::uint8_t>> Tree(const fs::path& root) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = testsupport::ReadBytes(entry.path());
    return files;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

class InstalledGame : public ::testing::Test {
  protected:
    void SetUp() override {
        if (game.empty() || shipped.empty()) GTEST_SKIP() << "no installed tree named";
        ASSERT_TRUE(fs::is_regular_file(game)) << game;
        fs::create_directories(xdg);
        fs::create_directories(elsewhere);
        ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    }

    // One start: the title (true when it showed a picture), the menu, Type 1 and the
    // chooser, whose list comes back; Esc there ends the game.
    struct Run {
        bool titleShown = false;
        std::vector<std::string> listed;
        std::optional<int> exitCode;
    };
    Run StartToChooser(const std::vector<std::string>& args = {}) {
        Run run;
        windowtest::X11Session x;
        if (!x.available()) {
            ADD_FAILURE() << x.whyNot();
            return run;
        }
        if (!x.Start()) {
            ADD_FAILURE() << "the virtual display did not start";
            return run;
        }
        fs::remove(work / "temp.txt");
        if (!x.Launch(game.string(), elsewhere, err, args)) return run;
        const unsigned long window = x.WaitForWindow("ZAT puzzle", 20);
        if (window == 0) {
            ADD_FAILURE() << "no window: " << testsupport::ReadText(err);
            return run;
        }
        // The title fades in: a picture of many colours, where a missing one leaves black.
        auto start = Clock::now();
        while (!run.titleShown && Clock::now() - start < std::chrono::seconds(10)) {
            if (auto shot = x.Screenshot(window)) run.titleShown = Colours(*shot) > 32;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        x.Key(window, "space");
        bool atMenu = false, askedAgain = false;
        start = Clock::now();
        while (!atMenu && Clock::now() - start < std::chrono::seconds(30)) {
            auto shot = x.Screenshot(window);
            atMenu = shot && Shows(*shot, 0xFFFFFF) && Shows(*shot, 0x5555FF);
            if (!atMenu && !askedAgain && Clock::now() - start > std::chrono::seconds(6)) {
                x.Key(window, "space");
                askedAgain = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(atMenu) << "the menu never came";
        x.Key(window, "1 Return");
        // The chooser leaves its list in temp.txt once it is up.
        start = Clock::now();
        while (Clock::now() - start < std::chrono::seconds(20) &&
               !(fs::exists(work / "temp.txt") && fs::file_size(work / "temp.txt") > 0))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (fs::exists(work / "temp.txt")) run.listed = Lines(testsupport::ReadText(work / "temp.txt"));
        x.Key(window, "Escape");
        run.exitCode = x.WaitForExit(20);
        return run;
    }

    const fs::path game = Installed(ZAT_INSTALLED_PROGRAM);
    const fs::path shipped = Installed(ZAT_INSTALLED_DATA);
    testsupport::TempDir home;
    const fs::path xdg = home / "data";
    const fs::path work = xdg / "zatpuzzle";
    const fs::path elsewhere = home / "started-here";
    const fs::path err = home / "output.txt";
};

TEST_F(InstalledGame, TheFirstStartSetsUpTheWorkingDirectoryFromTheShippedData) {
    const Run run = StartToChooser();
    EXPECT_TRUE(run.titleShown) << "the title picture never showed";
    EXPECT_EQ(run.listed, (std::vector<std::string>{"ORBITS.set", "TIDES.set"}))
        << "the demos are not listed as registered animations";
    ASSERT_TRUE(run.exitCode.has_value()) << "the game did not end";
    EXPECT_EQ(*run.exitCode, 0) << testsupport::ReadText(err);
    // Everything shipped is there as shipped; the game wrote nothing where it was started.
    auto files = Tree(work);
    files.erase("temp.txt");
    EXPECT_TRUE(files == Tree(shipped)) << "the working directory differs from the shipped data";
    EXPECT_TRUE(files.count("ORBITS/t11.ZAT") && files.count("TIDES/t00.ZAT"));
    EXPECT_TRUE(fs::is_empty(elsewhere));
    for (const auto& entry : fs::directory_iterator(xdg))
        EXPECT_EQ(entry.path().filename(), "zatpuzzle") << "left beside it: " << entry.path();
}

TEST_F(InstalledGame, ASecondStartKeepsTheWorkingDirectoryAsItIs) {
    ASSERT_EQ(StartToChooser().exitCode, 0) << testsupport::ReadText(err);
    // The player's own changes: a demo gone, a records file, a loose container's bytes
    // under a shipped name; and the title palette lost.
    fs::remove(work / "TIDES.set");
    fs::remove_all(work / "TIDES");
    testsupport::WriteText(work / "records.txt", "kept as the player left it\r\n");
    testsupport::WriteText(work / "ORBITS.set", "Mine\r\nORBITS\r\n");
    fs::remove(work / "title.pal");
    auto before = Tree(work);
    before.erase("temp.txt");

    const Run again = StartToChooser();
    EXPECT_EQ(again.exitCode, 0) << testsupport::ReadText(err);
    EXPECT_EQ(again.listed, (std::vector<std::string>{"ORBITS.set"}));
    auto after = Tree(work);
    after.erase("temp.txt");
    // Only the missing title palette comes back, as shipped.
    ASSERT_TRUE(after.count("title.pal"));
    EXPECT_EQ(after["title.pal"], testsupport::ReadBytes(shipped / "title.pal"));
    after.erase("title.pal");
    EXPECT_TRUE(after == before) << "the second start changed the working directory";
}

// A container named on the command line (relative to where the game was started) is copied
// in under its name, and listed; over a name in use it is refused and the file there stays.
struct Given {
    const char* name;
    bool nameInUse;
};

void PrintTo(const Given& g, std::ostream* out) {
    *out << g.name;
}

class InstalledGameWithFile : public InstalledGame, public ::testing::WithParamInterface<Given> {};

INSTANTIATE_TEST_SUITE_P(Cases, InstalledGameWithFile,
                         ::testing::Values(Given{"NewName", false}, Given{"NameInUse", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_P(InstalledGameWithFile, AContainerOnTheCommandLineIsAddedLikeADrop) {
    ASSERT_EQ(StartToChooser().exitCode, 0) << testsupport::ReadText(err);
    const auto clip = testsupport::ReadBytes(shipped / "ORBITS" / "ORBITS.ZAT");
    testsupport::WriteBytes(elsewhere / "CLIP.zat", clip);
    const auto other = testsupport::ReadBytes(shipped / "TIDES" / "TIDES.ZAT");
    if (GetParam().nameInUse) testsupport::WriteBytes(work / "CLIP.zat", other);

    const Run run = StartToChooser({"CLIP.zat"});
    EXPECT_EQ(run.exitCode, 0) << testsupport::ReadText(err);
    EXPECT_EQ(run.listed, (std::vector<std::string>{"ORBITS.set", "TIDES.set", "CLIP.zat"}));
    ASSERT_TRUE(fs::exists(work / "CLIP.zat"));
    EXPECT_TRUE(testsupport::ReadBytes(work / "CLIP.zat") == (GetParam().nameInUse ? other : clip));
    EXPECT_TRUE(testsupport::ReadBytes(elsewhere / "CLIP.zat") == clip) << "the source changed";
}

// Any other picture goes through zat import, the installed one beside the game.
TEST_F(InstalledGame, APictureOnTheCommandLineIsImported) {
    ASSERT_EQ(StartToChooser().exitCode, 0) << testsupport::ReadText(err);
    fs::copy_file(Installed(ZAT_INSTALLED_DOCS) / "screenshot.png", elsewhere / "Beach.png");
    const Run run = StartToChooser({"Beach.png"});
    EXPECT_EQ(run.exitCode, 0) << testsupport::ReadText(err);
    EXPECT_EQ(run.listed, (std::vector<std::string>{"ORBITS.set", "TIDES.set", "Beach.zat"}));
    ASSERT_TRUE(fs::exists(work / "Beach.zat"));
    const auto bytes = testsupport::ReadBytes(work / "Beach.zat");
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "DLZATS");
}

}  // namespace
