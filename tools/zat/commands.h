// The `zat` command line: pack numbered PCX frames into a container, list and check a
// container, unpack its frames, play it.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace zattool {

// Opens what `zat play` shows the container in and installs it as the current backend
// until the returned handle is released. Without one, play runs on the current backend.
using OpenWindow = std::function<std::shared_ptr<void>(const std::string& title)>;

// Runs one command line (the arguments after the program name) with a platform backend
// installed; returns the exit code: 0 done, 1 failed, 2 the command line was wrong.
int RunZat(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const OpenWindow& openWindow = {});

}  // namespace zattool
