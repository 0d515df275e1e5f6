// Listing the working directory by a pattern.
#include <algorithm>

#include "platform/backend.h"
#include "platform/files/files.h"
#include "platform/files/files_internal.h"

namespace platform {

using namespace files;

namespace {

bool Matches(std::string_view pattern, std::string_view name) {
    // Iterative glob match with backtracking to the last "*".
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    auto eq = [&fold](char a, char b) { return fold(a) == fold(b); };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || eq(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> ListEntries(std::string_view pattern, bool directories) {
    CurrentBackend().BeforeListing();
    std::vector<std::string> names;
    // A directory part names where to look; the pattern proper is the last part.
    fs::path where = Root();
    std::string prefix;
    const std::size_t split = pattern.find_last_of("\\/");
    if (split != std::string_view::npos) {
        const auto directory = Resolve(pattern.substr(0, split));
        if (!directory || directory->link || !directory->exists ||
            !S_ISDIR(directory->st.st_mode))
            return names;
        where = directory->path;
        prefix = std::string(pattern.substr(0, split + 1));
        pattern.remove_prefix(split + 1);
    }
    ForEachEntry(where, [&](std::string_view leaf) {
        CurrentBackend().KeepAlive();
        if (!ProgramCanName(leaf) || leaf.front() == '.' || !Matches(pattern, leaf)) return;
        // Listed only as what its name means: not a link, nor the twin of another entry
        // that the name means instead; a file is a regular file.
        const auto r = Resolve(prefix + std::string(leaf));
        if (!r || r->link || !r->exists || r->path.filename() != leaf) return;
        const bool isDirectory = S_ISDIR(r->st.st_mode);
        if (directories ? isDirectory : !NotAFile(*r)) names.emplace_back(leaf);
    });
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lower(a), lb = Lower(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

}  // namespace

std::vector<std::string> ListFiles(std::string_view pattern) {
    return ListEntries(pattern, false);
}

std::vector<std::string> ListDirectories(std::string_view pattern) {
    return ListEntries(pattern, true);
}

}  // namespace platform
