// Ground for the fuzz targets: one headless backend and one scratch working directory for
// the whole run, and the input written out as the file the code under test reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// Installs the headless backend and the scratch working directory on the first call.
void Prepare();

// Writes the input as `name` in the scratch working directory.
void WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace fuzzsupport
