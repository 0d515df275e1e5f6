#include "files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include "backend.h"
#include "fatal.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// ---------------------------------------------------------------------------------------
// Names

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Splits a program name into its parts; empty when the name is refused.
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

// ---------------------------------------------------------------------------------------
// Case-insensitive lookup. Each directory's entries are kept by their lower-case names and
// read again only when the directory changed behind our back, so that thousands of
// files created in one directory are found without a scan each.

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

// After this program changed a directory: keep its entries current without a new scan.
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

void NoteChange(const fs::path& path, bool added) {
    NoteChange(path.parent_path(), path.filename().native(), added);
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

// Where a name leads, and what is there.
struct Resolved {
    fs::path path;
    bool exists = false;
    struct stat st {};
};

fs::path& Root() {
    static fs::path root = ".";
    return root;
}

// ---------------------------------------------------------------------------------------
// Faults for tests

struct Faults {
    std::array<int, 4> countdown{};  // 0: disarmed
    std::array<int, 4> made{};       // operations of each kind since ClearFaults
};

Faults& F() {
    static Faults faults;
    return faults;
}

bool FaultNow(FaultKind kind) {
    ++F().made[size_t(kind)];
    int& n = F().countdown[size_t(kind)];
    if (n == 0) return false;
    if (--n == 0) return true;
    return false;
}

std::error_code DiskFull() {
    return std::make_error_code(std::errc::no_space_on_device);
}
std::error_code Errno() {
    return std::error_code(errno, std::generic_category());
}
std::error_code Refused() {
    return std::make_error_code(std::errc::operation_not_permitted);
}

// ---------------------------------------------------------------------------------------
// The file table

// Bytes stdio keeps in hand per file.
constexpr size_t kFileBuffer = 16 * 1024;

struct OpenFile {
    std::FILE* f = nullptr;
    // Given to stdio, which would otherwise ask the file system for a size on every open.
    std::unique_ptr<char[]> buffer;
    OpenMode mode = OpenMode::Input;
    std::string name;        // as the program gave it
    fs::path path;           // where it lives
    fs::path temporary;      // Output: where it is written until it is closed, or
    bool anonymous = false;  // Output: written as a file without a name until it is closed
    bool lastWasWrite = false;
};

std::array<OpenFile, kMaxFileNumber + 1>& Table() {
    static std::array<OpenFile, kMaxFileNumber + 1> table;
    return table;
}

OpenFile* Entry(int number) {
    if (number < 1 || number > kMaxFileNumber) return nullptr;
    OpenFile& f = Table()[size_t(number)];
    return f.f ? &f : nullptr;
}

// stdio needs a seek between a read and a write in either order.
void Turn(OpenFile& f, bool toWrite) {
    if (f.lastWasWrite != toWrite) {
        std::fseek(f.f, 0, SEEK_CUR);
        f.lastWasWrite = toWrite;
    }
}

std::FILE* CreateFile(const fs::path& path, int flags, const char* stdioMode, std::error_code& ec) {
    if (FaultNow(FaultKind::Create)) {
        ec = DiskFull();
        return nullptr;
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        ec = Errno();
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, stdioMode);
    if (!f) {
        ec = Errno();
        ::close(fd);
        return nullptr;
    }
    NoteChange(path, true);
    return f;
}

// A temporary carries the number of the process that writes it, so that one left behind
// by a program that was killed can be told from one still being written.
fs::path TemporaryBeside(const fs::path& path) {
    static std::mt19937 gen{std::random_device{}()};
    char leaf[64];
    std::snprintf(leaf, sizeof leaf, ".zat-%ld-%08x.tmp", long(::getpid()), unsigned(gen()));
    return path.parent_path() / leaf;
}

// The process that wrote a temporary of ours, by its name; 0 for any other name.
pid_t TemporaryOwner(const std::string& leaf) {
    long pid = 0;
    unsigned tag = 0;
    int end = 0;
    if (std::sscanf(leaf.c_str(), ".zat-%ld-%8x.tmp%n", &pid, &tag, &end) != 2 ||
        std::size_t(end) != leaf.size() || pid <= 0)
        return 0;
    return pid_t(pid);
}

std::unordered_set<std::string>& SweptDirectories() {
    static std::unordered_set<std::string> swept;
    return swept;
}

// Removes the temporaries that programs no longer running left in a directory (one killed
// while it wrote a file), before this program writes there. Each directory is looked at
// once per working directory.
void SweepTemporaries(const fs::path& dir) {
    if (!SweptDirectories().insert(dir.native()).second) return;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const pid_t owner = TemporaryOwner(e.path().filename().native());
        if (owner == 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        if (::unlink(e.path().c_str()) == 0) NoteChange(e.path(), false);
    }
}

bool& NamedTemporaries() {
    static bool named = false;
    return named;
}

// A file without a name in `dir`; nullptr with no error where the file system has none.
std::FILE* CreateAnonymous(const fs::path& dir, std::error_code& ec) {
    if (NamedTemporaries()) return nullptr;
    if (FaultNow(FaultKind::Create)) {
        ec = DiskFull();
        return nullptr;
    }
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS ||
            errno == ENOSPC || errno == EDQUOT)
            ec = Errno();
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ec = Errno();
        ::close(fd);
    }
    return f;
}

// Gives a file without a name its name; an existing file of that name is replaced.
std::error_code PlaceAnonymous(int fd, const fs::path& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    auto link = [&](const fs::path& to) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
            return ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH);
        return -1;
    };
    if (link(path) == 0) return {};
    if (errno != EEXIST) return Errno();
    // Replacing: named beside it first, then renamed over it in one step.
    const fs::path beside = TemporaryBeside(path);
    if (link(beside) != 0) return Errno();
    if (::rename(beside.c_str(), path.c_str()) != 0) {
        const std::error_code error = Errno();
        ::unlink(beside.c_str());
        return error;
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------

void SetWorkingDirectory(const fs::path& directory) {
    Root() = directory;
    DirCache().clear();
    SweptDirectories().clear();
}

const fs::path& WorkingDirectory() {
    return Root();
}

namespace {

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

}  // namespace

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

int FreeFile() {
    for (int n = 1; n <= kMaxFileNumber; ++n)
        if (!Table()[size_t(n)].f) return n;
    return 0;
}

std::error_code Open(int number, std::string_view name, OpenMode mode) {
    if (number < 1 || number > kMaxFileNumber)
        return std::make_error_code(std::errc::bad_file_descriptor);
    OpenFile& entry = Table()[size_t(number)];
    if (entry.f) return std::make_error_code(std::errc::device_or_resource_busy);
    auto resolved = Resolve(name);
    if (!resolved) return Refused();
    CurrentBackend().KeepAlive();

    std::error_code ec;
    std::FILE* f = nullptr;
    fs::path temporary;
    bool anonymous = false;
    const fs::path* path = &resolved->path;
    const bool exists = resolved->exists;
    if (exists && S_ISDIR(resolved->st.st_mode))
        return std::make_error_code(std::errc::is_a_directory);
    switch (mode) {
        case OpenMode::Input:
        case OpenMode::BinaryRead:
            f = std::fopen(path->c_str(), "rbe");
            if (!f) ec = Errno();
            break;
        case OpenMode::BinaryExisting:
            f = std::fopen(path->c_str(), "r+be");
            if (!f) ec = Errno();
            break;
        case OpenMode::Binary:
            if (exists) {
                f = std::fopen(path->c_str(), "r+be");
                if (!f) ec = Errno();
            } else {
                f = CreateFile(*path, O_RDWR | O_CREAT | O_EXCL, "r+b", ec);
            }
            break;
        case OpenMode::Append:
            if (exists) {
                f = std::fopen(path->c_str(), "abe");
                if (!f) ec = Errno();
            } else {
                f = CreateFile(*path, O_WRONLY | O_CREAT | O_APPEND | O_EXCL, "ab", ec);
            }
            break;
        case OpenMode::Output:
            // Written as a file without a name (or beside the file, where the file system
            // has no such files) and put in its place on Close, so that a reader never finds
            // it half written and a program that stops leaves nothing behind.
            SweepTemporaries(path->parent_path());
            f = CreateAnonymous(path->parent_path(), ec);
            if (f) {
                anonymous = true;
            } else if (!ec) {
                temporary = TemporaryBeside(*path);
                f = CreateFile(temporary, O_WRONLY | O_CREAT | O_EXCL, "wb", ec);
            }
            break;
    }
    if (!f) return ec ? ec : std::make_error_code(std::errc::io_error);
    entry.buffer = std::make_unique<char[]>(kFileBuffer);
    std::setvbuf(f, entry.buffer.get(), _IOFBF, kFileBuffer);
    entry.f = f;
    entry.mode = mode;
    entry.name = std::string(name);
    entry.path = *path;
    entry.temporary = temporary;
    entry.anonymous = anonymous;
    entry.lastWasWrite = false;
    return {};
}

bool IsOpen(int number) {
    return Entry(number) != nullptr;
}

std::error_code Close(int number) {
    OpenFile* f = Entry(number);
    if (!f) return {};
    std::error_code result;
    if (std::fflush(f->f) != 0) result = Errno();
    if (f->anonymous && !result) {
        result = PlaceAnonymous(::fileno(f->f), f->path);
        if (!result) NoteChange(f->path, true);
    }
    if (std::fclose(f->f) != 0 && !result) result = Errno();
    if (!f->temporary.empty()) {
        if (!result && ::rename(f->temporary.c_str(), f->path.c_str()) != 0) result = Errno();
        if (result) ::unlink(f->temporary.c_str());
        NoteChange(f->temporary, false);
        if (!result) NoteChange(f->path, true);
    }
    *f = OpenFile{};
    return result;
}

void Discard(int number) {
    OpenFile* f = Entry(number);
    if (!f) return;
    if (f->temporary.empty() && !f->anonymous) {
        Close(number);
        return;
    }
    std::fclose(f->f);
    if (!f->temporary.empty()) {
        ::unlink(f->temporary.c_str());
        NoteChange(f->temporary, false);
    }
    *f = OpenFile{};
}

void CloseAllFiles() {
    // Files still open here were left by a program that stopped: a file being written
    // anew is not put in place half done.
    for (int n = 1; n <= kMaxFileNumber; ++n) Discard(n);
}

int OpenFileCount() {
    int count = 0;
    for (int n = 1; n <= kMaxFileNumber; ++n) count += Table()[size_t(n)].f ? 1 : 0;
    return count;
}

std::string OpenFileName(int number) {
    OpenFile* f = Entry(number);
    return f ? f->name : std::string();
}

std::int64_t Lof(int number) {
    OpenFile* f = Entry(number);
    if (!f) return 0;
    if (f->lastWasWrite) std::fflush(f->f);
    struct stat st {};
    if (::fstat(::fileno(f->f), &st) != 0) return 0;
    return std::int64_t(st.st_size);
}

std::int64_t Position(int number) {
    OpenFile* f = Entry(number);
    if (!f) return 1;
    return std::int64_t(std::ftell(f->f)) + 1;
}

void Seek(int number, std::int64_t position) {
    OpenFile* f = Entry(number);
    if (!f) return;
    std::fseek(f->f, long(std::max<std::int64_t>(position, 1) - 1), SEEK_SET);
    f->lastWasWrite = false;
}

std::size_t Get(int number, std::span<std::uint8_t> buffer) {
    OpenFile* f = Entry(number);
    if (!f || buffer.empty()) return 0;
    CurrentBackend().KeepAlive();
    Turn(*f, false);
    return std::fread(buffer.data(), 1, buffer.size(), f->f);
}

std::error_code Put(int number, std::span<const std::uint8_t> bytes) {
    OpenFile* f = Entry(number);
    if (!f) return std::make_error_code(std::errc::bad_file_descriptor);
    CurrentBackend().KeepAlive();
    if (FaultNow(FaultKind::Write)) return DiskFull();
    Turn(*f, true);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f->f) != bytes.size())
        return Errno();
    return {};
}

bool Eof(int number) {
    OpenFile* f = Entry(number);
    if (!f) return true;
    Turn(*f, false);
    const int c = std::fgetc(f->f);
    if (c == EOF) return true;
    std::ungetc(c, f->f);
    return false;
}

std::optional<std::string> LineInput(int number) {
    // A line longer than this is cut; the rest of it is skipped.
    constexpr size_t kLongestLine = 1 << 16;
    OpenFile* f = Entry(number);
    if (!f) return std::nullopt;
    Turn(*f, false);
    std::string line;
    int c = std::fgetc(f->f);
    if (c == EOF) return std::nullopt;
    while (c != EOF && c != '\n') {
        if (line.size() < kLongestLine) line += char(c);
        c = std::fgetc(f->f);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::error_code PrintLine(int number, std::string_view text) {
    std::string line(text);
    line += "\r\n";
    return Put(number, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
}

std::error_code DeleteFile(std::string_view name) {
    const std::vector<std::string> parts = SplitName(name);
    if (parts.empty()) return Refused();
    CurrentBackend().KeepAlive();
    // The name as written first; only a name not there is matched without regard to case.
    fs::path path = Root();
    for (const std::string& part : parts) path /= part;
    if (::unlink(path.c_str()) != 0) {
        if (errno != ENOENT)
            return errno == EISDIR ? std::make_error_code(std::errc::is_a_directory) : Errno();
        auto r = Resolve(name);
        if (!r->exists) return std::make_error_code(std::errc::no_such_file_or_directory);
        if (S_ISDIR(r->st.st_mode)) return std::make_error_code(std::errc::is_a_directory);
        if (::unlink(r->path.c_str()) != 0) return Errno();
        path = r->path;
    }
    NoteChange(path, false);
    return {};
}

std::error_code MakeDirectory(std::string_view name) {
    auto path = ResolveName(name);
    if (!path) return Refused();
    if (FaultNow(FaultKind::MakeDirectory)) return DiskFull();
    if (::mkdir(path->c_str(), 0777) != 0) return Errno();
    NoteChange(*path, true);
    return {};
}

std::error_code RenameFile(std::string_view from, std::string_view to) {
    auto resolvedSource = Resolve(from);
    auto resolvedTarget = Resolve(to);
    if (!resolvedSource || !resolvedTarget) return Refused();
    const fs::path* source = &resolvedSource->path;
    const fs::path* target = &resolvedTarget->path;
    struct stat st {};
    if (::lstat(source->c_str(), &st) != 0) return Errno();
    // The target resolves to any existing file of that name in any letter case.
    if (resolvedTarget->exists || ::lstat(target->c_str(), &st) == 0)
        return std::make_error_code(std::errc::file_exists);
    if (FaultNow(FaultKind::Rename)) return DiskFull();
    if (::renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target->c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return Errno();
        // A file system without the no-replace rename: a hard link refuses to replace too.
        if (::link(source->c_str(), target->c_str()) != 0) return Errno();
        ::unlink(source->c_str());
    }
    NoteChange(*source, false);
    NoteChange(*target, true);
    return {};
}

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

}  // namespace

std::vector<std::string> ListFiles(std::string_view pattern) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Root(), ec)) {
        std::error_code typeError;
        if (!e.is_regular_file(typeError)) continue;
        std::string leaf = e.path().filename().native();
        if (!ProgramCanName(leaf) || leaf.front() == '.') continue;
        if (Matches(pattern, leaf)) names.push_back(std::move(leaf));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lower(a), lb = Lower(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

void Check(std::error_code error, std::string_view operation, std::string_view name) {
    if (error) Fatal(operation, name, error.message());
}

void InjectFault(FaultKind kind, int n) {
    F().countdown[size_t(kind)] = std::max(n, 0);
}
void ClearFaults() {
    F().countdown.fill(0);
    F().made.fill(0);
}
int FaultableOperations(FaultKind kind) {
    return F().made[size_t(kind)];
}
void UseNamedTemporaries(bool named) {
    NamedTemporaries() = named;
}

}  // namespace platform
