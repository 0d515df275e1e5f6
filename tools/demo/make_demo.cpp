// make-demo [--register] DIR: paints the demo animations from code on the headless backend
// and writes them into DIR as loose animation containers, ready for the game to register
// and cut. With --register they are registered at once, as the game does on a first
// choice, under the titles "Orbits" and "Tides", so that a new player is not asked to name
// them. A container that is already there, or already registered, is left alone.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "graphics/graphics.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "platform/host/headless_backend.h"
#include "tools/demo/demo_scenes.h"
#include "tools/options/tool_options.h"
#include "tools/zat/register.h"

namespace {

struct Animation {
    const char* base;  // the container is base + ".ZAT"
    const char* title;
    int frames;
    demo::Canvas (*paint)(int frame, int frames);
};

constexpr Animation kAnimations[] = {
    {"ORBITS", "Orbits", 48, demo::PaintOrbits},
    {"TIDES", "Tides", 48, demo::PaintTides},
};

// The frame files are made in a folder of their own, under a name short enough for five
// digits within 8.3, and the container moves out only when it is complete.
constexpr const char* kScratchDir = "DEMOTMP";
constexpr const char* kFrameBase = "DEMOTMP\\F";

std::string FrameFile(int n) {
    return std::string(kFrameBase) + zat2::ZeroPadded(n, 5) + ".PCX";
}

bool Taken(const std::string& base) {
    return platform::FileExists(base + ".ZAT") || platform::FileExists(base + ".set") ||
           platform::DirectoryExists(base);
}

void Make(const Animation& a) {
    std::vector<demo::Canvas> frames;
    for (int f = 0; f < a.frames; ++f) frames.push_back(a.paint(f, a.frames));
    const graphics::Palette768 palette = demo::MakePalette(frames);
    demo::Quantizer quantizer(palette);

    graphics::SetMode320x200();
    graphics::SetPalette(palette, 0, 255);
    if (!platform::DirectoryExists(kScratchDir))
        platform::Check(platform::MakeDirectory(kScratchDir), "create", kScratchDir);
    for (int f = 0; f < a.frames; ++f) {
        quantizer.Map(frames[std::size_t(f)], platform::Pixels());
        const std::string name = FrameFile(f + 1);
        if (graphics::SavePcx(0, 0, demo::kWidth - 1, demo::kHeight - 1, name) != 1)
            platform::Fatal("write", name, "the picture could not be saved");
    }
    zat2::PackFrames(kFrameBase, 5);
    for (int f = 1; f <= a.frames; ++f) platform::DeleteFile(FrameFile(f));
    const std::string packed = std::string(kFrameBase) + ".ZAT";
    const std::string target = std::string(a.base) + ".ZAT";
    platform::Check(platform::RenameFile(packed, target), "move", packed);
    std::printf("make-demo: wrote %s (%d frames)\n", target.c_str(), a.frames);
}

int MakeAll(bool registered) {
    graphics::DetectAdapter();
    for (const Animation& a : kAnimations) {
        if (Taken(a.base)) {
            std::printf("make-demo: %s is already there; left as it is\n", a.base);
            continue;
        }
        Make(a);
        if (!registered) continue;
        const std::string file = std::string(a.base) + ".ZAT";
        if (const std::string problem =
                zattool::RegisterContainer(platform::WorkingDirectory(), file, a.title);
            !problem.empty()) {
            std::fprintf(stderr, "make-demo: %s\n", problem.c_str());
            return 1;
        }
        std::printf("make-demo: registered %s as \"%s\"\n", file.c_str(), a.title);
    }
    // Only an empty scratch folder goes; anything left in it stays for a look.
    if (const auto scratch = platform::ResolveName(kScratchDir);
        scratch && platform::DirectoryExists(kScratchDir)) {
        std::error_code ec;
        std::filesystem::remove(*scratch, ec);
    }
    return 0;
}

}  // namespace

constexpr std::string_view kUsage =
    "usage: make-demo [--register] DIR\n"
    "Writes the demo animations into DIR (made if missing) as loose containers; with\n"
    "--register, registered there as the game registers them, titled \"Orbits\" and\n"
    "\"Tides\".\n";

int main(int argc, char** argv) {
    // --register is make-demo's one option; the rest is read as every small tool reads it.
    std::vector<char*> words;
    bool registered = false, options = true;
    for (int i = 0; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") options = false;
        if (i > 0 && options && a == "--register") {
            registered = true;
            continue;
        }
        words.push_back(argv[i]);
    }
    const tooloptions::CommandLine line =
        tooloptions::ReadCommandLine(int(words.size()), words.data(), "make-demo", kUsage, 1);
    if (line.exitCode) return *line.exitCode;
    const std::filesystem::path dir = std::filesystem::absolute(line.operands[0]);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "make-demo: cannot create %s: %s\n", dir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    platform::HeadlessBackend headless;
    platform::SetWorkingDirectory(dir);
    try {
        return MakeAll(registered);
    } catch (const platform::FatalError& error) {
        std::fprintf(stderr, "make-demo: %s\n", error.message.c_str());
        return 1;
    }
}
