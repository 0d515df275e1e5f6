// Changes to directories: files deleted and renamed, directories made and removed.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/files/files.h"
#include "platform/files/files_internal.h"

namespace platform {

using namespace files;

// Only regular files are deleted and renamed: never a link, a directory or anything else,
// and never through a link.
std::error_code DeleteFile(std::string_view name) {
    auto r = Resolve(name);
    if (!r) return Refused();
    CurrentBackend().KeepAlive();
    if (const std::error_code refusal = NotAFile(*r)) return refusal;
    if (!r->exists) return std::make_error_code(std::errc::no_such_file_or_directory);
    if (::unlink(r->path.c_str()) != 0) return Errno();
    NoteChange(r->path, false);
    return {};
}

std::error_code MakeDirectory(std::string_view name) {
    auto r = Resolve(name);
    if (!r) return Refused();
    if (r->link) return LinkInTheWay();
    if (FaultNow(FaultKind::MakeDirectory)) return DiskFull();
    if (::mkdir(r->path.c_str(), 0777) != 0) return Errno();
    NoteChange(r->path, true);
    return {};
}

std::error_code RemoveDirectory(std::string_view name) {
    auto r = Resolve(name);
    if (!r) return Refused();
    if (r->link) return LinkInTheWay();
    if (!r->exists) return std::make_error_code(std::errc::no_such_file_or_directory);
    if (!S_ISDIR(r->st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
    if (::rmdir(r->path.c_str()) != 0) return Errno();
    NoteChange(r->path, false);
    return {};
}

std::error_code RenameFile(std::string_view from, std::string_view to) {
    auto resolvedSource = Resolve(from);
    auto resolvedTarget = Resolve(to);
    if (!resolvedSource || !resolvedTarget) return Refused();
    if (const std::error_code refusal = NotAFile(*resolvedSource)) return refusal;
    if (!resolvedSource->exists) return std::make_error_code(std::errc::no_such_file_or_directory);
    if (resolvedTarget->link) return LinkInTheWay();
    // The target resolves to any existing entry of that name in any letter case.
    if (resolvedTarget->exists) return std::make_error_code(std::errc::file_exists);
    const fs::path& source = resolvedSource->path;
    const fs::path& target = resolvedTarget->path;
    if (FaultNow(FaultKind::Rename)) return DiskFull();
#ifdef __EMSCRIPTEN__
    // The browser's file system has neither the no-replace rename nor links, and nothing
    // else writes there while the program runs: the look above is enough.
    if (::rename(source.c_str(), target.c_str()) != 0) return Errno();
#else
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return Errno();
        // A file system without the no-replace rename: a hard link refuses to replace too.
        if (::link(source.c_str(), target.c_str()) != 0) return Errno();
        ::unlink(source.c_str());
    }
#endif
    NoteChange(source, false);
    NoteChange(target, true);
    return {};
}

}  // namespace platform
