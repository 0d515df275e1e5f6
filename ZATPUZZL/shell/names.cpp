/*
 * Names are folded byte by byte, so letters outside a to z match only when their bytes are equal.
 */
#include "ZATPUZZL/shell/names.h"

namespace zatpuzzl {

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

bool IsContainerName(std::string_view name) {
    // The length test comes first: for a shorter name size() - 4 would wrap round and substr
    // throw.
    return name.size() >= 4 && Upper(name.substr(name.size() - 4)) == ".ZAT";
}

std::string Shortened(std::string_view name) {
    return std::string(name.substr(0, kShownTitle));
}

}  // namespace zatpuzzl
