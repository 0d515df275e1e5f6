// Changes to directories: files deleted and renamed, directories made.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "backend.h"
#include "files.h"
#include "files_internal.h"

namespace platform {

using namespace files;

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

}  // namespace platform
