// The animation chooser: lists the registered animations and loose containers inside the
// text panel and returns the one the player picks.
#pragma once

#include <string>

namespace zatpuzzl {

// The chosen container's file name, relative to `directory`, which is set to its base name:
// the directory that holds it and its tiles. The empty text when nothing was chosen, and
// `directory` is then left as it was.
std::string ChooseAnimation(std::string& directory);

// The animation registered under `base` (its set file), or else the container base + ".zat"
// lying loose, registered first as the chooser registers it (its title asked in a fresh
// text panel). As ChooseAnimation; when there is none, or it cannot be used, the empty
// text, and `report` says why in a sentence that names it.
std::string ChooseAnimationNamed(const std::string& base, std::string& directory,
                                 std::string& report);

}  // namespace zatpuzzl
