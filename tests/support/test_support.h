// Shared ground for tests: a headless backend in a fresh temporary working directory, with
// every layer's state put back to how a new program finds it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/headless_backend.h"

namespace testsupport {

// A directory under the system's temporary folder, removed again with its contents.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::filesystem::path& path, const std::string& text);
std::string ReadText(const std::filesystem::path& path);

// The 80 characters of a text-screen row (1-based), as code page 437 bytes.
std::string RowText(int row);

// Fixture: a HeadlessBackend installed, the working directory a new TempDir, the display
// in text mode with the default palette, no keys waiting, no files open, no faults armed.
class HeadlessTest : public ::testing::Test {
  protected:
    HeadlessTest();
    ~HeadlessTest() override;

    platform::HeadlessBackend& backend() { return *backend_; }
    const std::filesystem::path& dir() const { return dir_.path(); }

  private:
    TempDir dir_;
    std::unique_ptr<platform::HeadlessBackend> backend_;
};

}  // namespace testsupport
