// Where the game plays. An installed game plays in the player's own directory, set up from
// the data it ships with on its first start; a game run from its build tree plays in the
// current directory.
#pragma once

#include <string>

namespace zatpuzzl {

// Moves into the working directory, making it first when it is missing: the shipped title
// and registered demo animations are copied into a new directory, and an existing one is
// left as it is apart from a title picture or palette that is missing, which is copied
// again. False, with the reason in `problem`, when that could not be done.
bool EnterWorkingDirectory(std::string& problem);

}  // namespace zatpuzzl
