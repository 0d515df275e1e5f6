// State and helpers the parts of the game share: the animation last chosen, and the way
// typed or stored text is taken as a number.
#pragma once

#include <string>
#include <string_view>

namespace zatpuzzl {

// The animation a game is played on, as the chooser gave it: the container's file name
// (`animFile`), its base name (`animDir`), which is also the directory that holds it and
// its tiles, and the title its set file gives it. The main loop hands it to the board
// set-up and the game, which hands it on to the goal picture and the completion.
struct Animation {
    std::string animFile;
    std::string animDir;
    std::string title;

    // The container, as the program names it.
    std::string Container() const { return animDir + "\\" + animFile; }
};

// The decimal number a text begins with; blanks, tabs and line feeds anywhere in the text
// are skipped, and a text that begins with no number gives 0. An optional sign and a
// fraction are read: "12 " gives 12, "1 2 3" gives 123, "-2.5x" gives -2.5, "m" gives 0.
// A number beyond the range of a double gives the largest finite one, of its sign.
double DecimalValue(std::string_view text);

// A fraction stored into an integer: the nearest integer, halves to the even one. Values
// beyond the range of int are held at its ends.
int RoundToInteger(double value);

}  // namespace zatpuzzl
