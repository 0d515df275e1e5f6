// A file number held for the length of a routine: closed again when the routine leaves, so
// that no path out of it keeps the number for ever.
#pragma once

#include <exception>
#include <system_error>

namespace platform {

// On the way out of a fatal error or of a window closed half way, a file being written
// anew is dropped instead of put in place half written; any other way out closes it.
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

}  // namespace platform
