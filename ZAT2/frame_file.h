// The way every frame reaches the screen: its record's bytes and the container palette are
// drawn by the graphics layer straight from memory, as the PCX file they make together.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/graphics.h"

namespace zat2 {

// The bytes of the frame being shown, read from its record; the room is kept from frame to
// frame, and one buffer serves every slot since frames are shown one at a time.
std::vector<std::uint8_t>& FrameBytes();

// A frame as the picture its PCX file would be: the record's bytes, then the palette.
inline graphics::PcxBytes FramePicture(std::span<const std::uint8_t> frame,
                                       const graphics::Palette768& palette) {
    return graphics::PcxBytes{frame, palette};
}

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
