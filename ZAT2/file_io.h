// File helpers shared by the library's parts: a file number closed when it goes out of
// scope, and exact reads at an offset.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string_view>
#include <system_error>

namespace zat2 {

// A file number that is closed again when the routine that opened it leaves. On the way
// out of a fatal error or of a window closed mid-frame, a file being written anew is
// dropped instead of put in place half written.
class FileNumber {
  public:
    explicit FileNumber(int number) : number_(number), unwinding_(std::uncaught_exceptions()) {}
    ~FileNumber();
    FileNumber(const FileNumber&) = delete;
    FileNumber& operator=(const FileNumber&) = delete;

    int get() const { return number_; }
    // Closes the file now; a file written anew is put in place, and the result tells why
    // it could not be.
    std::error_code Close();
    // Closes the file now; a file written anew is dropped and what it replaces stays.
    void Discard();

  private:
    int number_ = 0;
    int unwinding_ = 0;
};

// Reads bytes.size() bytes at `offset` (from 0); false when the file ends before them.
bool ReadAt(int file, std::int64_t offset, std::span<std::uint8_t> bytes);

// Ends the program through the fatal path when a free file number cannot be had.
int TakeFreeFile(std::string_view forName);

}  // namespace zat2
