// Which file a program name means: each part matched without regard to case against what
// exists. Each directory's entries are kept by their lower-case names and read again only
// when the directory changed behind our back, so that thousands of files created in one
// directory are found without a scan each.
#include <unordered_map>

#include "files.h"
#include "files_internal.h"

namespace platform {

namespace files {

namespace {

struct DirEntries {
    timespec mtime{};
    std::unordered_map<std::string, std::string> byLower;
};

std::unordered_map<std::string, DirEntries>& DirCache() {
    static std::unordered_map<std::string, DirEntries> cache;
    return cache;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The entries of a directory; `known` is its status when the caller has just taken it.
DirEntries* Entries(const fs::path& dir, const struct stat* known = nullptr) {
    struct stat st {};
    if (known) {
        st = *known;
    } else if (::stat(dir.c_str(), &st) != 0) {
        return nullptr;
    }
    if (!S_ISDIR(st.st_mode)) return nullptr;
    auto& cache = DirCache();
    auto it = cache.find(dir.native());
    if (it != cache.end() && SameTime(it->second.mtime, st.st_mtim)) return &it->second;
    DirEntries fresh;
    fresh.mtime = st.st_mtim;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string leaf = e.path().filename().native();
        // The first name in sorted order wins when several differ only in case.
        auto [pos, inserted] = fresh.byLower.emplace(Lower(leaf), leaf);
        if (!inserted && leaf < pos->second) pos->second = leaf;
    }
    return &(cache[dir.native()] = std::move(fresh));
}

// The directory's new time is taken at once, so that a change behind the program's back
// afterwards still shows as a time the entries do not know (the file system gives a change
// after a look at the time a time of its own).
void NoteChange(const fs::path& dir, const std::string& leaf, bool added) {
    auto& cache = DirCache();
    auto it = cache.find(dir.native());
    if (it == cache.end()) return;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        cache.erase(it);
        return;
    }
    it->second.mtime = st.st_mtim;
    if (added) {
        it->second.byLower.emplace(Lower(leaf), leaf);
    } else {
        auto e = it->second.byLower.find(Lower(leaf));
        if (e != it->second.byLower.end() && e->second == leaf) it->second.byLower.erase(e);
    }
}

// A part of a name as it exists in `dir`, in whatever case; as written when nothing matches.
// `tryExact` is false when the name as written is known to be missing; `dirStatus` is the
// directory's status when the caller has it. `found` receives the part's own status when
// the exact name was there.
std::string MatchPart(const fs::path& dir, const std::string& part, bool tryExact,
                      const struct stat* dirStatus, struct stat* found) {
    if (tryExact && ::lstat((dir / part).c_str(), found) == 0) return part;
    if (DirEntries* entries = Entries(dir, dirStatus)) {
        auto it = entries->byLower.find(Lower(part));
        if (it != entries->byLower.end()) return it->second;
    }
    return part;
}

}  // namespace

fs::path& Root() {
    static fs::path root = ".";
    return root;
}

void NoteChange(const fs::path& path, bool added) {
    NoteChange(path.parent_path(), path.filename().native(), added);
}

// Most names are written as they exist, so the whole path is tried first; only when it is
// not there are the parts matched one by one without regard to case.
std::optional<Resolved> Resolve(std::string_view name) {
    const std::vector<std::string> parts = SplitName(name);
    if (parts.empty()) return std::nullopt;
    Resolved r;
    r.path = Root();
    for (const std::string& part : parts) r.path /= part;
    if (::stat(r.path.c_str(), &r.st) == 0) {
        r.exists = true;
        return r;
    }
    r.path = Root();
    bool asWritten = true;
    // The status of the directory reached so far, when the walk just took it.
    struct stat dirStatus {};
    bool haveDirStatus = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        struct stat partStatus {};
        partStatus.st_mode = 0;
        // The exact name of the last part was just found missing, if all before it matched.
        const std::string matched = MatchPart(r.path, parts[i], !(last && asWritten),
                                              haveDirStatus ? &dirStatus : nullptr, &partStatus);
        haveDirStatus = matched == parts[i] && S_ISDIR(partStatus.st_mode);
        if (haveDirStatus) dirStatus = partStatus;
        asWritten = asWritten && matched == parts[i];
        r.path /= matched;
    }
    if (!asWritten) r.exists = ::stat(r.path.c_str(), &r.st) == 0;
    return r;
}

}  // namespace files

using namespace files;

void SetWorkingDirectory(const fs::path& directory) {
    Root() = directory;
    DirCache().clear();
    ForgetSweeps();
}

const fs::path& WorkingDirectory() {
    return Root();
}

std::optional<fs::path> ResolveName(std::string_view name) {
    auto r = Resolve(name);
    if (!r) return std::nullopt;
    return r->path;
}

bool FileExists(std::string_view name) {
    auto r = Resolve(name);
    return r && r->exists && S_ISREG(r->st.st_mode);
}

bool DirectoryExists(std::string_view name) {
    auto r = Resolve(name);
    return r && r->exists && S_ISDIR(r->st.st_mode);
}

std::int64_t FileSize(std::string_view name) {
    auto r = Resolve(name);
    if (!r || !r->exists || !S_ISREG(r->st.st_mode)) return -1;
    return std::int64_t(r->st.st_size);
}

}  // namespace platform
