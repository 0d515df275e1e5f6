// make-demo DIR: paints the demo animations from code on the headless backend and writes
// them into DIR as loose animation containers, ready for the game to register and cut.
// A container that is already there, or already registered, is left alone.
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
#include "platform/files.h"
#include "platform/headless_backend.h"
#include "tools/demo/demo_scenes.h"
#include "tools/options/tool_options.h"

namespace {

struct Animation {
    const char* base;  // the container is base + ".ZAT"
    int frames;
    demo::Canvas (*paint)(int frame, int frames);
};

constexpr Animation kAnimations[] = {
    {"ORBITS", 48, demo::PaintOrbits},
    {"TIDES", 48, demo::PaintTides},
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

int MakeAll() {
    graphics::DetectAdapter();
    for (const Animation& a : kAnimations) {
        if (Taken(a.base)) {
            std::printf("make-demo: %s is already there; left as it is\n", a.base);
            continue;
        }
        Make(a);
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
    "usage: make-demo DIR\n"
    "Writes the demo animations into DIR (made if missing) as loose containers.\n";

int main(int argc, char** argv) {
    const tooloptions::CommandLine line =
        tooloptions::ReadCommandLine(argc, argv, "make-demo", kUsage, 1);
    if (line.exitCode) return *line.exitCode;
    const std::filesystem::path dir = line.operands[0];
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
        return MakeAll();
    } catch (const platform::FatalError& error) {
        std::fprintf(stderr, "make-demo: %s\n", error.message.c_str());
        return 1;
    }
}
