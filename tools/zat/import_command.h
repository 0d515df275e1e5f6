// `zat import`: video, animated pictures and picture sequences into a container.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace zattool {

// The usage lines of the command, for `zat --help`.
extern const char* const kImportUsage;

// The game's working directory, where --install puts things: false when neither
// XDG_DATA_HOME nor HOME says where it is.
bool GameDirectory(std::filesystem::path& directory);

// Runs `zat import` with the arguments after the command name; 0 done, 1 failed, 2 wrong
// usage. `progress` says whether a progress bar may be drawn on `err`.
int Import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool progress);

}  // namespace zattool
