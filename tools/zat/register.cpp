#include "tools/zat/register.h"

#include <system_error>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/tiles.h"
#include "ZATPUZZL/shell/set_file.h"
#include "graphics/graphics.h"
#include "platform/console.h"
#include "platform/files/files.h"

namespace fs = std::filesystem;

namespace zattool {

namespace {

constexpr std::size_t kLongestTitle = 35;

// The platform resolves names inside its working directory: this one while registering,
// with the game's own rules for names ("\" separates), as the game registers.
class InDirectory {
  public:
    explicit InDirectory(const fs::path& directory)
        : saved_(platform::WorkingDirectory()), rules_(platform::CurrentNameRules()) {
        platform::SetWorkingDirectory(directory);
        platform::UseNameRules(platform::NameRules::Program);
    }
    ~InDirectory() {
        platform::UseNameRules(rules_);
        platform::SetWorkingDirectory(saved_);
    }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

  private:
    fs::path saved_;
    platform::NameRules rules_;
};

std::string BaseOf(const std::string& file) {
    return file.substr(0, file.find('.'));
}

}  // namespace

std::string TitleProblem(const std::string& title) {
    if (title.size() > kLongestTitle)
        return "a title has at most " + std::to_string(kLongestTitle) + " characters";
    for (const char c : title) {
        if (c == '.') return "a title holds no dot";
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            return "a title holds printable ASCII characters only";
    }
    return {};
}

std::string RegistrationProblem(const fs::path& directory, const std::string& file) {
    const InDirectory inside(directory);
    const std::string base = BaseOf(file);
    if (file.find('.') != file.rfind('.') || !zatpuzzl::BaseAllowed(base))
        return file + " cannot be registered: its name may hold one dot only";
    if (platform::FileExists(base + ".set"))
        return base + " is registered in " + directory.string() + " already";
    if (platform::FileExists(base) || platform::FileExists(base + "\\" + file) ||
        platform::DirectoryExists(base + "\\" + file))
        return (directory / base).string() + " is in the way";
    return {};
}

std::string RegisterContainer(const fs::path& directory, const std::string& file,
                              const std::string& title) {
    if (std::string problem = RegistrationProblem(directory, file); !problem.empty())
        return problem;
    const InDirectory inside(directory);
    const std::string base = BaseOf(file);
    if (!zat2::ContainerSound(file)) return file + " is no animation container";
    if (!platform::DirectoryExists(base)) {
        if (const std::error_code error = platform::MakeDirectory(base))
            return "cannot make the directory " + base + ": " + error.message();
    }
    const std::string moved = base + "\\" + file;
    if (const std::error_code error = platform::RenameFile(file, moved))
        return "cannot move " + file + ": " + error.message();
    if (const std::error_code error = zatpuzzl::WriteSetFile(base, title)) {
        platform::RenameFile(moved, file);
        return "cannot write " + base + ".set: " + error.message();
    }
    // The tiles are cut as the chooser cuts them, on the 640 x 480 screen.
    graphics::DetectAdapter();
    graphics::FillScreen(0);
    platform::ConsoleMode13h();
    graphics::SetMode640x480();
    zatpuzzl::CutTiles(base, file);
    return {};
}

}  // namespace zattool
