// Ground for the fuzz targets: one scratch working directory (in memory where the host has
// a memory file system) and, for the targets that draw or ask, one headless backend, both
// for the whole run; the input written out as a file, or handed out as text lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fuzzsupport {

// Installs the scratch working directory on the first call.
void PrepareDirectory();
// Installs the headless backend and the scratch working directory on the first call.
void Prepare();

// Writes the input as `name` in the scratch working directory.
void WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size);

// The input as a text file's lines, the way the file layer reads them: a line ends at LF, a
// CR before the LF is dropped, text after the last LF is a last line, and a line longer
// than the file layer's bound ends the text.
class Lines {
  public:
    Lines(const std::uint8_t* data, std::size_t size)
        : text_(reinterpret_cast<const char*>(data), size) {}
    std::optional<std::string> Next();

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace fuzzsupport
