// What the parts of the file layer share among themselves: names split into parts, the
// lookup of a name in any letter case, the notes that keep that lookup current, the error
// codes the layer answers with, and the faults made to order each operation asks about.
// Not for use outside the file layer (and its test seam).
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files/files.h"

namespace platform::files {

namespace fs = std::filesystem;

// Names (names.cpp).
bool HostRules();
std::string Lower(std::string_view s);
// Splits a program name into its parts; empty when the name is refused.
std::vector<std::string> SplitName(std::string_view name);
// A bare host file name the program could write as a name of its own.
bool ProgramCanName(std::string_view leaf);

// Calls `each(leaf)` with the name of every entry of `dir` but "." and "..", in the order
// the file system gives them; nothing when the directory cannot be read. Plain readdir:
// a directory iterator makes a path object of every entry, which costs more than the
// look itself where a lookup reads a directory of thousands of files.
template <typename Each>
void ForEachEntry(const fs::path& dir, Each&& each) {
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return;
    while (const dirent* e = ::readdir(d.get())) {
        const std::string_view leaf = e->d_name;
        if (leaf == "." || leaf == "..") continue;
        each(leaf);
    }
}

// Lookup (lookup.cpp).
fs::path& Root();
// Where a name leads, and what is there.
struct Resolved {
    fs::path path;
    bool exists = false;  // something is there: `st` tells what
    bool link = false;    // the name is, or leads through, a link that is not followed
    struct stat st {};
};
// Nullopt for a name that is refused as written.
std::optional<Resolved> Resolve(std::string_view name);
// Why what a name leads to cannot be used as a file: a link in the way, a directory, or
// something other than a regular file; no error when it is a regular file or missing.
std::error_code NotAFile(const Resolved& r);
// After this program added or removed `path`: keeps the lookup's entries current.
void NoteChange(const fs::path& path, bool added);
// Every directory's entries are read afresh at the next look.
void ForgetEntries();

// Safe replacement of output files (replace.cpp).
// A temporary file name beside `path`, of this process.
fs::path TemporaryBeside(const fs::path& path);
// Removes the temporaries that programs no longer running left in a directory.
void SweepTemporaries(const fs::path& dir);
void ForgetSweeps();
// A file without a name in `dir`; nullptr with no error where the file system has none.
std::FILE* CreateAnonymous(const fs::path& dir, std::error_code& ec);
// Gives a file without a name its name; an existing file of that name is replaced.
std::error_code PlaceAnonymous(int fd, const fs::path& path);

// Failures made to order (faults.cpp), armed by the test seam (platform/testing/): the n-th
// operation of a kind, counted from 1 after it was armed, fails with "No space left on
// device"; a Read (opening an existing file to read its bytes) with "Permission denied".
enum class FaultKind { Create, Write, Rename, MakeDirectory, Read };
struct FaultPlan {
    std::array<int, 5> countdown{};  // 0: disarmed
    std::array<int, 5> made{};       // operations of each kind since the plan was cleared
    bool namedTemporaries = false;   // output files are written under a temporary name
};
FaultPlan& Faults();
// Counts the operation and says whether it fails now.
bool FaultNow(FaultKind kind);
bool NamedTemporaries();

// The error codes the file layer answers with.
inline std::error_code DiskFull() {
    return std::make_error_code(std::errc::no_space_on_device);
}
inline std::error_code Errno() {
    return std::error_code(errno, std::generic_category());
}
inline std::error_code Refused() {
    return std::make_error_code(std::errc::operation_not_permitted);
}
inline std::error_code LinkInTheWay() {
    return MakeErrorCode(FileRefusal::LinkInTheWay);
}
inline std::error_code NotRegular() {
    return MakeErrorCode(FileRefusal::NotRegular);
}

}  // namespace platform::files
