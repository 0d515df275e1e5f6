// The real window of `zat play`.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace zattool {

// Opens a window and installs it as the current backend, with Esc ending the program;
// releasing the handle closes the window and installs `after` again.
std::shared_ptr<void> OpenPlayWindow(const std::string& title, platform::Backend& after);

}  // namespace zattool
