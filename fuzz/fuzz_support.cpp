#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/headless_backend.h"

namespace fuzzsupport {

namespace {

struct Ground {
    std::unique_ptr<platform::HeadlessBackend> backend;
    std::filesystem::path dir;
    ~Ground() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Ground& G() {
    static Ground ground;
    return ground;
}

}  // namespace

void Prepare() {
    Ground& g = G();
    if (g.backend) return;
    g.backend = std::make_unique<platform::HeadlessBackend>();
    g.dir = std::filesystem::temp_directory_path() / ("zat-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g.dir);
    platform::SetWorkingDirectory(g.dir);
}

void WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const auto path = G().dir / name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace fuzzsupport
