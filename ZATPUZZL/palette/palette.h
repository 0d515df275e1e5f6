// Palette text files (JASC-PAL) read straight into the display's colour table, and the
// search for the colour-table entry nearest to a colour.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zatpuzzl {

// One colour of a palette file as the bytes sent to the DAC.
struct DacColour {
    std::uint8_t red = 0, green = 0, blue = 0;
};

// The colours of JASC-PAL text handed over a line at a time by `nextLine` (nullopt at the
// end of the text): each colour line's DAC bytes go to put(k, colour), k counting from 0.
// False, and no colour put, when the first line is not the header line.
bool ReadPaletteLines(const std::function<std::optional<std::string>()>& nextLine,
                      const std::function<void(int, DacColour)>& put);

// Reads a JASC-PAL file (".pal" appended when the name holds no ".") and writes its colours,
// scaled from 8 to 6 bits, into the colour table from entry 0 on. A file that is missing
// or does not begin with the header line changes nothing; the colours stop where the file
// ends, however many its count line announced.
void LoadPaletteFile(std::string_view fileName);

// The lowest colour-table entry with the smallest sum of component differences from
// (red, green, blue), in 6-bit units; 0 when no entry comes within a distance of 300.
int NearestColour(int red, int green, int blue);

}  // namespace zatpuzzl
