// State and helpers the parts of the game share: the animation last chosen, and the way
// typed or stored text is taken as a number.
#pragma once

#include <string>
#include <string_view>

namespace zatpuzzl {

// The chosen container's file name, relative to animDir, and its base name: the directory
// that holds it and its tiles. The main loop sets them from the chooser's answer; the
// board set-up and the completion sequence read them here.
extern std::string animFile;
extern std::string animDir;

// The decimal number a text begins with; blanks, tabs and line feeds anywhere in the text
// are skipped, and a text that begins with no number gives 0. An optional sign and a
// fraction are read: "12 " gives 12, "1 2 3" gives 123, "-2.5x" gives -2.5, "m" gives 0.
// A number beyond the range of a double gives the largest finite one, of its sign.
double DecimalValue(std::string_view text);

// A fraction stored into an integer: the nearest integer, halves to the even one. Values
// beyond the range of int are held at its ends.
int RoundToInteger(double value);

}  // namespace zatpuzzl
