#include "ZATPUZZL/shell/set_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "platform/fatal.h"
#include "platform/files.h"

namespace zatpuzzl {

namespace {

int TakeFreeFile(std::string_view forName) {
    const int number = platform::FreeFile();
    if (number == 0) platform::Fatal("open", forName, "no free file number");
    return number;
}

}  // namespace

int ReadSetFile(std::string_view name, std::string& title, std::string& base) {
    title.clear();
    base.clear();
    if (!platform::FileExists(name)) return kSetFileMissing;
    const int file = TakeFreeFile(name);
    if (platform::Open(file, name, platform::OpenMode::Input)) return kSetFileMissing;
    const int result = ReadSetFileLines([file] { return platform::LineInput(file); }, title, base);
    platform::Close(file);
    return result;
}

int ReadSetFileLines(const std::function<std::optional<std::string>()>& nextLine,
                     std::string& title, std::string& base) {
    title.clear();
    base.clear();
    const std::optional<std::string> first = nextLine();
    const std::optional<std::string> second = first ? nextLine() : std::optional<std::string>();
    if (first) title = *first;
    if (!second) return kSetFileShort;
    base = *second;
    return BaseAllowed(base) ? kSetFileRead : kSetFileRefused;
}

std::error_code WriteSetFile(const std::string& base, const std::string& title) {
    const std::string name = base + ".set";
    const int file = TakeFreeFile(name);
    if (const std::error_code error = platform::Open(file, name, platform::OpenMode::Output))
        return error;
    std::error_code error = platform::PrintLine(file, title);
    if (!error) error = platform::PrintLine(file, base);
    // A file that lost a line on its way out is never put in place, not even for a moment;
    // the last bytes may only fail to reach the disk when it is closed.
    if (error)
        platform::Discard(file);
    else
        error = platform::Close(file);
    if (error) return error;
    std::string titleRead, baseRead;
    if (ReadSetFile(name, titleRead, baseRead) != kSetFileRead || titleRead != title ||
        baseRead != base) {
        platform::DeleteFile(name);
        return std::make_error_code(std::errc::io_error);
    }
    return {};
}

bool BaseAllowed(std::string_view base) {
    if (base.empty()) return false;
    for (const char c : base)
        if (c == '\\' || c == '/' || c == ':' || c == '.' || static_cast<unsigned char>(c) < 32)
            return false;
    return platform::ResolveName(base).has_value();
}

}  // namespace zatpuzzl
