// The file-number table: files opened by number, read and written in binary or as text.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/backend.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "platform/files/files_internal.h"

namespace platform {

using namespace files;

namespace {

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
    bool damaged = false;  // text: a line too long was met; the file ends there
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

// Creates a new file (O_CREAT | O_EXCL in `flags`) and gives it to stdio.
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

// Putting a new file in the place of an old one needs no right to write the old one, only
// its directory; the file is replaced only where writing it in place would be allowed too.
bool MayWrite(const fs::path& path, std::error_code& ec) {
    const int noFollow = HostRules() ? 0 : O_NOFOLLOW;
    const int fd = ::open(path.c_str(), O_WRONLY | noFollow | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        ec = Errno();
        return false;
    }
    ::close(fd);
    return true;
}

// Opens an existing regular file, and only that: with the game's names never through a link,
// and never waiting on a FIFO or a device before it can tell what it is.
std::FILE* OpenExisting(const fs::path& path, int flags, const char* stdioMode,
                        std::error_code& ec) {
    const int noFollow = HostRules() ? 0 : O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags | noFollow | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        ec = errno == ELOOP && noFollow ? LinkInTheWay() : Errno();
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ec = S_ISDIR(st.st_mode) ? std::make_error_code(std::errc::is_a_directory) : NotRegular();
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, flags & O_APPEND);  // blocking again, as a regular file is
    std::FILE* f = ::fdopen(fd, stdioMode);
    if (!f) {
        ec = Errno();
        ::close(fd);
    }
    return f;
}

// An Output file is put in place only over a regular file, or where nothing is: a link or
// anything else that appeared there while the file was written stays as it is.
std::error_code MayReplace(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode) && !HostRules()) return LinkInTheWay();
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return {};
    return S_ISREG(st.st_mode) ? std::error_code() : NotRegular();
}

}  // namespace

int FreeFile() {
    for (int n = 1; n <= kMaxFileNumber; ++n)
        if (!Table()[size_t(n)].f) return n;
    return 0;
}

int TakeFreeFile(std::string_view forName) {
    const int number = FreeFile();
    if (number == 0) Fatal("open", forName, "no free file number");
    return number;
}

std::error_code Open(int number, std::string_view name, OpenMode mode) {
    if (number < 1 || number > kMaxFileNumber)
        return std::make_error_code(std::errc::bad_file_descriptor);
    OpenFile& entry = Table()[size_t(number)];
    if (entry.f) return std::make_error_code(std::errc::device_or_resource_busy);
    auto resolved = Resolve(name);
    if (!resolved) return Refused();
    CurrentBackend().KeepAlive();
    if (const std::error_code refusal = NotAFile(*resolved)) return refusal;

    std::error_code ec;
    std::FILE* f = nullptr;
    fs::path temporary;
    bool anonymous = false;
    const fs::path* path = &resolved->path;
    const bool exists = resolved->exists;
    switch (mode) {
        case OpenMode::Input:
            f = OpenExisting(*path, O_RDONLY, "rb", ec);
            break;
        case OpenMode::BinaryRead:
            if (FaultNow(FaultKind::Read))
                return std::make_error_code(std::errc::permission_denied);
            f = OpenExisting(*path, O_RDONLY, "rb", ec);
            break;
        case OpenMode::BinaryExisting:
            f = OpenExisting(*path, O_RDWR, "r+b", ec);
            break;
        case OpenMode::Binary:
            if (exists) {
                f = OpenExisting(*path, O_RDWR, "r+b", ec);
            } else {
                f = CreateFile(*path, O_RDWR | O_CREAT | O_EXCL, "r+b", ec);
            }
            break;
        case OpenMode::Append:
            if (exists) {
                f = OpenExisting(*path, O_WRONLY | O_APPEND, "ab", ec);
            } else {
                f = CreateFile(*path, O_WRONLY | O_CREAT | O_APPEND | O_EXCL, "ab", ec);
            }
            break;
        case OpenMode::Output:
            // Written as a file without a name (or beside the file, where the file system
            // has no such files) and put in its place on Close, so that a reader never finds
            // it half written and a program that stops leaves nothing behind.
            if (exists && !MayWrite(*path, ec)) break;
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
    entry.damaged = false;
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
    if ((f->anonymous || !f->temporary.empty()) && !result) result = MayReplace(f->path);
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

bool ReadAt(int number, std::int64_t offset, std::span<std::uint8_t> bytes) {
    if (offset < 0 || offset + std::int64_t(bytes.size()) > Lof(number)) return false;
    Seek(number, offset + 1);
    return Get(number, bytes) == bytes.size();
}

std::error_code Put(int number, std::span<const std::uint8_t> bytes) {
    OpenFile* f = Entry(number);
    if (!f) return std::make_error_code(std::errc::bad_file_descriptor);
    CurrentBackend().KeepAlive();
    CurrentBackend().FilesChanged();
    if (FaultNow(FaultKind::Write)) return DiskFull();
    Turn(*f, true);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f->f) != bytes.size())
        return Errno();
    return {};
}

bool Eof(int number) {
    OpenFile* f = Entry(number);
    if (!f || f->damaged) return true;
    Turn(*f, false);
    const int c = std::fgetc(f->f);
    if (c == EOF) return true;
    std::ungetc(c, f->f);
    return false;
}

std::optional<std::string> LineInput(int number) {
    OpenFile* f = Entry(number);
    if (!f || f->damaged) return std::nullopt;
    CurrentBackend().KeepAlive();
    Turn(*f, false);
    std::string line;
    int c = std::fgetc(f->f);
    if (c == EOF) return std::nullopt;
    // One character beyond the longest line is room for its CR.
    while (c != EOF && c != '\n' && line.size() <= kLongestLine) {
        line += char(c);
        c = std::fgetc(f->f);
    }
    if (!line.empty() && line.back() == '\r' && c == '\n') line.pop_back();
    if (line.size() > kLongestLine) {
        f->damaged = true;
        return std::nullopt;
    }
    return line;
}

std::error_code PrintLine(int number, std::string_view text) {
    std::string line(text);
    line += "\r\n";
    return Put(number, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
}

}  // namespace platform
