#include "tools/zat/register.h"

#include <system_error>

#include "ZATPUZZL/shell/register.h"
#include "graphics/graphics.h"
#include "platform/files/files.h"

namespace fs = std::filesystem;

namespace zattool {

namespace {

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
    return zatpuzzl::TitleProblem(title);
}

std::string RegistrationProblem(const fs::path& directory, const std::string& file) {
    const InDirectory inside(directory);
    // Every rule the game applies when the player chooses a loose container...
    if (std::string problem = zatpuzzl::RegistrationProblem(file); !problem.empty()) return problem;
    // ... and, for a tool, no new registration over any set file of the base, nor beside
    // something in the way of its directory.
    const std::string base = BaseOf(file);
    if (platform::FileExists(base + ".set"))
        return base + " is registered in " + directory.string() + " already";
    if (platform::FileExists(base)) return (directory / base).string() + " is in the way";
    return {};
}

std::string TitleTaken(const fs::path& directory, const std::string& title) {
    const InDirectory inside(directory);
    const std::string other = zatpuzzl::TitleInUse(title);
    if (other.empty()) return {};
    return "\"" + title + "\" is the title of " + other + " in " + directory.string() + " already";
}

std::string Retitle(const fs::path& directory, const std::string& base, const std::string& title) {
    const InDirectory inside(directory);
    return zatpuzzl::RetitleAnimation(base, title);
}

std::string RegisterContainer(const fs::path& directory, const std::string& file,
                              const std::string& title) {
    if (std::string problem = RegistrationProblem(directory, file); !problem.empty())
        return problem;
    const InDirectory inside(directory);
    // The tiles are cut as the chooser cuts them, on the 640 x 480 screen.
    graphics::DetectAdapter();
    return zatpuzzl::RegisterContainer(file, [&title] { return title; }).report;
}

}  // namespace zattool
