#include "ZATPUZZL/numbers.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace zatpuzzl {

namespace {

bool Skipped(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool Digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

double DecimalValue(std::string_view text) {
    std::string kept;
    for (char c : text)
        if (!Skipped(c)) kept += c;

    size_t i = 0;
    double sign = 1.0;
    if (i < kept.size() && (kept[i] == '-' || kept[i] == '+')) {
        if (kept[i] == '-') sign = -1.0;
        ++i;
    }
    // Only digits and one point take part, so an exponent or a second sign ends the number.
    const size_t start = i;
    bool wholePart = false;
    for (; i < kept.size() && Digit(kept[i]); ++i) wholePart = wholePart || kept[i] != '0';
    if (i < kept.size() && kept[i] == '.')
        for (++i; i < kept.size() && Digit(kept[i]); ++i) {
        }
    double value = 0.0;
#ifdef __EMSCRIPTEN__
    // The browser build's library reads no floating point with from_chars; strtod reads the
    // same digits and point the same way.
    const std::string digits = kept.substr(start, i - start);
    errno = 0;
    value = std::strtod(digits.c_str(), nullptr);
    const std::errc ec = errno == ERANGE ? std::errc::result_out_of_range : std::errc();
#else
    const std::errc ec =
        std::from_chars(kept.data() + start, kept.data() + i, value, std::chars_format::fixed).ec;
#endif
    // Out of range is either too many digits before the point or a vanishing fraction; the
    // first is held at the largest finite value, so that sums and products of it stay numbers.
    if (ec == std::errc::result_out_of_range)
        value = wholePart ? DBL_MAX : 0.0;
    else if (ec != std::errc())
        value = 0.0;
    return sign * value;
}

int RoundToInteger(double value) {
    if (std::isnan(value)) return 0;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    const double rounded = std::nearbyint(value);
    if (rounded <= double(INT_MIN)) return INT_MIN;
    if (rounded >= double(INT_MAX)) return INT_MAX;
    return int(rounded);
}

}  // namespace zatpuzzl
