// Program names: "\" or "/" between the parts, no drives, no "." or "..", nothing a host
// file name cannot hold.
#include "files_internal.h"

namespace platform::files {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::vector<std::string> SplitName(std::string_view name) {
    std::vector<std::string> parts;
    if (name.empty() || name.front() == '\\' || name.front() == '/') return {};
    std::string part;
    auto finish = [&]() -> bool {
        if (part.empty() || part == "." || part == "..") return false;
        parts.push_back(part);
        part.clear();
        return true;
    };
    for (char c : name) {
        if (c == '\\' || c == '/') {
            if (!finish()) return {};
        } else if (c == ':' || c == '\0' || static_cast<unsigned char>(c) < 32) {
            return {};  // a drive, or a character no file name holds
        } else {
            part += c;
        }
    }
    if (!finish()) return {};
    return parts;
}

bool ProgramCanName(std::string_view leaf) {
    return SplitName(leaf).size() == 1;
}

}  // namespace platform::files
