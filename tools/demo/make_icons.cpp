// make-icons DIR OUT: the page's icons from the game's title screen. Shows DIR/title.img in
// the colours of DIR/title.pal on the headless backend, as the game's title does, and writes
// OUT/icon-192.png and OUT/icon-512.png: the picture as the window shows it (4:3), as large
// as the square holds, centred on black.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ZATPUZZL/palette/palette.h"
#include "graphics/graphics.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "platform/host/headless_backend.h"
#include "platform/host/render.h"
#include "platform/testing/png.h"
#include "tools/options/tool_options.h"

namespace {

constexpr std::string_view kUsage =
    "usage: make-icons DIR OUT\n"
    "  writes OUT/icon-192.png and OUT/icon-512.png from DIR/title.img and DIR/title.pal\n";

// Each output pixel the mean of a 4 x 4 grid of samples of the picture, so that the picture
// shrinks without losing its thin lines and grows with its pixels kept square-edged.
platform::Picture Icon(const platform::Picture& title, int size) {
    platform::Picture icon;
    icon.width = icon.height = size;
    icon.argb.assign(std::size_t(size) * std::size_t(size), 0xFF000000u);
    const int width = size, height = size * 3 / 4;
    const int top = (size - height) / 2;
    constexpr int kSamples = 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t sum[3] = {};
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const int px = int((std::int64_t(x) * kSamples + sx) * title.width /
                                       (std::int64_t(width) * kSamples));
                    const int py = int((std::int64_t(y) * kSamples + sy) * title.height /
                                       (std::int64_t(height) * kSamples));
                    const std::uint32_t p =
                        title.argb[std::size_t(py) * std::size_t(title.width) + std::size_t(px)];
                    sum[0] += (p >> 16) & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += p & 0xFF;
                }
            constexpr std::uint32_t n = kSamples * kSamples;
            icon.argb[std::size_t(top + y) * std::size_t(size) + std::size_t(x)] =
                0xFF000000u | ((sum[0] + n / 2) / n) << 16 | ((sum[1] + n / 2) / n) << 8 |
                ((sum[2] + n / 2) / n);
        }
    return icon;
}

int MakeIcons(const std::filesystem::path& out) {
    graphics::SetMode320x200();
    zatpuzzl::LoadPaletteFile("title.pal");
    if (graphics::ShowPcx(graphics::kDrawSet, 0, 0, "title.img") != 1) {
        std::fprintf(stderr, "make-icons: title.img cannot be shown\n");
        return 1;
    }
    const platform::Picture title = platform::RenderNow();
    if (title.width <= 0 || title.height <= 0) {
        std::fprintf(stderr, "make-icons: nothing to make the icons of\n");
        return 1;
    }
    for (const int size : {192, 512}) {
        const std::filesystem::path file = out / ("icon-" + std::to_string(size) + ".png");
        if (!platform::WritePng(Icon(title, size), file.string())) {
            std::fprintf(stderr, "make-icons: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const tooloptions::CommandLine line =
        tooloptions::ReadCommandLine(argc, argv, "make-icons", kUsage, 2);
    if (line.exitCode) return *line.exitCode;
    const std::filesystem::path dir = line.operands[0];
    const std::filesystem::path out = std::filesystem::absolute(line.operands[1]);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "make-icons: cannot create %s: %s\n", out.c_str(),
                     ec.message().c_str());
        return 1;
    }
    platform::HeadlessBackend headless;
    platform::SetWorkingDirectory(dir);
    try {
        return MakeIcons(out);
    } catch (const platform::FatalError& error) {
        std::fprintf(stderr, "make-icons: %s\n", error.message.c_str());
        return 1;
    }
}
