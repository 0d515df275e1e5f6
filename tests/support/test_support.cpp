/*
 * Gives each test a scratch directory of its own and a platform layer reset to work in it. The
 * fixture's members build the directory and the backend before its constructor body resets the
 * layers onto them. The file helpers work on whole files in binary mode, so line endings pass
 * unchanged.
 */
#include "tests/support/test_support.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

#include "graphics/screen.h"
#include "platform/display.h"
#include "platform/testing/reset.h"

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("zat-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::error_code ec;
        // False for a name already taken, so the loop draws another number and never adopts an
        // existing directory.
        if (std::filesystem::create_directory(path_, ec)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string RowText(int row) {
    std::string s;
    for (int c = 1; c <= 80; ++c) s += char(platform::CellAt(row, c).ch);
    return s;
}

HeadlessTest::HeadlessTest() : backend_(std::make_unique<platform::HeadlessBackend>()) {
    platform::ResetForTesting(dir_.path());
    graphics::ForgetAdapterForTesting();
    backend_->SetTimeLimit(3600.0 * 24);
}

HeadlessTest::~HeadlessTest() {
    // Runs before the members go, so the platform leaves the directory before dir_ deletes it.
    platform::ResetForTesting(".");
}

}  // namespace testsupport
