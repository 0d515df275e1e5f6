// Writes the seed corpora of the fuzz targets: valid files made by the program's own code.
//
//   make-fuzz-seeds DIR     writes DIR/pcx, DIR/container, DIR/palette, DIR/setfile, DIR/chooser,
//                           DIR/savedgame
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/saved_game.h"
#include "ZATPUZZL/shell/set_file.h"
#include "graphics/graphics.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/host/headless_backend.h"

namespace fs = std::filesystem;

namespace {

void Picture(int seed) {
    auto pixels = platform::Pixels();
    const int width = platform::PixelWidth();
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int x = int(i) % width, y = int(i) / width;
        // Flat stretches (runs), ramps (singles) and high values (count bytes) all appear.
        pixels[i] = std::uint8_t(seed % 3 == 0   ? (x / 7 + y / 5) * seed
                                 : seed % 3 == 1 ? 200 + (x ^ y) % 56
                                                 : x + y);
    }
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

void Copy(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-fuzz-seeds DIR\n");
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    const fs::path work = out / "work";
    for (const char* sub : {"pcx", "container", "palette", "setfile", "chooser", "savedgame", "work"})
        fs::create_directories(out / sub);

    platform::HeadlessBackend backend;
    platform::SetWorkingDirectory(work);
    graphics::DetectAdapter();
    graphics::SetMode320x200();

    // Pictures: a tile-sized one, an odd-width one, a whole screen.
    const struct { int x2, y2; } sizes[] = {{77, 64}, {20, 9}, {319, 199}};
    int n = 0;
    for (auto s : sizes) {
        Picture(++n);
        const std::string name = "p" + std::to_string(n) + ".pcx";
        graphics::SavePcx(0, 0, s.x2, s.y2, name);
        Copy(work / name, out / "pcx" / name);
    }

    // Containers: three small frames, and one frame.
    for (int frames : {3, 1}) {
        for (int f = 1; f <= frames; ++f) {
            Picture(f + frames);
            char name[32];
            std::snprintf(name, sizeof name, "c%d%05d.pcx", frames, f);
            graphics::SavePcx(0, 0, 15, 9, name);
        }
        zat2::PackFrames("c" + std::to_string(frames), 5);
        const std::string name = "c" + std::to_string(frames) + ".ZAT";
        Copy(work / name, out / "container" / name);
    }

    // Palette files: 256 colours, a short one, one with odd spacing.
    {
        std::ofstream full(out / "palette" / "full.pal", std::ios::binary);
        full << "JASC-PAL\r\n0100\r\n256\r\n";
        for (int i = 0; i < 256; ++i)
            full << i << ' ' << (255 - i) << ' ' << (i * 7 % 256) << "\r\n";
        std::ofstream shortOne(out / "palette" / "short.pal", std::ios::binary);
        shortOne << "jasc-pal\n0100\n4\n0 0 0\n255 255 255\n17\n";
        std::ofstream odd(out / "palette" / "odd.pal", std::ios::binary);
        odd << "  JASC-PAL  \r\n0100\r\n3\r\n 1 2 3 \r\n300 -4 12.5\r\n1 2\r\n";
    }
    // Set files as registration writes them: a title with blanks and one with the
    // characters a title may hold beyond letters.
    {
        const struct {
            const char* base;
            const char* title;
        } sets[] = {{"FOO", "My title"}, {"Waves2", "Waves & tides, 1-2 (new!)"}};
        for (auto [base, title] : sets) {
            if (zatpuzzl::WriteSetFile(base, title)) return 1;
            Copy(work / (std::string(base) + ".set"),
                 out / "setfile" / (std::string(base) + ".set"));
        }
    }
    // Saved games: one just begun, one with moves made and undone.
    {
        zatpuzzl::SavedGame game;
        game.dealt = {2, "PIC", {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
        std::string text;
        for (const std::string& line : zatpuzzl::SavedGameLines(game)) text += line + "\r\n";
        WriteAll(out / "savedgame" / "begun.txt", text);
        game.done = {{{0, 0, 1, 0}}, {{2, 1, 3, 1}, {1, 1, 2, 1}, {0, 1, 1, 1}}};
        game.undone = {{{3, 0, 3, 1}, {3, 1, 3, 2}}};
        game.seconds = 75;
        game.hints = 1;
        text.clear();
        for (const std::string& line : zatpuzzl::SavedGameLines(game)) text += line + "\r\n";
        WriteAll(out / "savedgame" / "moves.txt", text);
    }
    // Working directories for the chooser: a registered animation and a loose container,
    // each as the chooser's input format (answer byte, then name 0x01 bytes, 0x00 between).
    {
        const std::string container = ReadAll(work / "c1.ZAT");
        const std::string sep(1, '\0'), part(1, '\x01');
        std::ofstream(out / "chooser" / "loose", std::ios::binary)
            << char(1) << "FOO.ZAT" << part << container;
        std::ofstream(out / "chooser" / "registered", std::ios::binary)
            << char(1) << "FOO.set" << part << "My title\r\nFOO\r\n"
            << sep << "BAR.zat" << part << container;
        std::ofstream(out / "chooser" / "hostile", std::ios::binary)
            << char(2) << "A.set" << part << "t\r\n..\\x\r\n"
            << sep << "B.set" << part << "only one line" << sep << "C.set" << part << "\r\n\r\n";
    }
    fs::remove_all(work);
    return 0;
}
