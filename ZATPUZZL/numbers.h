// How typed or stored text is taken as a number, the same wherever the game reads one.
#pragma once

#include <string_view>

namespace zatpuzzl {

// The decimal number a text begins with; blanks, tabs and line feeds anywhere in the text
// are skipped, and a text that begins with no number gives 0. An optional sign and a
// fraction are read: "12 " gives 12, "1 2 3" gives 123, "-2.5x" gives -2.5, "m" gives 0.
// A number beyond the range of a double gives the largest finite one, of its sign.
double DecimalValue(std::string_view text);

// A fraction stored into an integer: the nearest integer, halves to the even one. Values
// beyond the range of int are held at its ends.
int RoundToInteger(double value);

}  // namespace zatpuzzl
