// The chooser on a working directory made from the input: set files with arbitrary lines,
// loose names (containers among them), and an answer typed at its questions.
//
// Input: the first byte picks the answer; the rest is entries separated by 0x00, each a
// file name, 0x01, and the file's bytes.
//
// Consecutive inputs mostly differ in one file, so the working directory is not made anew
// for each: a file left from the previous input stays when it is the one this input names
// and nothing changed it since it was written (same inode, size and time); everything
// else there is removed and written again. That saves most of an input's file system
// calls, which are most of its time.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "ZATPUZZL/shell/chooser.h"
#include "ZATPUZZL/shell/panel.h"
#include "fuzz/fuzz_support.h"
#include "graphics/graphics.h"
#include "platform/console.h"
#include "platform/files/files.h"
#include "platform/host/headless_backend.h"
#include "platform/keyboard.h"

namespace fs = std::filesystem;

namespace {

// A file name the input may give: one part inside the working directory, nothing hidden.
std::string SafeName(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\0' || c == '\\') c = '_';
    if (name.empty() || name == "." || name == ".." || name.front() == '.') name.insert(0, "f");
    if (name.size() > 40) name.resize(40);
    return name;
}

// A file as this target wrote it. The record of what was written lives in slots that keep
// their storage from one input to the next, so that an input allocates no more than it
// frees: libFuzzer runs an input that ends with more blocks allocated than it found a
// second time under the leak checker, which costs more than the input itself.
struct Written {
    bool used = false;
    bool kept = false;
    std::string name;
    std::string bytes;
    ino_t inode = 0;
    off_t size = 0;
    timespec mtime{};
};

constexpr std::size_t kEntries = 60;
// Room for the longest name and for the bytes of the longest input, taken once.
constexpr std::size_t kLongestName = 40;
constexpr std::size_t kLongestBytes = 4096;

std::array<Written, kEntries>& Slots() {
    static std::array<Written, kEntries> slots = [] {
        std::array<Written, kEntries> s;
        for (Written& w : s) {
            w.name.reserve(kLongestName);
            w.bytes.reserve(kLongestBytes);
        }
        return s;
    }();
    return slots;
}

Written* Find(std::string_view name) {
    for (Written& w : Slots())
        if (w.used && w.name == name) return &w;
    return nullptr;
}

bool Unchanged(const std::string& path, const Written& w) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == w.inode &&
           st.st_size == w.size && st.st_mtim.tv_sec == w.mtime.tv_sec &&
           st.st_mtim.tv_nsec == w.mtime.tv_nsec;
}

// Makes the working directory hold exactly `files`, reusing what the previous input left
// where it is untouched.
void MakeDirectory(const fs::path& dir, const std::map<std::string, std::string>& files) {
    // What is there is read with readdir, and removed with unlink where that does, since a
    // directory iterator and a path object for every entry cost more than the rest of this.
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) std::abort();
    std::string path = dir.native() + "/";
    const std::size_t stem = path.size();
    while (const dirent* e = ::readdir(d.get())) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        path.resize(stem);
        path += name;
        Written* was = Find(name);
        const auto wanted = files.find(std::string(name));
        if (was && wanted != files.end() && was->bytes == wanted->second && Unchanged(path, *was)) {
            was->kept = true;
            continue;
        }
        if (::unlink(path.c_str()) != 0) fs::remove_all(path);
    }
    d.reset();
    // A slot is kept for a file left in place; the others are free for what is written.
    for (Written& w : Slots()) {
        w.used = w.kept;
        w.kept = false;
    }
    for (const auto& [name, bytes] : files) {
        if (Find(name)) continue;
        path.resize(stem);
        path += name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) std::abort();
        if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            std::abort();
        struct stat st {};
        if (::fstat(fd, &st) != 0) std::abort();
        ::close(fd);
        Written* slot = nullptr;
        for (Written& w : Slots())
            if (!w.used) {
                slot = &w;
                break;
            }
        if (!slot) std::abort();
        slot->used = true;
        slot->name = name;
        slot->bytes = bytes;
        slot->inode = st.st_ino;
        slot->size = st.st_size;
        slot->mtime = st.st_mtim;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Prepare();
    const fs::path dir = platform::WorkingDirectory();
    std::map<std::string, std::string> files;
    if (size > 0) {
        const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
        int count = 0;
        for (size_t start = 0; start <= rest.size() && count < int(kEntries); ++count) {
            size_t end = rest.find('\0', start);
            if (end == std::string::npos) end = rest.size();
            const std::string entry = rest.substr(start, end - start);
            const size_t split = entry.find('\x01');
            // A name given twice is the file its last entry makes.
            files[SafeName(entry.substr(0, split))] =
                split == std::string::npos ? std::string() : entry.substr(split + 1);
            start = end + 1;
        }
    }
    MakeDirectory(dir, files);
    if (size == 0) return 0;

    // The answer: a number of the first page, "m" for the next page, or Esc; then a title
    // for a registration; Esc for any question asked again.
    auto& backend = dynamic_cast<platform::HeadlessBackend&>(platform::CurrentBackend());
    backend.ClearScript();
    platform::ClearKeyBuffer();
    const int pick = data[0];
    if (pick < 200) {
        backend.ScriptText(std::to_string(pick % 45) + "\r");
    } else if (pick < 230) {
        backend.ScriptText("m\r" + std::to_string(pick % 7) + "\r");
    } else {
        backend.Script({"\x1B"});
    }
    backend.ScriptText("Fuzz\r");
    for (int i = 0; i < 12; ++i) backend.Script({"\x1B"});
    backend.SetTimeLimit(backend.Now() + 3600);

    graphics::DetectAdapter();
    platform::ConsoleMenuScreen();
    zatpuzzl::DrawPanel(25);
    zatpuzzl::ChooseAnimation();
    platform::CloseAllFiles();
    // What this input allocated is freed before it ends (see Written): the file layer's
    // record of the directory's entries too, which the next input's files change anyway.
    platform::SetWorkingDirectory(dir);
    backend.ClearScript();
    platform::ClearKeyBuffer();
    return 0;
}
