// Safe replacement of output files: a file written anew is written as a file without a
// name (or under a temporary name beside it, where the file system has no such files) and
// put in its place in one step when it is complete, so that a reader never finds it half
// written and a program that stops leaves nothing behind.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <random>
#include <unordered_set>

#include "platform/files/files_internal.h"

namespace platform::files {

namespace {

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

}  // namespace

// A temporary carries the number of the process that writes it, so that one left behind
// by a program that was killed can be told from one still being written.
fs::path TemporaryBeside(const fs::path& path) {
    static std::mt19937 gen{std::random_device{}()};
    char leaf[64];
    std::snprintf(leaf, sizeof leaf, ".zat-%ld-%08x.tmp", long(::getpid()), unsigned(gen()));
    return path.parent_path() / leaf;
}

// Each directory is looked at once per working directory.
void SweepTemporaries(const fs::path& dir) {
    if (!SweptDirectories().insert(dir.native()).second) return;
    ForEachEntry(dir, [&dir](std::string_view leaf) {
        if (!leaf.starts_with(".zat-")) return;
        const pid_t owner = TemporaryOwner(std::string(leaf));
        if (owner == 0 || owner == ::getpid()) return;
        if (::kill(owner, 0) == 0 || errno != ESRCH) return;
        const fs::path path = dir / leaf;
        if (::unlink(path.c_str()) == 0) NoteChange(path, false);
    });
}

void ForgetSweeps() {
    SweptDirectories().clear();
}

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

}  // namespace platform::files
