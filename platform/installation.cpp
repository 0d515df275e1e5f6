/*
 * Finds the program's, the shipped data's and the player's folders, and fills a new player folder
 * so that it appears complete or not at all. CopyNewDirectory makes the parents, sweeps old
 * scratch copies, copies the tree into a scratch folder and renames that into place. The scratch
 * name carries the process id, which is how a later sweep tells a dead copy from one still being
 * made. Failures come back as error codes or nullopt.
 */
#include "platform/installation.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

#include "platform/files/files.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::error_code Errno() {
    return std::error_code(errno, std::generic_category());
}

// Recurses into `target`, which must exist already. The first error stops the walk and leaves a
// partial tree for the caller to remove. Because symlink_status does not follow links, a link
// matches neither branch and is skipped.
std::error_code CopyTree(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) return ec;
        const fs::path to = target / it->path().filename();
        if (fs::is_directory(status)) {
            // create_directory returns false without an error when the folder is already there;
            // that counts as a failure here, so nothing is merged into an existing folder.
            if (!fs::create_directory(to, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
            if (!ec) ec = CopyTree(it->path(), to);
        } else if (fs::is_regular_file(status)) {
            ec = CopyNewFile(it->path(), to);
        }
        if (ec) return ec;
    }
    return ec;
}

constexpr std::string_view kScratchPrefix = ".zatpuzzle-new-";

// Scratch copies of first starts that were cut short (their program no longer runs) go.
void SweepScratchCopies(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kScratchPrefix, 0) != 0) continue;
        // strtol stops at the dash after the id: a name ending in "new-1234-567" gives 1234.
        const long pid = std::strtol(name.c_str() + kScratchPrefix.size(), nullptr, 10);
        if (pid <= 0 || pid == long(::getpid())) continue;
        // Signal 0 only tests whether the process exists. ESRCH alone proves it gone; EPERM, for
        // one, means it runs under another user, so its copy stays.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

}  // namespace

std::optional<fs::path> ProgramDirectory() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !self.has_parent_path()) return std::nullopt;
    return self.parent_path();
}

std::optional<fs::path> ShippedDataDirectory() {
    const auto program = ProgramDirectory();
    if (!program) return std::nullopt;
    std::error_code ec;
    // Normalizing works on the text alone, so any ".." is folded without following links.
    const fs::path data = (*program / ZAT_DATA_FROM_BIN).lexically_normal();
    if (!fs::is_directory(data, ec)) return std::nullopt;
    return data;
}

std::optional<fs::path> PlayerDirectory() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // An empty or relative value falls through to HOME.
    if (data && *data && fs::path(data).is_absolute()) return fs::path(data) / "zatpuzzle";
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::nullopt;
    return fs::path(home) / ".local" / "share" / "zatpuzzle";
}

std::error_code CopyNewFile(const fs::path& source, const fs::path& target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Errno();
    // O_EXCL refuses a name that exists, even as a link, so the unlink further down can only
    // remove a file this call created.
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        // Taken before close, which may overwrite errno.
        const std::error_code ec = Errno();
        ::close(in);
        return ec;
    }
    std::error_code ec;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ec = Errno();
            break;
        }
        // A write may accept only part: 40000 of 65536 bytes leaves 25536 to send from `done`. An
        // interrupted write changes neither `done` nor `ec`, so it is simply tried again.
        for (ssize_t done = 0; done < n && !ec;) {
            const ssize_t w = ::write(out, buffer + done, std::size_t(n - done));
            if (w < 0 && errno != EINTR) ec = Errno();
            if (w > 0) done += w;
        }
        if (ec) break;
    }
    ::close(in);
    // close can report a write error that came late; an earlier error takes precedence.
    if (::close(out) != 0 && !ec) ec = Errno();
    if (ec) ::unlink(target.c_str());
    return ec;
}

std::error_code CopyNewDirectory(const fs::path& source, const fs::path& target, bool& made) {
    made = false;
    std::error_code ec;
    // symlink_status makes even a dangling link count as existing. The result is then success with
    // `made` false.
    if (fs::exists(fs::symlink_status(target, ec))) return {};
    fs::create_directories(target.parent_path(), ec);
    if (ec) return ec;
    SweepScratchCopies(target.parent_path());
    std::random_device random;
    // Being beside the target keeps the rename within one folder. The id must follow the prefix
    // directly, since SweepScratchCopies parses it from there.
    const fs::path scratch =
        target.parent_path() /
        (std::string(kScratchPrefix) + std::to_string(::getpid()) + "-" + std::to_string(random()));
    if (!fs::create_directory(scratch, ec)) return ec ? ec : std::make_error_code(std::errc::file_exists);
    ec = CopyTree(source, scratch);
    // A directory that appeared meanwhile (another first start) wins, and this copy goes.
    if (!ec) {
        if (::renameat2(AT_FDCWD, scratch.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            made = true;
        } else if (errno == EINVAL || errno == ENOSYS) {
            // Without the no-replace rename: a plain one still refuses a folder holding files.
            std::error_code look;
            if (!fs::exists(fs::symlink_status(target, look)) &&
                ::rename(scratch.c_str(), target.c_str()) == 0)
                made = true;
        } else if (errno != EEXIST && errno != ENOTEMPTY) {
            // EEXIST and ENOTEMPTY are left out because they mean another copy came first, which
            // is no error.
            ec = Errno();
        }
    }
    // Covers both a failed copy and a lost race; removal errors go to their own variable so that
    // `ec` survives.
    if (!made) {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }
    return ec;
}

std::error_code EnterDirectory(const fs::path& directory) {
    if (::chdir(directory.c_str()) != 0) return Errno();
    // Names now resolve from the new current directory; a failed chdir leaves the old setting
    // untouched.
    SetWorkingDirectory(".");
    return {};
}

std::string AbsoluteHostPath(const std::string& name) {
    std::error_code ec;
    const fs::path path = fs::absolute(name, ec);
    return ec ? name : path.string();
}

}  // namespace platform
