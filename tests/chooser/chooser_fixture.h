// Ground for the chooser's tests: the menu screen with the panel drawn as the main loop
// leaves it, a player who answers each question in turn while the screen is recorded, and
// animations built from frames of a known pattern.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace choosertest {

using Bytes = std::vector<std::uint8_t>;

inline const std::string kEsc = "\x1b";

// A text screen as 30 rows of 80 characters (index 0 is row 1).
using TextScreen = std::vector<std::string>;
TextScreen CurrentText();
// Characters of a row from a column on, in the current text screen.
std::string TextAt(int row, int column, int length);
// The foreground colour of a cell.
int ColourAt(int row, int column);

// A container built by hand: the magic, a palette, `frames` records of a few bytes each,
// the end marker and the count. Sound for every reader check, though its frames are no
// pictures.
Bytes HandContainer(int frames);

// The colour index of pixel (x, y) of frame f of the test animations.
std::uint8_t PatternPixel(int f, int x, int y);

class ChooserTest : public testsupport::HeadlessTest {
  protected:
    ChooserTest();

    // The screen as the main loop hands it to the chooser.
    void ShowMenuPanel();

    // The answers to the questions the chooser will ask, one per question, typed key by key
    // ("1\r", an Esc alone). A question beyond them is answered with Esc and counted.
    void Answer(std::vector<std::string> answers);
    // Runs the chooser; it must leave no file open. The container's file name, or the
    // empty text; chosenDirectory() is the directory it gave with it.
    std::string Choose();
    const std::string& chosenDirectory() const { return chosenDirectory_; }
    // The text screen as it stood when each question was asked.
    const std::vector<TextScreen>& screens() const { return screens_; }
    int questions() const { return int(screens_.size()); }
    int unplanned() const { return unplanned_; }

    // A container of `frames` 320 x 200 frames of the pattern, packed from PCX pictures
    // (the name must end in ".ZAT", any case; it may lie in a directory).
    void MakeAnimation(const std::string& name, int frames);
    // The 12 tile containers of such an animation, built from the same frames into a
    // directory of the working directory without going through the chooser.
    void MakeExpectedTiles(const std::string& directory, int frames);
    // A registered animation as the chooser leaves it: the set file, the container and 12
    // tile containers, all made by hand.
    void MakeRegistered(const std::string& base, const std::string& title);

    void Write(const std::string& name, const Bytes& bytes) const;
    void WriteText(const std::string& name, const std::string& text) const;
    Bytes Read(const std::string& name) const;
    std::string ReadText(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Every path under the working directory, relative and sorted.
    std::vector<std::string> Tree() const;

  private:
    std::vector<std::string> answers_;
    std::vector<TextScreen> screens_;
    int unplanned_ = 0;
    std::string chosenDirectory_;
};

}  // namespace choosertest
