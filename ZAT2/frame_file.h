// The way every frame reaches the screen: its bytes and the container palette are written
// into the scratch file "zatframe.pcx", which the graphics layer then reads as a picture.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/graphics.h"

namespace zat2 {

// Copies the `length` frame bytes at the container's file position into a new scratch
// file and appends the palette, so that it is a complete PCX file. False (and no scratch
// file) when the container ends before the frame does.
bool WriteFrameScratch(int container, std::int64_t length, const graphics::Palette768& palette);

// Draws the scratch file at (x, y), replacing the pixels, and removes it.
void ShowFrameScratch(int x, int y);

// Removes the scratch file of a frame that is not going to be shown.
void DropFrameScratch();

// The screen position that centres `size` pixels on a screen whose largest coordinate is
// `largest`: half of one minus half of the other, halves rounded to the even integer, kept
// within 16 bits.
int CenteredPosition(int largest, int size);

// Loads the colour table from a container palette through the DAC ports, each 8-bit
// component divided by 4; there is no wait for the retrace.
void LoadColourTable(const graphics::Palette768& palette);

// Opens an existing container under a file number; a missing one is not created, and one
// that may not be written to is still read. False when it cannot be opened.
bool OpenContainerFile(int number, std::string_view name);

// Reads the container palette at its place after the magic; false when the file is no
// container (wrong magic, or too short to hold the palette).
bool ReadContainerHead(int container, graphics::Palette768& palette);

}  // namespace zat2
