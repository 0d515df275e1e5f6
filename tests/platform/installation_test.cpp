// A new directory copied as one step, and never over one that exists.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/installation.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Builds a small shipped folder for each test: a file, a subfolder with a file, and a link to
// something outside the folder.
class CopyNewDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(source / "ORBITS");
        testsupport::WriteText(source / "title.pal", "JASC-PAL\r\n");
        testsupport::WriteText(source / "ORBITS" / "t00.ZAT", "tile");
        testsupport::WriteText(outside / "secret", "not shipped");
        fs::create_symlink(outside / "secret", source / "link");
    }
    // Must be declared before the paths below, because members are initialised in order of
    // declaration and each path is built from it.
    testsupport::TempDir dir;
    const fs::path source = dir / "shipped";
    const fs::path outside = dir.path();
    // Neither "home" nor "data" exists at the start, so the copy has to make the parents too.
    const fs::path target = dir / "home" / "data" / "zatpuzzle";
};

TEST_F(CopyNewDirectory, MakesTheWholeCopyWithItsParentsAndLeavesNoScratch) {
    // Starts as the opposite of what is expected, so the check passes only if the call sets it.
    bool made = false;
    ASSERT_FALSE(platform::CopyNewDirectory(source, target, made));
    EXPECT_TRUE(made);
    EXPECT_EQ(testsupport::ReadText(target / "title.pal"), "JASC-PAL\r\n");
    EXPECT_EQ(testsupport::ReadText(target / "ORBITS" / "t00.ZAT"), "tile");
    // symlink_status looks at the entry itself, so a link copied as a link would be caught as well
    // as a followed one.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target / "link"))) << "a link was followed";
    int beside = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(target.parent_path())) ++beside;
    EXPECT_EQ(beside, 1) << "a scratch copy was left beside the directory";
}

TEST_F(CopyNewDirectory, LeavesAnExistingDirectoryExactlyAsItIs) {
    // Empty or not, a directory that is there is the player's.
    for (const bool empty : {true, false}) {
        fs::remove_all(target);
        fs::create_directories(target);
        if (!empty) testsupport::WriteText(target / "title.pal", "the player's own");
        bool made = true;
        // An existing directory is no error: the call succeeds and reports through made that it
        // copied nothing.
        EXPECT_FALSE(platform::CopyNewDirectory(source, target, made));
        EXPECT_FALSE(made);
        // Even an empty directory is not filled.
        EXPECT_FALSE(fs::exists(target / "ORBITS")) << (empty ? "empty" : "filled");
        if (!empty) {
            EXPECT_EQ(testsupport::ReadText(target / "title.pal"), "the player's own");
        }
    }
}

TEST_F(CopyNewDirectory, AFailedCopyLeavesNothingBehind) {
    // The shipped folder gone: the copy fails after its scratch folder was made.
    bool made = true;
    EXPECT_TRUE(platform::CopyNewDirectory(dir / "not-installed", target, made));
    EXPECT_FALSE(made);
    EXPECT_FALSE(fs::exists(target));
    // is_empty throws if the folder is missing, so this also expects the parents made for the copy
    // to remain.
    EXPECT_TRUE(fs::is_empty(target.parent_path())) << "a scratch copy was left behind";
}

TEST_F(CopyNewDirectory, SweepsTheScratchOfACutShortFirstStartButNotALiveOne) {
    // No process has a number this large; the test's own parent runs.
    const fs::path parent = target.parent_path();
    // The number after "new-" names the process that owns the scratch, and that decides whether it
    // is swept.
    const fs::path dead = parent / ".zatpuzzle-new-999999999-1";
    const fs::path live = parent / (".zatpuzzle-new-" + std::to_string(::getppid()) + "-2");
    // Similar in name but without the leading dot and the "new" part, so it is not scratch and
    // must stay.
    const fs::path mine = parent / "zatpuzzle-notes";
    // Each folder gets something inside, so sweeping the dead one means removing a whole tree.
    for (const fs::path& p : {dead, live, mine}) fs::create_directories(p / "ORBITS");
    bool made = false;
    ASSERT_FALSE(platform::CopyNewDirectory(source, target, made));
    EXPECT_TRUE(made);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live / "ORBITS"));
    EXPECT_TRUE(fs::exists(mine / "ORBITS"));
}

// The player's directory from the environment: an absolute XDG_DATA_HOME, else HOME's.
struct Environment {
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    const char* want;  // nullptr: no directory
};

// The environment belongs to the whole process, so both variables are saved before each case and
// put back after it.
class PlayerDirectory : public ::testing::TestWithParam<Environment> {
  protected:
    // A null value unsets the variable, which keeps "unset" and "set but empty" apart as cases.
    static void Set(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    void SetUp() override {
        // Only variables that are set are saved, and as copies, because a later setenv may
        // invalidate what getenv returned.
        for (const char* name : {"XDG_DATA_HOME", "HOME"})
            if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
    }
    void TearDown() override {
        // Both are cleared first, so a variable that was unset before the test ends up unset
        // again.
        Set("XDG_DATA_HOME", nullptr);
        Set("HOME", nullptr);
        for (const auto& [name, value] : saved_) Set(name.c_str(), value.c_str());
    }
    std::vector<std::pair<std::string, std::string>> saved_;
};

// An empty or relative XDG_DATA_HOME counts as unset and HOME is used instead. If HOME is empty or
// unset as well, there is no directory.
INSTANTIATE_TEST_SUITE_P(
    Variables, PlayerDirectory,
    ::testing::Values(Environment{"/data", "/home/p", "/data/zatpuzzle"},
                      Environment{nullptr, "/home/p", "/home/p/.local/share/zatpuzzle"},
                      Environment{"", "/home/p", "/home/p/.local/share/zatpuzzle"},
                      Environment{"relative/data", "/home/p", "/home/p/.local/share/zatpuzzle"},
                      Environment{"/data", nullptr, "/data/zatpuzzle"},
                      Environment{nullptr, nullptr, nullptr}, Environment{"x", "", nullptr}));

TEST_P(PlayerDirectory, FollowsTheDataHomeRule) {
    const Environment& e = GetParam();
    Set("XDG_DATA_HOME", e.xdg);
    Set("HOME", e.home);
    const auto got = platform::PlayerDirectory();
    if (!e.want) {
        // The message is evaluated only if the check fails, and then got does hold a value.
        EXPECT_FALSE(got.has_value()) << *got;
    } else {
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, fs::path(e.want));
    }
}

}  // namespace
