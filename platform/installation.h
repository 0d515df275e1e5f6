// Where an installed game keeps what it ships with, and where the player's own files go:
// the host's conventions for both, so the game above knows neither /proc nor XDG.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace platform {

// The folder of the running program's own executable; nullopt when the host cannot say.
std::optional<std::filesystem::path> ProgramDirectory();

// The folder of the data shipped with the running program: PREFIX/share/zatpuzzle for a
// program at PREFIX/bin/NAME (the install rules' own folders), wherever PREFIX is: an
// installed tree, a DESTDIR, an unpacked package. Nullopt when there is no such folder
// there, as in a build tree.
std::optional<std::filesystem::path> ShippedDataDirectory();

// The player's working directory: ${XDG_DATA_HOME:-$HOME/.local/share}/zatpuzzle, where a
// relative XDG_DATA_HOME counts as unset. Nullopt when neither variable says.
std::optional<std::filesystem::path> PlayerDirectory();

// Makes `target` a copy of the folder `source` (files and folders below it, links left
// out), as one step: the copy is made beside `target` under a scratch name and renamed into
// place, so `target` never exists half filled; scratch copies left there by a first start
// that was cut short are swept first. Its parents are made as needed. When
// `target` exists already it is left exactly as it is and `made` is false.
std::error_code CopyNewDirectory(const std::filesystem::path& source,
                                 const std::filesystem::path& target, bool& made);

// Copies one file to a name that must not exist yet; an existing file is never replaced.
std::error_code CopyNewFile(const std::filesystem::path& source,
                            const std::filesystem::path& target);

// Makes `directory` the process's current directory and the folder every name of the
// program is resolved in.
std::error_code EnterDirectory(const std::filesystem::path& directory);

// A name given on the command line, made absolute against the current directory (before the
// program moves into its working directory).
std::string AbsoluteHostPath(const std::string& name);

}  // namespace platform
