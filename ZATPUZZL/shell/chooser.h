// The animation chooser: lists the registered animations and loose containers inside the
// text panel and returns the one the player picks.
#pragma once

#include <optional>
#include <string>

#include "ZATPUZZL/animation.h"

namespace zatpuzzl {

// The chosen animation: its container's file name and its base name, the directory that
// holds the container and its tiles (the title is not read here). Nothing when nothing was
// chosen.
std::optional<Animation> ChooseAnimation();

// The animation registered under `base` (its set file), or else the container base + ".zat"
// lying loose, registered first as the chooser registers it (its title asked in a fresh
// text panel). Nothing when there is none, or it cannot be used; `report` then says why in
// a sentence that names it.
std::optional<Animation> ChooseAnimationNamed(const std::string& base, std::string& report);

}  // namespace zatpuzzl
