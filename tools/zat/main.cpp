// zat: the command-line tool on the animation container library.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/headless_backend.h"
#include "tools/zat/commands.h"
#include "tools/zat/window.h"

int main(int argc, char** argv) {
    // Everything but play runs without a window.
    platform::HeadlessBackend headless;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int code = zattool::RunZat(
        args, std::cout, std::cerr,
        [&headless](const std::string& title) { return zattool::OpenPlayWindow(title, headless); });
    std::cout.flush();
    return code;
}
