// Names: the game's own ("\" or "/" between the parts, no drives, no "." or "..", nothing a
// host file name cannot hold), or a command line's, as the host writes them.
#include "platform/files/files.h"
#include "platform/files/files_internal.h"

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
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size()) {
            const char c = name[i];
            if (c != '/' && (host || c != '\\')) {
                // A drive, or a character no file name holds.
                if (c == '\0' || (!host && (c == ':' || static_cast<unsigned char>(c) < 32)))
                    return {};
                continue;
            }
        }
        const std::string_view part = name.substr(start, i - start);
        if (part.empty() || part == "." || part == "..") return {};
        parts.emplace_back(part);
        start = i + 1;
    }
    return parts;
}

// The same answer as SplitName(leaf).size() == 1, without making the parts.
bool ProgramCanName(std::string_view leaf) {
    if (leaf.empty() || leaf == "." || leaf == "..") return false;
    const bool host = HostRules();
    for (const char c : leaf)
        if (c == '/' || c == '\0' ||
            (!host && (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32)))
            return false;
    return true;
}

}  // namespace files

}  // namespace platform
