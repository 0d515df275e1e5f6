// The game's command line: files as given, `--` ending the options, and the words that end
// the program at once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ZATPUZZL/command_line.h"

namespace {

struct Case {
    std::vector<const char*> words;  // after the program's name
    std::vector<std::string> files;
    std::optional<int> exitCode;
};

class GameCommandLine : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(
    Words, GameCommandLine,
    ::testing::Values(Case{{}, {}, std::nullopt},
                      Case{{"clip.zat", "holiday.mp4"}, {"clip.zat", "holiday.mp4"}, std::nullopt},
                      // A lone "-" is a name; after "--" every word is one.
                      Case{{"-", "--", "--help", "-x.zat"}, {"-", "--help", "-x.zat"}, std::nullopt},
                      Case{{"clip.zat", "--help"}, {}, 0}, Case{{"--version"}, {}, 0},
                      Case{{"--puzzel"}, {}, 2}, Case{{"-q", "clip.zat"}, {}, 2}));

TEST_P(GameCommandLine, ReadsFilesAndOptions) {
    const Case& c = GetParam();
    std::vector<const char*> argv = {"zatpuzzle"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    const zatpuzzl::CommandLine line = zatpuzzl::ReadCommandLine(int(argv.size()), argv.data());
    EXPECT_EQ(line.exitCode, c.exitCode);
    if (!c.exitCode) {
        EXPECT_EQ(line.files, c.files);
    }
}

}  // namespace
