#include "tests/import/import_fixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tools/zat/commands.h"

extern char** environ;

namespace importtest {

Outcome Zat(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Outcome o;
    o.code = zattool::RunZat(args, out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
}

bool Ffmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

std::int64_t Field(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t size) {
    std::int64_t v = 0;
    bool digits = false;
    for (std::size_t i = at; i < at + size; ++i) {
        if (b[i] >= '0' && b[i] <= '9') {
            v = v * 10 + (b[i] - '0');
            digits = true;
        } else if (b[i] != ' ') {
            return -1;
        }
    }
    return digits ? v : -1;
}

bool DecodePcx(const std::uint8_t* p, std::size_t length, Frame& f) {
    if (length < 129 || p[0] != 0x0A || p[1] != 5 || p[2] != 1 || p[3] != 8 || p[65] != 1)
        return false;
    auto word = [p](int at) { return p[at] | (p[at + 1] << 8); };
    f.width = word(8) - word(4) + 1;
    f.height = word(10) - word(6) + 1;
    const int perRow = word(66);
    if (f.width <= 0 || f.height <= 0 || perRow < f.width) return false;
    f.pixels.assign(std::size_t(f.width) * std::size_t(f.height), 0);
    std::size_t at = 128;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(perRow), 0);
    for (int y = 0; y < f.height; ++y) {
        for (std::size_t x = 0; x < row.size();) {
            if (at >= length) return false;
            std::uint8_t v = p[at++];
            std::size_t run = 1;
            if ((v & 0xC0) == 0xC0) {
                run = v & 0x3F;
                if (at >= length) return false;
                v = p[at++];
            }
            for (; run > 0 && x < row.size(); --run) row[x++] = v;
        }
        std::copy_n(row.begin(), f.width, f.pixels.begin() + std::ptrdiff_t(y) * f.width);
    }
    return at < length && p[at] == 0x0C;
}

}  // namespace

Container ReadContainer(const std::filesystem::path& path) {
    Container c;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        c.problem = "missing";
        return c;
    }
    const std::vector<std::uint8_t> b = testsupport::ReadBytes(path);
    if (b.size() < 789 || std::string(b.begin(), b.begin() + 6) != "DLZATS") {
        c.problem = "no magic";
        return c;
    }
    std::copy_n(b.begin() + 6, 768, c.palette.begin());
    std::size_t at = 774;
    while (at + 7 <= b.size() - 15) {
        const std::int64_t length = Field(b, at, 7);
        if (length <= 0 || at + 14 + std::size_t(length) > b.size() - 15 ||
            Field(b, at + 7 + std::size_t(length), 7) != length) {
            c.problem = "broken record at " + std::to_string(at);
            return c;
        }
        Frame f;
        if (!DecodePcx(b.data() + at + 7, std::size_t(length), f)) {
            c.problem = "frame " + std::to_string(c.frames.size() + 1) + " is no 8-bit PCX";
            return c;
        }
        c.frames.push_back(std::move(f));
        at += 14 + std::size_t(length);
    }
    if (at != b.size() - 15 || std::string(b.begin() + std::ptrdiff_t(at),
                                           b.begin() + std::ptrdiff_t(at) + 7) != "<ENDZAT") {
        c.problem = "end marker misplaced";
        return c;
    }
    if (Field(b, at + 7, 8) != std::int64_t(c.frames.size())) {
        c.problem = "count differs";
        return c;
    }
    c.sound = true;
    return c;
}

double Psnr(const Container& c, const std::vector<std::vector<std::uint8_t>>& rgb) {
    double squared = 0;
    std::size_t n = 0;
    for (std::size_t f = 0; f < std::min(c.frames.size(), rgb.size()); ++f) {
        const Frame& frame = c.frames[f];
        for (std::size_t i = 0; i < frame.pixels.size() && 3 * i + 2 < rgb[f].size(); ++i)
            for (std::size_t k = 0; k < 3; ++k) {
                const double d = double(c.palette[3 * frame.pixels[i] + k]) - rgb[f][3 * i + k];
                squared += d * d;
                ++n;
            }
    }
    if (n == 0) return 0;
    const double mse = squared / double(n);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace importtest
