// Set files, the record of one registered animation (line 1 the title, line 2 the base
// name), and the check the chooser makes before it trusts the base name a set file holds.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zatpuzzl {

// Results of ReadSetFile.
inline constexpr int kSetFileRead = 1;
inline constexpr int kSetFileMissing = 0;   // missing, or it cannot be opened
inline constexpr int kSetFileShort = -1;    // fewer than two lines
inline constexpr int kSetFileRefused = -2;  // line 2 is no base name the chooser may use

// Reads the two lines of a set file as title and base; whatever lines there are are handed
// back also when the result is not kSetFileRead.
int ReadSetFile(std::string_view name, std::string& title, std::string& base);

// What ReadSetFile makes of a set file's text, handed over a line at a time by `nextLine`
// (nullopt at the end of the text): kSetFileRead, kSetFileShort or kSetFileRefused.
int ReadSetFileLines(const std::function<std::optional<std::string>()>& nextLine,
                     std::string& title, std::string& base);

// Writes base + ".set" anew with the title and the base as CR LF lines and reads it back.
// On a failure the file is absent or still the one it was, and the error says why.
std::error_code WriteSetFile(const std::string& base, const std::string& title);

// Whether a base name may be used as a file and directory name: not empty, no separator,
// no drive, no dot (so no ".." either), and a name the working directory can hold.
bool BaseAllowed(std::string_view base);

}  // namespace zatpuzzl
