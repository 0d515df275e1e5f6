// Registering a loose container in the working directory: a directory named for its base,
// the container moved into it, a title asked for and the set file written, and its 12 tile
// containers cut. The chooser registers the player's choice through it and the tools a
// container they made, so both follow the same rules: nothing of the user's is ever
// replaced, and whatever cannot be done leaves everything where it was.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zatpuzzl {

// The longest title the chooser's line editor takes.
inline constexpr std::size_t kLongestTitle = 35;

// Why `title` is no title the chooser's line editor could have given (at most 35 printable
// ASCII characters, no dot), or the empty text.
std::string TitleProblem(std::string_view title);

// The base of a registered animation (other than `except`) whose title is `title` in any
// letter case, or the empty text when the title is free. The empty title and Esc's answer
// "No Responce" are never in use: they are what the title question gives when the player
// names nothing, and they can be given again.
std::string TitleInUse(std::string_view title, std::string_view except = {});

// Gives the registered animation `base` the title `title` in its set file: the empty text
// when done, else why not (no such animation, a title the line editor would refuse or
// one in use, the set file not written; nothing changes then).
std::string RetitleAnimation(const std::string& base, const std::string& title);

// Why the loose container `file` (such as "CLIP.zat") could not be registered as things
// stand, or the empty text: its name, the set file of its base and the directory of its
// base are looked at, not the container itself, so that a tool can ask before it makes it.
std::string RegistrationProblem(const std::string& file);

// Asks for the title once everything else is in place; what it returns is written as is.
using TitleQuestion = std::function<std::string()>;

enum class RegisterOutcome {
    Registered,
    Refused,             // nothing changed; the report says why
    RefusedAfterAsking,  // as Refused, but the title question was put (and drawn)
};

struct Registration {
    RegisterOutcome outcome = RegisterOutcome::Refused;
    std::string report;  // why not, when refused
    std::string base;    // the directory that holds the container and its tiles, once registered
};

// Registers the container `file`, loose in the working directory or found in the directory
// of its base without a set file. An existing directory is used only when it holds none of
// the names the game writes there, and a set file is replaced only when it is this base's
// own. A directory made for it goes again when the registration is refused, or when the
// program ends at the title question. The reports are cut to fit the chooser's panel.
Registration RegisterContainer(const std::string& file, const TitleQuestion& askTitle);

// Cuts the tiles of the container `file` in `directory` as the game does, on the 640 x 480
// screen (set through VGA mode 13h).
void CutInGraphics(const std::string& directory, const std::string& file);

}  // namespace zatpuzzl
