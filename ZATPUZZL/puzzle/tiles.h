// Cutting an animation into its 12 tile containers.
#pragma once

#include <string>

namespace zatpuzzl {

// Cuts the container `fileName` (as listed, with its extension) inside the directory
// animDir into the tile containers animDir\t00 ... animDir\t11, showing its progress under
// the picture. Sets animFile to fileName. Expects the 640 x 480 x 256 mode.
void CutTiles(const std::string& fileName);

}  // namespace zatpuzzl
