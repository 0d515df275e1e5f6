// The container written through the project's own PCX encoder and packer: each frame is
// drawn on the headless screen and saved as a numbered PCX file in a scratch directory
// beside the target, the files are packed, and the container is put in place complete.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "ZAT2/ZAT2.h"
#include "graphics/graphics.h"
#include "import/import.h"
#include "platform/command_shell.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/files/files.h"

namespace fs = std::filesystem;

namespace zatimport {

namespace {

constexpr const char* kFrameBase = "F";
constexpr int kFrameDigits = 5;

// A scratch directory, removed with what is left in it; the platform's working directory
// is put back as well.
class Scratch {
  public:
    explicit Scratch(const fs::path& beside) : saved_(platform::WorkingDirectory()) {
        // The name carries this process's number: what a killed import left is swept by
        // the next one.
        platform::SweepScratch(beside);
        std::string pattern = (beside / platform::ScratchName("import", "XXXXXX")).string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Scratch() {
        platform::CloseAllFiles();
        platform::SetWorkingDirectory(saved_);
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path saved_;
    fs::path path_;
};

std::string FrameName(std::size_t n) {
    std::string digits = std::to_string(n);
    digits.insert(0, std::size_t(kFrameDigits) - std::min<std::size_t>(digits.size(), 5), '0');
    return kFrameBase + digits + ".PCX";
}

}  // namespace

std::string WriteContainer(const Indexed& indexed, int width, int height, const fs::path& target,
                           bool replace) {
    const fs::path absolute = fs::absolute(target);
    const fs::path directory = absolute.parent_path();
    std::error_code ec;
    if (!replace && fs::exists(fs::symlink_status(absolute, ec)))
        return target.string() + " is already there; --force replaces it";
    const Scratch scratch(directory);
    if (scratch.path().empty())
        return "cannot write into " + directory.string() + ": " +
               std::error_code(errno, std::generic_category()).message();
    platform::SetWorkingDirectory(scratch.path());

    graphics::DetectAdapter();
    if (width <= 320 && height <= 200)
        graphics::SetMode320x200();
    else if (graphics::SetMode640x480() != 1)
        return "the 640 x 480 screen is not available";
    graphics::Palette768 table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = std::uint8_t(indexed.palette[i] >> 2);
    graphics::SetPalette(table, 0, 255);
    const std::span<std::uint8_t> screen = platform::Pixels();
    const auto pitch = std::size_t(platform::PixelWidth());
    for (std::size_t f = 0; f < indexed.pixels.size(); ++f) {
        const std::vector<std::uint8_t>& pixels = indexed.pixels[f];
        for (int y = 0; y < height; ++y)
            std::copy_n(pixels.begin() + std::ptrdiff_t(y) * width, width,
                        screen.begin() + std::ptrdiff_t(std::size_t(y) * pitch));
        const std::string name = FrameName(f + 1);
        std::error_code error;
        if (graphics::SavePcx(0, 0, width - 1, height - 1, name, error) != 1)
            return "cannot write a frame into " + directory.string() + ": " +
                   (error ? error.message() : std::string("the picture could not be saved"));
    }
    zat2::PackFrames(kFrameBase, kFrameDigits);
    const fs::path packed = scratch.path() / (std::string(kFrameBase) + ".ZAT");
    if (!fs::is_regular_file(packed, ec)) return "the frames could not be packed";
    // The screen keeps six bits a component; the container carries the palette's full
    // eight, as a PCX file would.
    {
        std::fstream file(packed, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(zat2::kPaletteOffset);
        file.write(reinterpret_cast<const char*>(indexed.palette.data()),
                   std::streamsize(indexed.palette.size()));
        file.close();
        if (!file) return "cannot write " + packed.string();
    }
    if (replace) {
        fs::rename(packed, absolute, ec);
        if (ec) return "cannot put " + target.string() + " in place: " + ec.message();
    } else {
        // A hard link never replaces what appeared meanwhile.
        if (::link(packed.c_str(), absolute.c_str()) != 0) {
            const int e = errno;
            if (e == EEXIST) return target.string() + " is already there; --force replaces it";
            return "cannot put " + target.string() +
                   " in place: " + std::error_code(e, std::generic_category()).message();
        }
    }
    return {};
}

std::string ContainerNameFor(const std::string& input) {
    std::string stem = fs::path(input).stem().string();
    // A frame-number pattern is no part of the name.
    if (const std::size_t percent = stem.find('%'); percent != std::string::npos)
        stem.erase(percent, stem.find('d', percent) == std::string::npos
                                ? std::string::npos
                                : stem.find('d', percent) - percent + 1);
    std::string name;
    for (const char c : stem) {
        const bool kept = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
        if (kept)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && (name.back() == '_' || name.back() == '-')) name.pop_back();
    // A name never begins like an option, so that it can be given to any command as it is.
    name.erase(0, name.find_first_not_of("-_"));
    if (name.size() > 30) name.resize(30);
    if (name.empty()) name = "animation";
    return name + ".zat";
}

}  // namespace zatimport
