// Cutting an animation into its 12 tile containers.
#pragma once

#include <string>

namespace zatpuzzl {

// Cuts the container `fileName` (as listed, with its extension) inside `directory` into the
// tile containers directory\t00 ... directory\t11, showing its progress under the picture.
// Expects the 640 x 480 x 256 mode.
void CutTiles(const std::string& directory, const std::string& fileName);

}  // namespace zatpuzzl
