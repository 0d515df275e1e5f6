// Palette files read into the colour table, and the nearest-colour search.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ZATPUZZL/palette/palette.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "tests/support/test_support.h"

namespace {

using zatpuzzl::LoadPaletteFile;
using zatpuzzl::NearestColour;

using Rgb = std::array<int, 3>;

// The table holds three bytes per entry in the order red, green, blue, so entry i begins at i * 3.
// The values are the DAC's 6-bit ones, 0 to 63, not the 0 to 255 of a palette file.
Rgb Entry(int i) {
    const auto& t = platform::DacTable();
    return {t[size_t(i) * 3], t[size_t(i) * 3 + 1], t[size_t(i) * 3 + 2]};
}

// A palette file with CR LF line ends.
std::string PalFile(const std::vector<std::string>& lines) {
    std::string text;
    // The last line gets its line end too.
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

class PaletteFileTest : public testsupport::HeadlessTest {
  protected:
    void SetUp() override { backend().SetTimeLimit(60); }
    void Write(const std::string& name, const std::vector<std::string>& lines) {
        testsupport::WriteText(dir() / name, PalFile(lines));
    }
};

// Blanks around the header and the case of its letters do not matter, but the rest must match in
// full: a blank in place of the hyphen or a character added at the end refuses the file.
TEST_F(PaletteFileTest, TheHeaderIsMatchedWithoutRegardToCaseOrBlanks) {
    struct Case {
        std::string header;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"JASC-PAL", true},  {"jasc-pal", true},   {"  Jasc-Pal  ", true},
        {"JASC PAL", false}, {"JASC-PAL2", false}, {"RIFF", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("header \"" + c.header + "\"");
        // Setting the mode brings back the default palette. Without it, entry 0 from an accepted
        // case would still be there when a refused header is compared with the defaults.
        platform::SetVideoMode(platform::VideoMode::Graphics320x200);
        Write("h.pal", {c.header, "0100", "1", "255 0 255"});
        LoadPaletteFile("h.pal");
        if (c.accepted) {
            EXPECT_EQ(Entry(0), (Rgb{63, 0, 63}));
        } else {
            EXPECT_EQ(platform::DacTable(), platform::DefaultPalette());
        }
        // The file must be closed on the refusing path as well.
        EXPECT_EQ(platform::OpenFileCount(), 0);
    }
}

TEST_F(PaletteFileTest, AnEmptyOrMissingFileChangesNothing) {
    testsupport::WriteText(dir() / "empty.pal", "");
    LoadPaletteFile("empty.pal");
    LoadPaletteFile("missing.pal");
    EXPECT_EQ(platform::DacTable(), platform::DefaultPalette());
    EXPECT_EQ(platform::OpenFileCount(), 0);
}

// Both title and title.pal exist, with different colours, so the green entry proves which of the
// two was opened.
TEST_F(PaletteFileTest, ANameWithoutADotGetsThePalExtension) {
    Write("title.pal", {"JASC-PAL", "0100", "1", "0 255 0"});
    Write("title", {"JASC-PAL", "0100", "1", "255 0 0"});
    LoadPaletteFile("title");
    EXPECT_EQ(Entry(0), (Rgb{0, 63, 0}));

    // A name with a dot anywhere is taken as it stands.
    Write("my.colours", {"JASC-PAL", "0100", "1", "0 0 255"});
    LoadPaletteFile("my.colours");
    EXPECT_EQ(Entry(0), (Rgb{0, 0, 63}));
}

TEST_F(PaletteFileTest, TheVersionLineIsNotExamined) {
    Write("v.pal", {"JASC-PAL", "not a version at all", "1", "128 64 192"});
    LoadPaletteFile("v.pal");
    // Scaling is by 63 / 255 and then to the nearest: 128 gives 31.6 and so 32, 64 gives 15.8 and
    // so 16, 192 gives 47.4 and so 47.
    EXPECT_EQ(Entry(0), (Rgb{32, 16, 47}));
}

TEST_F(PaletteFileTest, EightBitValuesAreScaledAndRounded) {
    // Pairs of file value and DAC value, chosen around the points where the rounding turns: 2
    // scales to 0.49 and stays 0, 3 scales to 0.74 and becomes 1. Row i of the table becomes
    // colour line i and so ends in palette entry i.
    const std::vector<std::array<int, 2>> table = {
        {0, 0},    {1, 0},    {2, 0},    {3, 1},    {4, 1},    {5, 1},
        {6, 1},    {7, 2},    {8, 2},    {64, 16},  {127, 31}, {128, 32},
        {129, 32}, {192, 47}, {253, 63}, {254, 63}, {255, 63},
    };
    std::vector<std::string> lines = {"JASC-PAL", "0100", std::to_string(table.size())};
    for (const auto& [v, dac] : table) {
        const std::string s = std::to_string(v);
        lines.push_back(s + " " + s + " " + s);
    }
    Write("round.pal", lines);
    LoadPaletteFile("round.pal");
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(Entry(int(i)), (Rgb{table[i][1], table[i][1], table[i][1]}))
            << "file value " << table[i][0];
}

TEST_F(PaletteFileTest, ColourLinesAreSplitAtTheirFirstTwoBlanks) {
    struct Case {
        std::string line;
        Rgb dac;
    };
    const std::vector<Case> cases = {
        {"255 128 0", {63, 32, 0}},
        {"  255 128 0  ", {63, 32, 0}},  // blanks around the line are removed
        {"17", {0, 0, 4}},               // no blank: red and green 0, blue the whole line
        {"300 0 0", {10, 0, 0}},         // not clamped: 74 of which the DAC keeps 10
        {"0 0 1 2 8", {0, 0, 32}},       // what is left after green is read whole: 128
        {"x y z", {0, 0, 0}},            // no numbers at all
        {"-4 0 0", {63, 0, 0}},          // -1 reaches the port as 255, of which 63 stays
        {"6.5 2.5 2.7", {1, 0, 1}},      // fractions round, halves to the even: 6 2 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        Write("s.pal", {"JASC-PAL", "0100", "1", c.line});
        LoadPaletteFile("s.pal");
        EXPECT_EQ(Entry(0), c.dac);
    }
}

// The count is an upper limit, and the end of the file is another: colour lines beyond the count
// are ignored, and a count of zero or less writes nothing.
TEST_F(PaletteFileTest, TheCountDecidesHowManyEntriesAreWritten) {
    // Colour line k holds the grey 255 - k (DAC 63 for k up to 2, 62 for k = 3 to 5); lines past
    // the 256th hold 128 (DAC 32).
    struct Case {
        std::string count;
        int lines;
        std::vector<std::pair<int, int>> greys;  // entry and its DAC grey; -1: untouched
    };
    const std::vector<Case> cases = {
        {"0", 4, {{0, -1}}},
        {"-3", 4, {{0, -1}}},
        {"2", 4, {{0, 63}, {1, 63}, {2, -1}}},
        // Only the low 8 bits of the index reach the port: lines 256 and 257 land on
        // entries 0 and 1.
        {"258", 258, {{0, 32}, {1, 32}, {2, 63}, {3, 62}}},
        // Fewer lines than announced: what is there is written, and reading stops.
        {"256", 6, {{5, 62}, {6, -1}}},
        {"5000000", 6, {{5, 62}, {6, -1}}},
    };
    const auto& def = platform::DefaultPalette();
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + c.count);
        // The mode change restores the default palette, which the untouched entries rely on: the
        // case of 258 lines fills the whole table, and the next one expects entry 6 to hold its
        // default.
        platform::SetVideoMode(platform::VideoMode::Text80x25);
        std::vector<std::string> lines = {"JASC-PAL", "0100", c.count};
        for (int k = 0; k < c.lines; ++k) {
            const std::string s = std::to_string(k < 256 ? 255 - k : 128);
            lines.push_back(s + " " + s + " " + s);
        }
        Write("n.pal", lines);
        LoadPaletteFile("n.pal");
        for (const auto& [entry, grey] : c.greys) {
            const size_t at = size_t(entry) * 3;
            const Rgb expected =
                grey < 0 ? Rgb{def[at], def[at + 1], def[at + 2]} : Rgb{grey, grey, grey};
            EXPECT_EQ(Entry(entry), expected) << "entry " << entry;
        }
        EXPECT_EQ(platform::OpenFileCount(), 0);
    }
}

class NearestColourTest : public testsupport::HeadlessTest {
  protected:
    // Every entry the same grey, then the given entries on top.
    static void Fill(Rgb everywhere, const std::vector<std::pair<int, Rgb>>& entries) {
        // The write index is set once for the whole table, because the DAC moves on to the next
        // entry after every three data bytes.
        platform::OutPort(platform::kDacWriteIndex, 0);
        for (int i = 0; i < 256; ++i)
            for (int v : everywhere) platform::OutPort(platform::kDacData, std::uint8_t(v));
        for (const auto& [i, rgb] : entries) {
            // Single entries are scattered, so each needs its own index before its three
            // components.
            platform::OutPort(platform::kDacWriteIndex, std::uint8_t(i));
            for (int v : rgb) platform::OutPort(platform::kDacData, std::uint8_t(v));
        }
    }
};

// The distance is the sum of the three component differences. Against white, (50, 63, 63) is 13
// away while (60, 60, 60) and (63, 63, 54) are both 9, so entry 5 wins as the earlier of the two.
// A search starts from a threshold of 300 and answers 0 when no entry comes under it: for 150 in
// each component, white is 261 away and is found, black is 450 away and is not.
TEST_F(NearestColourTest, TheFirstEntryAtTheSmallestDistanceWins) {
    struct Case {
        const char* what;
        Rgb everywhere;
        std::vector<std::pair<int, Rgb>> entries;
        Rgb query;
        int expected;
    };
    const std::vector<Case> cases = {
        {"the lowest of two pure whites",
         {0, 0, 0},
         {{7, {63, 63, 63}}, {200, {63, 63, 63}}},
         {63, 63, 63},
         7},
        {"ties at distance 9 keep the first",
         {0, 0, 0},
         {{3, {50, 63, 63}}, {5, {60, 60, 60}}, {9, {63, 63, 54}}},
         {63, 63, 63},
         5},
        {"a later, nearer entry replaces an earlier one",
         {0, 0, 0},
         {{1, {40, 40, 40}}, {255, {62, 63, 63}}},
         {63, 63, 63},
         255},
        {"all entries alike: the first passes the start threshold",
         {10, 10, 10},
         {},
         {63, 63, 63},
         0},
        {"entry 0 nearest", {40, 40, 40}, {{0, {0, 0, 0}}}, {0, 0, 1}, 0},
        {"nothing within 300", {0, 0, 0}, {{9, {63, 63, 63}}}, {1000, 1000, 1000}, 0},
        {"large arguments, one entry within 300",
         {0, 0, 0},
         {{9, {63, 63, 63}}},
         {150, 150, 150},
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(c.everywhere, c.entries);
        // The search must only read the colour table, so a copy is kept to compare with
        // afterwards.
        const platform::ColourTable before = platform::DacTable();
        EXPECT_EQ(NearestColour(c.query[0], c.query[1], c.query[2]), c.expected);
        EXPECT_EQ(platform::DacTable(), before);
    }
}

}  // namespace
