#include "ZATPUZZL/shell/register.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/puzzle/tiles.h"
#include "ZATPUZZL/shell/names.h"
#include "ZATPUZZL/shell/panel.h"
#include "ZATPUZZL/shell/set_file.h"
#include "graphics/graphics.h"
#include "platform/console.h"
#include "platform/fatal.h"
#include "platform/files/files.h"

namespace zatpuzzl {

namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a name in an animation's directory is one the game writes there, in any case:
// the container's own, a tile container (t00.zat to t11.zat) or a tile frame file (t00 to
// t11, the frame number, ".pcx").
bool GamesName(const std::string& name, const std::string& container) {
    const std::string upper = Upper(name);
    if (upper == Upper(container)) return true;
    if (upper.size() < 7 || upper[0] != 'T' || !AllDigits(upper.substr(1, 2))) return false;
    if ((upper[1] - '0') * 10 + (upper[2] - '0') >= kCells) return false;
    const std::string rest = upper.substr(3);
    return rest == ".ZAT" || (rest.ends_with(".PCX") && AllDigits(rest.substr(0, rest.size() - 4)));
}

// The first of the game's names that `directory` holds, files and directories alike, but
// for the container itself where it lies there already; the empty text when it holds none.
// Registration would overwrite or delete what bears such a name.
std::string GamesNameIn(const std::string& directory, const std::string& container, bool inPlace) {
    for (const std::string& name : platform::ListFiles(directory + "\\*"))
        if (GamesName(name, container) && !(inPlace && Upper(name) == Upper(container)))
            return name;
    for (const std::string& name : platform::ListDirectories(directory + "\\*"))
        if (GamesName(name, container)) return name;
    return {};
}

// Whether base + ".set" may be written: it is missing, or it is the set file of this very
// base. One that records another animation, or that is no set file at all, is never
// replaced.
bool SetFileFree(const std::string& base, std::string& report) {
    const std::string name = base + ".set";
    if (!platform::FileExists(name) && !platform::DirectoryExists(name)) return true;
    std::string title, named;
    if (ReadSetFile(name, title, named) == kSetFileRead && Upper(named) == Upper(base)) return true;
    report =
        Shortened(name) + (named.empty() ? " is in the way" : " already names " + Shortened(named));
    return false;
}

// The checks made before anything changes, in the order the reports are given: the name,
// then (once the container was found sound) the set file and the directory.
bool NameAllowed(const std::string& file, std::string& report) {
    const std::size_t dot = file.find('.');
    // The container is found again as base + ".zat", which is its name only with one dot.
    if (dot != file.rfind('.') || !BaseAllowed(file.substr(0, dot))) {
        report = "Rename " + Shortened(file) + ": its name may hold one dot only";
        return false;
    }
    return true;
}

bool PlaceFree(const std::string& file, const std::string& base, bool inPlace,
               std::string& report) {
    if (!SetFileFree(base, report)) return false;
    if (platform::DirectoryExists(base)) {
        const std::string taken = GamesNameIn(base, file, inPlace);
        if (!taken.empty()) {
            report = Shortened(base) + " already holds " + Shortened(taken);
            return false;
        }
    }
    return true;
}

std::string BaseOf(const std::string& file) {
    return file.substr(0, file.find('.'));
}

// Moves a loose container into the directory of its base, made when missing (`made` tells
// whether it was). Whatever cannot be done leaves it where it was, with no directory made
// for it, and the report says why.
bool MoveIntoDirectory(const std::string& file, const std::string& base, bool& made,
                       std::string& report) {
    const std::string moved = base + "\\" + file;
    made = false;
    if (!platform::DirectoryExists(base)) {
        if (const std::error_code error = platform::MakeDirectory(base)) {
            report = "Cannot make the directory " + Shortened(base) + ": " + error.message();
            return false;
        }
        made = true;
    }
    if (const std::error_code error = platform::RenameFile(file, moved)) {
        report = "Cannot move " + Shortened(file) + ": " + error.message();
        if (made) platform::RemoveDirectory(base);
        made = false;
        return false;
    }
    return true;
}

// A container moved into its directory, whose set file is not written yet. Should the
// program end before (the window closed at the title question, say), it goes back where
// the player put it, and the directory made for it goes too. One that was found in its
// directory already is left there, where the next listing finds it again.
class MovedContainer {
  public:
    MovedContainer(std::string from, std::string to, std::string directory, bool moved, bool made)
        : from_(std::move(from)),
          to_(std::move(to)),
          directory_(std::move(directory)),
          unwinding_(std::uncaught_exceptions()),
          kept_(!moved),
          made_(made) {}
    ~MovedContainer() {
        if (kept_ || std::uncaught_exceptions() <= unwinding_) return;
        if (!platform::RenameFile(to_, from_) && made_) platform::RemoveDirectory(directory_);
    }
    MovedContainer(const MovedContainer&) = delete;
    MovedContainer& operator=(const MovedContainer&) = delete;

    // Its set file is written: it stays.
    void Keep() { kept_ = true; }
    void MoveBack() {
        if (kept_) return;
        kept_ = true;
        if (const std::error_code error = platform::RenameFile(to_, from_))
            platform::Fatal("move back", to_, error.message());
        if (made_) platform::RemoveDirectory(directory_);
    }

  private:
    std::string from_, to_, directory_;
    int unwinding_;
    bool kept_;
    bool made_;
};

}  // namespace

std::string TitleProblem(std::string_view title) {
    if (title.size() > kLongestTitle)
        return "a title has at most " + std::to_string(kLongestTitle) + " characters";
    for (const char c : title) {
        if (c == '.') return "a title holds no dot";
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            return "a title holds printable ASCII characters only";
    }
    return {};
}

std::string TitleInUse(std::string_view title, std::string_view except) {
    if (title.empty() || title == kNoResponse) return {};
    const std::string wanted = Upper(title);
    for (const std::string& name : platform::ListFiles("*.set")) {
        std::string shown, base;
        if (ReadSetFile(name, shown, base) != kSetFileRead) continue;
        if (Upper(shown) == wanted && Upper(base) != Upper(except)) return base;
    }
    return {};
}

std::string RetitleAnimation(const std::string& base, const std::string& title) {
    std::string old, named;
    if (!BaseAllowed(base) || ReadSetFile(base + ".set", old, named) != kSetFileRead ||
        Upper(named) != Upper(base))
        return Shortened(base) + " is no registered animation";
    if (std::string problem = TitleProblem(title); !problem.empty()) return problem;
    if (const std::string other = TitleInUse(title, named); !other.empty())
        return "\"" + title + "\" is the title of " + Shortened(other) + " already";
    // The set file names the base as it was written, whatever case it was asked by.
    if (const std::error_code error = WriteSetFile(named, title))
        return "Cannot write " + Shortened(named) + ".set: " + error.message();
    return {};
}

std::string RegistrationProblem(const std::string& file) {
    std::string report;
    if (NameAllowed(file, report)) PlaceFree(file, BaseOf(file), false, report);
    return report;
}

Registration RegisterContainer(const std::string& file, const TitleQuestion& askTitle) {
    Registration result;
    std::string& report = result.report;
    if (!NameAllowed(file, report)) return result;
    const std::string base = BaseOf(file);
    const std::string moved = base + "\\" + file;
    const bool inPlace = !platform::FileExists(file) && platform::FileExists(moved);
    if (const std::string refusal = zat2::ContainerRefusal(inPlace ? moved : file);
        !refusal.empty()) {
        report = Shortened(file) + " " + refusal;
        return result;
    }
    if (!PlaceFree(file, base, inPlace, report)) return result;
    bool made = false;
    if (!inPlace && !MoveIntoDirectory(file, base, made, report)) return result;
    MovedContainer container(file, moved, base, !inPlace, made);

    const std::string title = askTitle();
    if (const std::error_code error = WriteSetFile(base, title)) {
        container.MoveBack();
        report = "Cannot write " + Shortened(base) + ".set: " + error.message();
        result.outcome = RegisterOutcome::RefusedAfterAsking;
        return result;
    }
    container.Keep();
    CutInGraphics(base, file);
    result.outcome = RegisterOutcome::Registered;
    result.base = base;
    return result;
}

void CutInGraphics(const std::string& directory, const std::string& file) {
    graphics::FillScreen(0);
    platform::ConsoleMode13h();
    graphics::SetMode640x480();
    CutTiles(directory, file);
}

}  // namespace zatpuzzl
