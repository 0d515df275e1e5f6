// The exit codes of `zat` and the two ways its commands report a failure.
#pragma once

#include <ostream>
#include <string>

namespace zattool {

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsageError = 2;

// A command-line mistake: reported with a pointer to --help.
inline int Usage(std::ostream& err, const std::string& message) {
    err << "zat: " << message << "\nTry 'zat --help' for more information.\n";
    return kUsageError;
}

inline int Failure(std::ostream& err, const std::string& message) {
    err << "zat: " << message << "\n";
    return kFailed;
}

}  // namespace zattool
