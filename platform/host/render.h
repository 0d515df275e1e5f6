// Turns the display state into 32-bit pixels: what the window (or a screenshot) shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"

namespace platform {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // 0xAARRGGBB, row after row
};

// A rectangle of pixels: columns `left` to `right` - 1, rows `top` to `bottom` - 1.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const PixelRect&) const = default;
};
// The smallest rectangle holding both (an empty one adds nothing).
PixelRect Union(const PixelRect& a, const PixelRect& b);

// What of a picture is out of date somewhere it is kept (a scaled copy): nothing, one
// rectangle of it, or all of it.
class PictureChanges {
  public:
    // The rectangle changed; nothing stands for all of the picture.
    void Add(const std::optional<PixelRect>& part) {
        if (!part)
            all_ = true;
        else
            part_ = Union(part_, *part);
    }
    void AddAll() { all_ = true; }
    void Clear() { all_ = false, part_ = {}; }
    bool UpToDate() const { return !all_ && part_.Empty(); }
    bool All() const { return all_; }
    // What changed when not all of it did.
    const PixelRect& Part() const { return part_; }

  private:
    bool all_ = true;
    PixelRect part_;
};

// What the display shows at one moment, copied out of the adapter so that it can be drawn
// elsewhere (the window draws on a thread of its own).
struct Screen {
    bool graphics = false;  // a 256-colour mode; else a text mode
    bool blanked = false;
    int width = 0;  // of the picture, in pixels
    int height = 0;
    std::vector<std::uint8_t> pixels;  // the framebuffer, in the 256-colour modes
    ColourTable dac{};
    std::vector<TextCell> cells;  // the text memory, row after row, in the text modes
    // Where it differs from the screen taken before it, when only pixels of the same mode
    // under the same colours changed; nothing when more may have.
    std::optional<PixelRect> changed;
};

// Copies `from` into `to`, which holds the screen taken before it: only the pixels that
// changed where that is known.
void CopyChanges(const Screen& from, Screen& to);

// Where the pixels of two pictures of `width` x `height`, row after row, differ: an empty
// rectangle when nowhere.
PixelRect DifferentPixels(const std::uint8_t* a, const std::uint8_t* b, int width, int height);

// Copies the display into a Screen when it changed since the last copy.
class ScreenWatch {
  public:
    // True, with `screen` filled in, when the display changed since the last call.
    bool Take(Screen& screen);
    // Only notes whether the display changed since the last call.
    bool Changed();

    // Take in two steps, for a screen kept up to date in place: whether the display changed
    // since the last look, and then (after a look that found a change) `screen` filled in.
    // `holdsLast`: the screen holds what the watch gave last, and only what changed since
    // is copied into it.
    bool Look();
    void Give(Screen& screen, bool holdsLast);

  private:
    std::uint64_t generation_ = ~std::uint64_t{0};
    std::vector<std::uint8_t> lastPixels_;
    PixelRect pixelsChanged_;  // at the last look
    bool ungiven_ = false;     // the last look found a change not given yet
    // The last screen given, but for its pixels and text: what a change of pixels alone
    // keeps. `taken_`: there is one, and every change since was given.
    bool taken_ = false;
    Screen last_;
};

// Draws Screens into Pictures, keeping the colour lookup for as long as the table stays.
class ScreenPainter {
  public:
    void Paint(const Screen& screen, Picture& out);
    // Draws a screen into the picture of the screen taken before it (of any screen: where
    // the picture is of another size, it is drawn whole); returns where `out` changed
    // (nothing: all of it may have). Only where the screen's pixels changed is drawn when
    // that is known and the colours stayed.
    std::optional<PixelRect> PaintChanges(const Screen& screen, Picture& out);

  private:
    std::array<std::uint32_t, 256> lookup_{};
    ColourTable lookupOf_{};
    bool lookupValid_ = false;
};

// Keeps the last picture and redraws it only when the display changed since.
class Renderer {
  public:
    // Redraws the picture; true when the display changed since the last call.
    bool Update();
    // Only notes whether the display changed since the last call, without drawing.
    bool Changed() { return watch_.Changed(); }
    const Picture& picture() const { return picture_; }

  private:
    ScreenWatch watch_;
    ScreenPainter painter_;
    Screen screen_;
    Picture picture_;
};

// Renders the display as it is now.
Picture RenderNow();

// Scales a picture to width x height by repeating pixels (no blur): output pixel (x, y) is
// picture pixel (x * w / width, y * h / height). `to` holds `height` rows of `pitch` pixels.
void ScalePicture(const Picture& picture, std::uint32_t* to, int width, int height, int pitch);
// The pixels of a width x height scaled picture that show `part` of the picture.
PixelRect ScaledPart(const Picture& picture, int width, int height, const PixelRect& part);
// Scales only `area` of the width x height output (as ScalePicture draws it there): `to` is
// its top left pixel, its rows `pitch` pixels apart.
void ScalePicturePart(const Picture& picture, std::uint32_t* to, int width, int height, int pitch,
                      const PixelRect& area);

// In full screen the window has no title bar, so what its title says (the moves, the clock,
// a dropped file's report) goes over the picture's bottom edge as a one-line status strip.
// The line shown: nothing in a window with a title bar, nor while the title is only the
// name the window opened with; else the title in code page 437, dashes and ellipses as
// the font has them.
std::string StatusLineText(bool fullScreen, const std::string& titleUtf8,
                           const std::string& windowName);

// Where the status strip goes in an area of width x height: glyphs of the 8 x 16 font
// scaled by `scale`, the text from (x, y), the strip itself from row `top` to the bottom,
// `characters` of the line fitting.
struct StatusLayout {
    int scale = 0;
    int x = 0;
    int y = 0;
    int top = 0;
    int characters = 0;
};
// The largest whole scale that is readable at this size without the line running past the
// area (a picture pixel's height at most, about), down to 1; a line too long even then is
// cut short. A scale of 0: no room at all.
StatusLayout LayOutStatusLine(int width, int height, std::size_t length);

// Draws `cp437` as the status strip over the bottom of an area of width x height pixels
// (`pitch` apart): the picture darkened under it, the text light. Nothing for an empty line.
void DrawStatusLine(std::uint32_t* to, int width, int height, int pitch,
                    const std::string& cp437);

}  // namespace platform
