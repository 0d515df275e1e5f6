#include "ZATPUZZL/palette/palette.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "ZATPUZZL/numbers.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/files/number.h"

namespace zatpuzzl {

namespace {

constexpr std::string_view kHeader = "JASC-PAL";

std::string_view TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

bool IsHeader(std::string_view line) {
    line = TrimBlanks(line);
    if (line.size() != kHeader.size()) return false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != kHeader[i]) return false;
    }
    return true;
}

// Takes one component off the front of a colour line: the text up to and including its
// first blank, or nothing when the line holds no blank.
int TakeComponent(std::string_view& line) {
    const size_t blank = line.find(' ');
    const size_t p = blank == std::string_view::npos ? 0 : blank + 1;
    const int value = RoundToInteger(DecimalValue(line.substr(0, p)));
    line.remove_prefix(p);
    return value;
}

// 8-bit file value to the byte sent to the DAC: scaled by 63/255 and rounded, without
// clamping; the port takes the low 8 bits (and the DAC keeps the low 6).
std::uint8_t ToDac(int value) {
    const auto scaled = static_cast<std::int64_t>(std::nearbyint(double(value) * 63.0 / 255.0));
    return static_cast<std::uint8_t>(scaled & 0xFF);
}

}  // namespace

bool ReadPaletteLines(const std::function<std::optional<std::string>()>& nextLine,
                      const std::function<void(int, DacColour)>& put) {
    const std::optional<std::string> header = nextLine();
    if (!header || !IsHeader(*header)) return false;
    nextLine();  // the format version, not examined
    const std::optional<std::string> countLine = nextLine();
    const int count = countLine ? RoundToInteger(DecimalValue(*countLine)) : 0;

    for (int k = 0; k < count; ++k) {
        const std::optional<std::string> colourLine = nextLine();
        if (!colourLine) break;
        std::string_view t = TrimBlanks(*colourLine);
        const int red = TakeComponent(t);
        const int green = TakeComponent(t);
        const int blue = RoundToInteger(DecimalValue(t));
        put(k, DacColour{ToDac(red), ToDac(green), ToDac(blue)});
    }
    return true;
}

void LoadPaletteFile(std::string_view fileName) {
    std::string name(fileName);
    if (name.find('.') == std::string::npos) name += ".pal";

    platform::FileNumber file(platform::FreeFile());
    if (file.get() == 0 || platform::Open(file.get(), name, platform::OpenMode::Input)) return;
    ReadPaletteLines([&file] { return platform::LineInput(file.get()); },
                     [](int k, DacColour colour) {
                         // Only the low 8 bits of the index reach the port: past 256 lines
                         // it starts again at entry 0.
                         platform::OutPort(platform::kDacWriteIndex,
                                           static_cast<std::uint8_t>(k & 0xFF));
                         platform::OutPort(platform::kDacData, colour.red);
                         platform::OutPort(platform::kDacData, colour.green);
                         platform::OutPort(platform::kDacData, colour.blue);
                     });
}

int NearestColour(int red, int green, int blue) {
    // Wide enough that no argument can overflow a difference.
    std::int64_t best = 300;
    int result = 0;
    for (int i = 0; i < 256; ++i) {
        platform::OutPort(platform::kDacReadIndex, static_cast<std::uint8_t>(i));
        const std::int64_t r = platform::InPort(platform::kDacData);
        const std::int64_t g = platform::InPort(platform::kDacData);
        const std::int64_t b = platform::InPort(platform::kDacData);
        const std::int64_t d = std::abs(r - red) + std::abs(g - green) + std::abs(b - blue);
        if (d < best) {
            best = d;
            result = i;
            if (d == 0) break;
        }
    }
    return result;
}

}  // namespace zatpuzzl
