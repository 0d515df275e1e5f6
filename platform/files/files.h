// Files and directories, the way the program names them: "\" (or "/") separates a directory
// from a file, letter case does not matter, and every name lies inside the working directory.
// A name means one entry whatever its spelling: the one whose name matches without regard
// to case (of twins that differ only in case, the first in byte order). Symbolic links
// inside the working directory are not followed: a name that is one, or leads through one,
// is refused, so nothing outside the working directory is ever read, created, replaced,
// moved or deleted. Only regular files are opened.
// Files are reached through file numbers 1 to 255; binary positions count from 1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

inline constexpr int kMaxFileNumber = 255;

// How names are read. Program: the game's own names, as above. Host: names a user gave on a
// command line, as the host writes them: only "/" separates, every other character is part
// of the name, a name that exists as written means that entry, and links are followed as
// the host follows them. Regular files only, either way.
enum class NameRules { Program, Host };
void UseNameRules(NameRules rules);
NameRules CurrentNameRules();

// Why a name that exists was refused.
enum class FileRefusal { LinkInTheWay = 1, NotRegular };
std::error_code MakeErrorCode(FileRefusal refusal);

// The folder every name is resolved in (the process's current directory at first).
void SetWorkingDirectory(const std::filesystem::path& directory);
const std::filesystem::path& WorkingDirectory();

// The host path a program name stands for: each part matched without regard to case
// against what exists, kept as written where nothing matches. Refused (nullopt): empty
// names and parts, absolute names, drives, "." and "..", and characters a host name
// cannot hold.
std::optional<std::filesystem::path> ResolveName(std::string_view name);

bool FileExists(std::string_view name);  // a regular file
bool DirectoryExists(std::string_view name);
// Size in bytes, or -1 when the file does not exist.
std::int64_t FileSize(std::string_view name);

enum class OpenMode {
    Input,           // text, read; the file must exist
    Output,          // text, written anew; the file appears complete when it is closed
    Append,          // text, written at the end; created when missing
    Binary,          // read and write; created empty when missing
    BinaryExisting,  // read and write; the file must exist
    BinaryRead,      // read only; the file must exist
};

// The lowest file number not in use, or 0 when all are.
int FreeFile();
// The same, but ends the program through the fatal path ("Cannot open <forName>: no free
// file number") when all are in use.
int TakeFreeFile(std::string_view forName);
std::error_code Open(int number, std::string_view name, OpenMode mode);
bool IsOpen(int number);
// Closes the file. An Output file is put in place only now, when all of it was written;
// the result says why it could not be (the file named then keeps what it held before).
std::error_code Close(int number);
// Closes an Output file without putting it in place: what it held before stays.
void Discard(int number);
void CloseAllFiles();
int OpenFileCount();
// The name a file number was opened with.
std::string OpenFileName(int number);

// Binary access.
std::int64_t Lof(int number);                  // length in bytes
std::int64_t Position(int number);             // 1-based position of the next byte
void Seek(int number, std::int64_t position);  // 1-based
// Reads up to buffer.size() bytes; returns how many were read (fewer at the end).
std::size_t Get(int number, std::span<std::uint8_t> buffer);
// Reads bytes.size() bytes at `offset` (from 0); false when the file ends before them.
bool ReadAt(int number, std::int64_t offset, std::span<std::uint8_t> bytes);
std::error_code Put(int number, std::span<const std::uint8_t> bytes);
bool Eof(int number);

// Text access: lines end in CR LF or LF; written lines end in CR LF.
// A line longer than kLongestLine ends the file as damaged: nullopt, and Eof from then on,
// without reading on to the line's end.
inline constexpr std::size_t kLongestLine = 1 << 16;
std::optional<std::string> LineInput(int number);
std::error_code PrintLine(int number, std::string_view text);

std::error_code DeleteFile(std::string_view name);
std::error_code MakeDirectory(std::string_view name);
// Removes a directory that is empty; never a link, nor anything else.
std::error_code RemoveDirectory(std::string_view name);
// Renames (and so moves) a file; never replaces an existing file.
std::error_code RenameFile(std::string_view from, std::string_view to);

// Bare names of the regular files in the working directory matching a pattern of "*" and
// "?" (without regard to case), sorted by name. A directory part before the pattern
// ("FOO\\*.zat") lists that directory instead; one that does not exist lists nothing.
std::vector<std::string> ListFiles(std::string_view pattern);
// The same for the directories.
std::vector<std::string> ListDirectories(std::string_view pattern);

}  // namespace platform
