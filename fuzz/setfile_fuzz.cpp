// Set files from outside, in memory: their lines read as a title and a base name, and a
// base taken checked against what the chooser builds from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ZATPUZZL/shell/set_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Base names are checked against the (empty) scratch working directory.
    fuzzsupport::PrepareDirectory();
    fuzzsupport::Lines lines(data, size);
    std::string title, base;
    const int result = zatpuzzl::ReadSetFileLines([&lines] { return lines.Next(); }, title, base);
    switch (result) {
        case zatpuzzl::kSetFileRead:
            // A base taken must name one file inside the working directory, and so must the
            // set file, the container and the directory made from it.
            if (base.empty() || !platform::ResolveName(base) ||
                !platform::ResolveName(base + ".set") || !platform::ResolveName(base + ".zat") ||
                !platform::ResolveName(base + "\\t00.zat"))
                std::abort();
            if (base.find_first_of("\\/:.") != std::string::npos) std::abort();
            break;
        case zatpuzzl::kSetFileShort:
            if (!base.empty()) std::abort();
            break;
        case zatpuzzl::kSetFileRefused:
            break;
        default:
            std::abort();
    }
    // Neither line keeps the end of a line.
    if (title.find('\n') != std::string::npos || base.find('\n') != std::string::npos) std::abort();
    return 0;
}
