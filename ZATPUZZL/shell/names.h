// How the shell looks at the names in the working directory: without regard to letter case,
// and cut to the width of a title where it shows them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zatpuzzl {

// How much of a title, or of a name in a report, the chooser shows.
inline constexpr std::size_t kShownTitle = 30;

// The text with a to z made capitals; every other byte as it is.
std::string Upper(std::string_view text);

// Whether a name ends in ".zat", in any case: a container's name.
bool IsContainerName(std::string_view name);

// A name cut like a title, so that every report that names it fits the panel.
std::string Shortened(std::string_view name);

}  // namespace zatpuzzl
