/*
 * Drives the animation chooser without a user and builds the files it works on. A test makes its
 * animations, hands its replies to Answer and calls Choose; a poll hook installed by the
 * constructor then records the text screen at each question and types the next reply. Other
 * helpers paint a computed pattern and pack it into containers, or write small containers by hand.
 */
#include "tests/chooser/chooser_fixture.h"

#include <algorithm>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/shell/chooser.h"
#include "ZATPUZZL/shell/panel.h"
#include "graphics/graphics.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/keyboard.h"

namespace choosertest {

namespace fs = std::filesystem;

namespace {

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;

// 6-bit colours of the test animations; no entry is pure white, so the nearest to white
// is a colour of this palette's own.
graphics::Palette768 TestPalette() {
    graphics::Palette768 p{};
    for (int i = 0; i < 256; ++i) {
        // The three remainders stay below 63, the 6-bit maximum: entry 100 becomes 38, 56, 40.
        p[size_t(3 * i)] = std::uint8_t(i % 62);
        p[size_t(3 * i + 1)] = std::uint8_t((i * 3) % 61);
        p[size_t(3 * i + 2)] = std::uint8_t((i * 7) % 60);
    }
    return p;
}

// Paints frame f into the top-left 320 x 200 corner of the current 256-colour screen.
void PaintFrame(int f) {
    const auto pixels = platform::Pixels();
    // Rows are stepped by the mode's own width, so the same picture lands in the corner of both
    // the 320 x 200 and the 640 x 480 screen.
    const int width = platform::PixelWidth();
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) pixels[size_t(y * width + x)] = PatternPixel(f, x, y);
}

// Pads with zeros on the left, 7 in width 3 giving 007; a number wider than the field is kept
// whole.
std::string Digits(int value, int width) {
    std::string text = std::to_string(value);
    return std::string(size_t(std::max(0, width - int(text.size()))), '0') + text;
}

}  // namespace

TextScreen CurrentText() {
    TextScreen rows;
    for (int r = 1; r <= 30; ++r) rows.push_back(TextAt(r, 1, 80));
    return rows;
}

std::string TextAt(int row, int column, int length) {
    std::string s;
    for (int c = column; c < column + length; ++c) s += char(platform::CellAt(row, c).ch);
    return s;
}

int ColourAt(int row, int column) {
    // The low four bits are the foreground colour: attribute 0x1F gives 15.
    return platform::CellAt(row, column).attr & 0x0F;
}

// Builds a container byte by byte, without the packer: the magic, filler up to the first record,
// then for each frame five made-up bytes between two copies of their length as text, and last the
// end marker with the frame count in eight digits.
Bytes HandContainer(int frames) {
    Bytes b(zat2::kMagic.begin(), zat2::kMagic.end());
    b.resize(size_t(zat2::kFirstRecord), 7);
    for (int f = 1; f <= frames; ++f) {
        const std::string field = "5      ";
        b.insert(b.end(), field.begin(), field.end());
        for (int i = 0; i < 5; ++i) b.push_back(std::uint8_t(f + i));
        b.insert(b.end(), field.begin(), field.end());
    }
    const std::string trailer = std::string(zat2::kEndMarker) + Digits(frames, 8);
    b.insert(b.end(), trailer.begin(), trailer.end());
    return b;
}

std::uint8_t PatternPixel(int f, int x, int y) {
    // Bands that move with the frame, different in every tile.
    return std::uint8_t(16 + (x / 8 + (y / 10) * 7 + f * 3) % 200);
}

ChooserTest::ChooserTest() {
    backend().SetTimeLimit(600);
    graphics::DetectAdapter();
    // Answers the next question once the previous answer has been read to its end.
    backend().SetPollHook([this](platform::HeadlessBackend& b) {
        if (!b.ScriptDone() || platform::KeyWaiting()) return;
        screens_.push_back(CurrentText());
        // The screen just recorded is already counted, so question 1 takes answer 0. With two
        // answers given, a third question finds none left: it is counted as unplanned and gets
        // Esc.
        if (screens_.size() <= answers_.size()) {
            b.ScriptText(answers_[screens_.size() - 1]);
        } else {
            ++unplanned_;
            b.Script({kEsc});
        }
    });
    ShowMenuPanel();
}

void ChooserTest::ShowMenuPanel() {
    platform::ConsoleMenuScreen();
    platform::ConsoleColour(15);
    platform::ConsoleClear();
    platform::ConsolePrint("Welcome to ZAT puzzle!", true);
    zatpuzzl::DrawPanel(25);
}

// Call this before Choose. The number of recorded screens is also the index of the next answer, so
// the two must start afresh together; Choose itself clears neither.
void ChooserTest::Answer(std::vector<std::string> answers) {
    answers_ = std::move(answers);
    screens_.clear();
    unplanned_ = 0;
}

std::string ChooserTest::Choose() {
    chosenDirectory_.clear();
    const std::optional<zatpuzzl::Animation> chosen = zatpuzzl::ChooseAnimation();
    // Checked whether or not something was chosen: the chooser must leave no file open.
    EXPECT_EQ(platform::OpenFileCount(), 0);
    if (!chosen) return {};
    chosenDirectory_ = chosen->animDir;
    return chosen->animFile;
}

void ChooserTest::MakeAnimation(const std::string& name, int frames) {
    // Takes a name with a three-letter extension: WAVE.ZAT gives the base WAVE and the frames
    // WAVE001.PCX, WAVE002.PCX and so on.
    const std::string base = name.substr(0, name.size() - 4);
    graphics::SetMode320x200();
    graphics::SetPalette(TestPalette(), 0, 255);
    for (int f = 1; f <= frames; ++f) {
        PaintFrame(f);
        ASSERT_EQ(graphics::SavePcx(0, 0, kFrameWidth - 1, kFrameHeight - 1,
                                    base + Digits(f, 3) + ".PCX"),
                  1);
    }
    zat2::PackFrames(base, 3);
    // The single frames were only input for the packer; just the container stays for the chooser
    // to find.
    for (int f = 1; f <= frames; ++f) platform::DeleteFile(base + Digits(f, 3) + ".PCX");
    ASSERT_TRUE(platform::FileExists(name));
    // Painting left the screen in a graphics mode, while the chooser is to start from the menu's
    // text screen.
    ShowMenuPanel();
}

// Makes the tile containers to compare with by cutting each painted frame at the chooser's own
// tile positions. The screen is left in 640 x 480 graphics.
void ChooserTest::MakeExpectedTiles(const std::string& directory, int frames) {
    using namespace zatpuzzl;
    ASSERT_FALSE(platform::MakeDirectory(directory));
    ASSERT_EQ(graphics::SetMode640x480(), 1);
    graphics::SetPalette(TestPalette(), 0, 255);
    for (int f = 1; f <= frames; ++f) {
        PaintFrame(f);
        for (int col = 0; col < kColumns; ++col)
            for (int row = 0; row < kRows; ++row)
                graphics::SavePcx(
                    TileX(col), TileY(row), TileX(col) + kTileWidth - 1,
                    TileY(row) + kTileHeight - 1,
                    directory + "\\t" + Digits(CellNumber(col, row), 2) + Digits(f, 5) + ".pcx");
    }
    for (int cell = 0; cell < kCells; ++cell) {
        // Cell 4 of frame 2 was saved as t0400002.pcx, so the base t04 and five digits gather the
        // frames of one cell.
        const std::string base = directory + "\\t" + Digits(cell, 2);
        zat2::PackFrames(base, 5);
        for (int f = 1; f <= frames; ++f) platform::DeleteFile(base + Digits(f, 5) + ".pcx");
    }
}

// Lays out an animation as already registered: a .set file with the title and the base name, and a
// directory of that name with the whole animation and one container for each cell, three frames
// apiece.
void ChooserTest::MakeRegistered(const std::string& base, const std::string& title) {
    WriteText(base + ".set", title + "\r\n" + base + "\r\n");
    fs::create_directory(dir() / base);
    Write(base + "/" + base + ".ZAT", HandContainer(3));
    for (int cell = 0; cell < zatpuzzl::kCells; ++cell)
        Write(base + "/t" + Digits(cell, 2) + ".ZAT", HandContainer(3));
}

void ChooserTest::Write(const std::string& name, const Bytes& bytes) const {
    testsupport::WriteBytes(dir() / name, bytes);
}

void ChooserTest::WriteText(const std::string& name, const std::string& text) const {
    testsupport::WriteText(dir() / name, text);
}

Bytes ChooserTest::Read(const std::string& name) const {
    return testsupport::ReadBytes(dir() / name);
}

std::string ChooserTest::ReadText(const std::string& name) const {
    return testsupport::ReadText(dir() / name);
}

bool ChooserTest::Exists(const std::string& name) const {
    // Asks the host's file system directly, past the platform layer's name rules, so the spelling
    // on disk counts.
    return fs::exists(dir() / name);
}

std::vector<std::string> ChooserTest::Tree() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir()))
        names.push_back(e.path().lexically_relative(dir()).generic_string());
    // Directory iteration has no fixed order; sorting lets tests compare whole lists, which hold
    // directories as well as files.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace choosertest
