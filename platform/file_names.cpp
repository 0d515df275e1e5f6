// Names: the game's own ("\" or "/" between the parts, no drives, no "." or "..", nothing a
// host file name cannot hold), or a command line's, as the host writes them.
#include "files.h"
#include "files_internal.h"

namespace platform {

namespace {

NameRules& Rules() {
    static NameRules rules = NameRules::Program;
    return rules;
}

}  // namespace

void UseNameRules(NameRules rules) {
    Rules() = rules;
}

NameRules CurrentNameRules() {
    return Rules();
}

namespace files {

bool HostRules() {
    return Rules() == NameRules::Host;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::vector<std::string> SplitName(std::string_view name) {
    const bool host = HostRules();
    auto separator = [host](char c) { return c == '/' || (!host && c == '\\'); };
    std::vector<std::string> parts;
    if (name.empty() || separator(name.front())) return {};
    std::string part;
    auto finish = [&]() -> bool {
        if (part.empty() || part == "." || part == "..") return false;
        parts.push_back(part);
        part.clear();
        return true;
    };
    for (char c : name) {
        if (separator(c)) {
            if (!finish()) return {};
        } else if (c == '\0' || (!host && (c == ':' || static_cast<unsigned char>(c) < 32))) {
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

}  // namespace files

}  // namespace platform
