// Which entry a name means. Each part is looked up without regard to case among what its
// directory holds; of names that differ only in case the first in byte order is the one
// every spelling means, so that whatever reads, writes or checks a file finds the same one.
// Each directory's entries are kept by their lower-case names and read again only when the
// directory changed behind our back, so that thousands of files created in one directory
// are found without a scan each.
#include <algorithm>
#include <unordered_map>

#include "platform/backend.h"
#include "platform/files/files.h"
#include "platform/files/files_internal.h"

namespace platform {

namespace files {

namespace {

struct DirEntries {
    timespec mtime{};
    // Every entry by its lower-case name, twins in byte order: front() is the one meant.
    std::unordered_map<std::string, std::vector<std::string>> byLower;
};

std::unordered_map<std::string, DirEntries>& DirCache() {
    static std::unordered_map<std::string, DirEntries> cache;
    return cache;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void Insert(std::vector<std::string>& twins, const std::string& leaf) {
    auto at = std::lower_bound(twins.begin(), twins.end(), leaf);
    if (at == twins.end() || *at != leaf) twins.insert(at, leaf);
}

// The entries of a directory; `known` is its status when the caller has just taken it.
DirEntries* Entries(const std::string& dir, const struct stat* known = nullptr) {
    struct stat st {};
    if (known) {
        st = *known;
    } else if (::stat(dir.c_str(), &st) != 0) {
        return nullptr;
    }
    if (!S_ISDIR(st.st_mode)) return nullptr;
    auto& cache = DirCache();
    auto it = cache.find(dir);
    if (it != cache.end() && SameTime(it->second.mtime, st.st_mtim)) return &it->second;
    DirEntries fresh;
    fresh.mtime = st.st_mtim;
    ForEachEntry(dir, [&fresh](std::string_view leaf) {
        CurrentBackend().KeepAlive();
        Insert(fresh.byLower[Lower(leaf)], std::string(leaf));
    });
    return &(cache[dir] = std::move(fresh));
}

// The directory's new time is taken at once, so that a change behind the program's back
// afterwards still shows as a time the entries do not know (the file system gives a change
// after a look at the time a time of its own). The backend hears of every change too.
void NoteChange(const fs::path& dir, const std::string& leaf, bool added) {
    CurrentBackend().FilesChanged();
    auto& cache = DirCache();
    auto it = cache.find(dir.native());
    if (it == cache.end()) return;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        cache.erase(it);
        return;
    }
    it->second.mtime = st.st_mtim;
    auto& byLower = it->second.byLower;
    const std::string key = Lower(leaf);
    if (added) {
        Insert(byLower[key], leaf);
        return;
    }
    auto e = byLower.find(key);
    if (e == byLower.end()) return;
    std::erase(e->second, leaf);
    if (e->second.empty()) byLower.erase(e);
}

// `at` with `leaf` appended as its last part, the way a path appends one.
void Append(std::string& at, std::string_view leaf) {
    if (!at.empty() && at.back() != '/') at += '/';
    at += leaf;
}

// The entry of `dir` a part of a name means; the part as written when nothing matches.
// `dirStatus` is the directory's status when the caller has it.
std::string MatchPart(const std::string& dir, const std::string& part,
                      const struct stat* dirStatus) {
    // A command line's name that exists as written means that entry, as on the host.
    if (HostRules()) {
        std::string path = dir;
        Append(path, part);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) return part;
    }
    if (DirEntries* entries = Entries(dir, dirStatus)) {
        auto it = entries->byLower.find(Lower(part));
        if (it != entries->byLower.end()) return it->second.front();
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

void ForgetEntries() {
    DirCache().clear();
}

std::optional<Resolved> Resolve(std::string_view name) {
    const std::vector<std::string> parts = SplitName(name);
    if (parts.empty()) return std::nullopt;
    Resolved r;
    // The path is made as a string and becomes a path once, at the end: a path parses
    // itself again at every part appended.
    std::string at = Root().native();
    // The status of the directory reached so far; the working directory's is taken fresh.
    struct stat dirStatus {};
    bool haveDirStatus = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        Append(at, MatchPart(at, parts[i], haveDirStatus ? &dirStatus : nullptr));
        const bool last = i + 1 == parts.size();
        struct stat st {};
        const bool there =
            HostRules() ? ::stat(at.c_str(), &st) == 0 : ::lstat(at.c_str(), &st) == 0;
        if (there && S_ISLNK(st.st_mode)) {
            r.link = true;
        } else if (there && (last || S_ISDIR(st.st_mode))) {
            if (last) {
                r.exists = true;
                r.st = st;
            }
            dirStatus = st;
            haveDirStatus = true;
            continue;
        }
        // Missing, not a directory on the way, or a link: the rest as written.
        for (size_t j = i + 1; j < parts.size(); ++j) Append(at, parts[j]);
        if (r.link) r.exists = true;
        break;
    }
    r.path = std::move(at);
    return r;
}

std::error_code NotAFile(const Resolved& r) {
    if (r.link) return LinkInTheWay();
    if (!r.exists) return {};
    if (S_ISDIR(r.st.st_mode)) return std::make_error_code(std::errc::is_a_directory);
    if (!S_ISREG(r.st.st_mode)) return NotRegular();
    return {};
}

}  // namespace files

using namespace files;

void SetWorkingDirectory(const fs::path& directory) {
    Root() = directory;
    ForgetEntries();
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
    return r && !r->link && r->exists && S_ISREG(r->st.st_mode);
}

bool DirectoryExists(std::string_view name) {
    auto r = Resolve(name);
    return r && !r->link && r->exists && S_ISDIR(r->st.st_mode);
}

std::int64_t FileSize(std::string_view name) {
    auto r = Resolve(name);
    if (!r || r->link || !r->exists || !S_ISREG(r->st.st_mode)) return -1;
    return std::int64_t(r->st.st_size);
}

}  // namespace platform
