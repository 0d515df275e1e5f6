// The mouse: presses, releases and moves in the current mode's pixels, gathered by the
// backends beside the keys and taken one at a time without waiting.
#pragma once

#include <optional>

namespace platform {

enum class MouseButton { Left, Right };

struct MouseEvent {
    enum class Kind { Press, Release, Move };
    Kind kind = Kind::Move;
    MouseButton button = MouseButton::Left;  // of a press or release
    // Pixels of the current mode from its top left; in the text modes the pixels of the
    // 8 x 16 character cells, so a cell is (y / 16 + 1, x / 8 + 1).
    int x = 0;
    int y = 0;
};

// Takes the oldest mouse event waiting, without waiting. Events are gathered when the
// keyboard is polled, so this never asks the host itself.
bool PollMouse(MouseEvent& event);
// Removes every mouse event waiting.
void DiscardMouse();
bool MouseWaiting();

// Backends put host mouse events here. Moves in a row are merged into the last one; a
// full queue drops presses and moves, never a release, so a drag always ends.
void PushMouse(const MouseEvent& event);

// Where a point of the window falls in the mode shown in its largest centred 4:3 area:
// the window is windowWidth x windowHeight, the mode modeWidth x modeHeight pixels. Outside
// the area there is no point, unless `clamp` asks for the nearest point inside it.
struct ModePoint {
    int x = 0;
    int y = 0;
};
std::optional<ModePoint> WindowToMode(int windowWidth, int windowHeight, int modeWidth,
                                      int modeHeight, int x, int y, bool clamp);
// The size in pixels of what the current mode shows (the character cells' pixels in the
// text modes).
ModePoint ModeSize();

}  // namespace platform
