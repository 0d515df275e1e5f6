// The animation chooser: lists the registered animations and loose containers inside the
// text panel and returns the one the player picks.
#pragma once

#include <string>

namespace zatpuzzl {

// The chosen container's file name, relative to `directory`, which is set to its base name:
// the directory that holds it and its tiles. The empty text when nothing was chosen, and
// `directory` is then left as it was.
std::string ChooseAnimation(std::string& directory);

}  // namespace zatpuzzl
