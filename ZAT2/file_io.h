// File helpers shared by the library's parts: a file number closed when it goes out of
// scope, and exact reads at an offset.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zat2 {

// A file number that is closed again when the routine that opened it leaves, also on the
// way out of a fatal error or of a window closed mid-frame.
class FileNumber {
  public:
    FileNumber() = default;
    explicit FileNumber(int number) : number_(number) {}
    ~FileNumber();
    FileNumber(const FileNumber&) = delete;
    FileNumber& operator=(const FileNumber&) = delete;

    int get() const { return number_; }
    // Closes the file now.
    void Close();

  private:
    int number_ = 0;
};

// Reads bytes.size() bytes at `offset` (from 0); false when the file ends before them.
bool ReadAt(int file, std::int64_t offset, std::span<std::uint8_t> bytes);

// Ends the program through the fatal path when a free file number cannot be had.
int TakeFreeFile(std::string_view forName);

}  // namespace zat2
