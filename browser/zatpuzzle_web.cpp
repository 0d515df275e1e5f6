// The game's web page program: the working directory is the folder the page keeps in
// IndexedDB (loaded before the program starts), seeded on the first start from the data package
// (the title) and the site's demos/ folder (fetched once the title is up).
#include <dirent.h>
#include <emscripten.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/command_line.h"
#include "ZATPUZZL/main.h"
#include "ZATPUZZL/shell/register.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "platform/host/web_backend.h"

namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Why the chooser would refuse a container the page is about to add as `name` (its bytes
// in the file `scratch`, outside the working directory), or "" when it would take it: its
// base must be free in the working directory (no file or folder of that base, in any case,
// which the copy would collide with), the registration's own rules must let it be
// registered, and the bytes must be a sound container.
std::string Refusal(const std::string& name, const std::string& scratch) {
    const std::string base = name.substr(0, name.find('.'));
    // Plain system calls: the file streams would add a fifth to the program's download.
    if (DIR* folder = ::opendir("/zat")) {
        std::string taken;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string there = entry->d_name;
            if (there == "." || there == "..") continue;
            if (taken.empty() && Upper(there.substr(0, there.find('.'))) == Upper(base))
                taken = there;
        }
        ::closedir(folder);
        if (!taken.empty())
            return name + " is not added: " + taken + " already uses the name " + base;
    }
    if (std::string problem = zatpuzzl::RegistrationProblem(name); !problem.empty())
        return problem;
    std::vector<std::uint8_t> bytes;
    if (std::FILE* in = std::fopen(scratch.c_str(), "rb")) {
        std::uint8_t block[65536];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;)
            bytes.insert(bytes.end(), block, block + n);
        std::fclose(in);
    }
    if (!zat2::ContainerSound(bytes)) return name + " is no animation container";
    return {};
}

int Play() {
    try {
        platform::WebBackend page;
        page.FirstStart("/zat", "/seed", "demos/");
        if (::chdir("/zat") != 0) {
            std::perror("zatpuzzle: /zat");
            return 1;
        }
        platform::SetWorkingDirectory("/zat");
        // The address names a board: "#daily", or a puzzle code. Anything else there is
        // said on the screen, and the title and menu follow.
        zatpuzzl::StartOptions options;
        const std::string hash = platform::WebBackend::AddressHash();
        if (hash == "daily")
            options.daily = true;
        else
            options.puzzle = hash;
        return zatpuzzl::RunGame(options);
    } catch (const platform::FatalError& error) {
        std::fprintf(stderr, "zatpuzzle: %s\n", error.message.c_str());
        return 1;
    }
}

}  // namespace

// For the page, before it copies a container in.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zat_page_refusal(const char* name,
                                                             const char* scratch) {
    static std::string refusal;
    const platform::PageCall call;
    refusal = Refusal(name, scratch);
    return refusal.c_str();
}

int main() {
    const int code = Play();
    platform::TellPageProgramEnded(code);
    return code;
}
