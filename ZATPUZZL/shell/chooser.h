// The animation chooser: lists the registered animations and loose containers inside the
// text panel and returns the one the player picks.
#pragma once

#include <optional>

#include "ZATPUZZL/animation.h"

namespace zatpuzzl {

// The chosen animation: its container's file name and its base name, the directory that
// holds the container and its tiles (the title is not read here). Nothing when nothing was
// chosen.
std::optional<Animation> ChooseAnimation();

}  // namespace zatpuzzl
