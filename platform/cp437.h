// Code page 437, the character set of the screen and the keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The code page 437 byte for a Unicode code point, if it has one.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t codePoint);
// The Unicode code point a code page 437 byte shows.
char32_t UnicodeFromCp437(std::uint8_t ch);
// UTF-8 text to code page 437 bytes; characters without a byte are dropped.
std::string Cp437FromUtf8(std::string_view utf8);
std::string Utf8FromCp437(std::string_view cp437);

}  // namespace platform
