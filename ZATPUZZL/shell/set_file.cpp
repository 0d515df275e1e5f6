/*
 * Keeps an animation's title and base as two lines of text, and reports a read as good only when
 * the base passes BaseAllowed. Writing ends by going through the same reader, so success means
 * that the next read gives back exactly what was passed in. The line rules take their text from a
 * callback and so do not depend on an open file.
 */
#include "ZATPUZZL/shell/set_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "platform/files/files.h"
#include "platform/files/number.h"

namespace zatpuzzl {

int ReadSetFile(std::string_view name, std::string& title, std::string& base) {
    title.clear();
    base.clear();
    if (!platform::FileExists(name)) return kSetFileMissing;
    platform::FileNumber file(platform::TakeFreeFile(name));
    if (platform::Open(file.get(), name, platform::OpenMode::Input)) return kSetFileMissing;
    return ReadSetFileLines([&file] { return platform::LineInput(file.get()); }, title, base);
}

int ReadSetFileLines(const std::function<std::optional<std::string>()>& nextLine,
                     std::string& title, std::string& base) {
    title.clear();
    base.clear();
    const std::optional<std::string> first = nextLine();
    // Once the first call finds the end of the text, nextLine is not called again.
    const std::optional<std::string> second = first ? nextLine() : std::optional<std::string>();
    if (first) title = *first;
    if (!second) return kSetFileShort;
    base = *second;
    // A refused base is still handed back, so callers must look at the result before they use it
    // in a path.
    return BaseAllowed(base) ? kSetFileRead : kSetFileRefused;
}

std::error_code WriteSetFile(const std::string& base, const std::string& title) {
    const std::string name = base + ".set";
    platform::FileNumber file(platform::TakeFreeFile(name));
    if (const std::error_code error = platform::Open(file.get(), name, platform::OpenMode::Output))
        return error;
    std::error_code error = platform::PrintLine(file.get(), title);
    if (!error) error = platform::PrintLine(file.get(), base);
    // A file that lost a line on its way out is never put in place, not even for a moment;
    // the last bytes may only fail to reach the disk when it is closed.
    if (error)
        file.Discard();
    else
        error = file.Close();
    if (error) return error;
    std::string titleRead, baseRead;
    // This also catches text that was written without error but does not survive reading, such as
    // a base that BaseAllowed refuses.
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
