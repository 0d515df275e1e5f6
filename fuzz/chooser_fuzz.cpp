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
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "ZATPUZZL/shell/chooser.h"
#include "ZATPUZZL/shell/panel.h"
#include "fuzz/fuzz_support.h"
#include "graphics/graphics.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/headless_backend.h"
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

// A file as this target wrote it.
struct Written {
    std::string bytes;
    ino_t inode = 0;
    off_t size = 0;
    timespec mtime{};
};

bool Unchanged(const fs::path& path, const Written& w) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == w.inode &&
           st.st_size == w.size && st.st_mtim.tv_sec == w.mtime.tv_sec &&
           st.st_mtim.tv_nsec == w.mtime.tv_nsec;
}

// Makes the working directory hold exactly `files`, reusing what the previous input left
// where it is untouched.
void MakeDirectory(const fs::path& dir, const std::map<std::string, std::string>& files) {
    static std::map<std::string, Written> written;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const auto was = written.find(name);
        const auto wanted = files.find(name);
        if (was != written.end() && wanted != files.end() && was->second.bytes == wanted->second &&
            Unchanged(e.path(), was->second))
            continue;
        std::error_code ec;
        if (!fs::remove(e.path(), ec)) fs::remove_all(e.path());
    }
    std::map<std::string, Written> now;
    for (const auto& [name, bytes] : files) {
        const fs::path path = dir / name;
        const auto was = written.find(name);
        if (was != written.end() && was->second.bytes == bytes && Unchanged(path, was->second)) {
            now.insert(written.extract(was));
            continue;
        }
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) std::abort();
        now[name] = Written{bytes, st.st_ino, st.st_size, st.st_mtim};
    }
    written = std::move(now);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Prepare();
    const fs::path dir = platform::WorkingDirectory();
    std::map<std::string, std::string> files;
    if (size > 0) {
        const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
        int count = 0;
        for (size_t start = 0; start <= rest.size() && count < 60; ++count) {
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
    std::string chosenDirectory;
    zatpuzzl::ChooseAnimation(chosenDirectory);
    platform::CloseAllFiles();
    // What this input allocated is freed before it ends: an input that leaves more blocks
    // allocated than it found is run again under the leak checker, which costs more than
    // the input itself.
    backend.ClearScript();
    platform::ClearKeyBuffer();
    return 0;
}
