// Registering a loose container through the game's own registration, in a directory the
// tool names: a directory named for its base, the container moved into it, a set file with
// its title, and its 12 tile containers cut. Used by `zat import --title` and by the demo
// maker.
#pragma once

#include <filesystem>
#include <string>

namespace zattool {

// Why `title` cannot be a title the game's line editor would take (at most 35 printable
// characters, no dot), or the empty text.
std::string TitleProblem(const std::string& title);

// Why `file` (a loose container's name, such as "CLIP.zat") cannot be registered in
// `directory`, or the empty text: every rule of the game's, and no set file of its base at
// all. Asked before the container is made, so that a refusal costs nothing.
std::string RegistrationProblem(const std::filesystem::path& directory, const std::string& file);

// Why `title` cannot be given to a new animation in `directory` because another one has it
// (in any letter case), or the empty text.
std::string TitleTaken(const std::filesystem::path& directory, const std::string& title);

// Gives the animation registered as `base` in `directory` the title `title`; the empty text
// when done, else why not. The title is refused as the game's line editor and title
// question refuse it.
std::string Retitle(const std::filesystem::path& directory, const std::string& base,
                    const std::string& title);

// Registers `file` in `directory` under `title`; the empty text when done, else why not.
// Whatever cannot be done leaves the container where it was. Runs on the headless backend.
std::string RegisterContainer(const std::filesystem::path& directory, const std::string& file,
                              const std::string& title);

}  // namespace zattool
