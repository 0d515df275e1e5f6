#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/files/files.h"
#include "platform/host/headless_backend.h"

namespace fuzzsupport {

namespace {

struct Ground {
    std::unique_ptr<platform::HeadlessBackend> backend;
    std::filesystem::path dir;
    ~Ground() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

Ground& G() {
    static Ground ground;
    return ground;
}

// Every input makes, reads and deletes files in the scratch directory; on a memory file
// system that costs no disk journal, which on an ordinary one takes most of the time of
// an input. TMPDIR still chooses, when it is set.
std::filesystem::path ScratchParent() {
    std::error_code ec;
    if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec) &&
        ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

}  // namespace

void PrepareDirectory() {
    Ground& g = G();
    if (!g.dir.empty()) return;
    g.dir = ScratchParent() / ("zat-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g.dir);
    platform::SetWorkingDirectory(g.dir);
}

void Prepare() {
    Ground& g = G();
    if (g.backend) return;
    g.backend = std::make_unique<platform::HeadlessBackend>();
    PrepareDirectory();
}

void WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const auto path = G().dir / name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

std::optional<std::string> Lines::Next() {
    if (at_ >= text_.size()) return std::nullopt;
    std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) end = text_.size();
    if (end - at_ > platform::kLongestLine) {
        // A line too long ends the text as damaged.
        at_ = text_.size();
        return std::nullopt;
    }
    std::string line(text_.substr(at_, end - at_));
    at_ = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace fuzzsupport
