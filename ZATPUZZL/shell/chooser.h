// The animation chooser: lists the registered animations and loose containers inside the
// text panel and returns the one the player picks.
#pragma once

#include <string>

namespace zatpuzzl {

// The chosen container's file name (animFile and animDir set to match), or the empty text
// when nothing was chosen.
std::string ChooseAnimation();

}  // namespace zatpuzzl
