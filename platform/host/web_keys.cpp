#include "platform/host/web_keys.h"

#include <cctype>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace platform {

namespace {

struct NamedKey {
    const char* key;
    std::string (*make)(int);
    int value;
};

std::string Plain(int c) {
    return std::string(1, char(c));
}

// By the DOM key name, so the keypad without Num Lock gives the cursor keys it shows.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", Plain, '\r'},      {"Backspace", Plain, '\b'},   {"Escape", Plain, 0x1B},
    {"Tab", Plain, '\t'},        {"ArrowUp", Extended, 72},    {"ArrowDown", Extended, 80},
    {"ArrowLeft", Extended, 75}, {"ArrowRight", Extended, 77}, {"Home", Extended, 71},
    {"End", Extended, 79},       {"PageUp", Extended, 73},     {"PageDown", Extended, 81},
    {"Insert", Extended, 82},    {"Delete", Extended, 83},     {"F11", Extended, 133},
    {"F12", Extended, 134},
};

// The letter of a Ctrl or Alt combination: from the key where it is a letter, else from the
// key's place on the keyboard (Alt may turn a letter into another character).
char CombinationLetter(const std::string& key, const std::string& code) {
    if (key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0])))
        return char(std::tolower(static_cast<unsigned char>(key[0])));
    if (code.size() == 4 && code.compare(0, 3, "Key") == 0 && code[3] >= 'A' && code[3] <= 'Z')
        return char(code[3] - 'A' + 'a');
    return 0;
}

// One character, as the DOM gives a printable key: a single code point in UTF-8.
bool SingleCharacter(const std::string& key) {
    if (key.empty() || key.size() > 4) return false;
    const auto lead = static_cast<unsigned char>(key[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return key.size() == length;
}

}  // namespace

std::optional<std::string> KeyFromWebKey(const std::string& key, const std::string& code, bool ctrl,
                                         bool alt, bool shift) {
    // Shift+Space is a key of its own.
    if (key == " " && shift && !ctrl && !alt) return Extended(kScanSpace);
    for (const NamedKey& named : kNamedKeys)
        if (key == named.key) return named.make(named.value);
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        const int n = std::atoi(key.c_str() + 1);
        if (n >= 1 && n <= 10 && key == "F" + std::to_string(n)) return Extended(59 + n - 1);
    }
    if (ctrl || alt) {
        if (const char letter = CombinationLetter(key, code)) {
            // AltGr comes as Ctrl and Alt together and gives a character, handled below.
            if (!(ctrl && alt))
                return ctrl ? Plain(letter - 'a' + 1) : Extended(LetterScanCode(letter));
        }
    }
    if (SingleCharacter(key)) {
        std::string text;
        for (char c : Cp437FromUtf8(key))
            if (static_cast<unsigned char>(c) >= 32) text += c;
        if (ctrl != alt && !text.empty()) return std::nullopt;  // a browser shortcut
        return text;  // empty for characters code page 437 lacks: taken, but no key
    }
    return std::nullopt;
}

}  // namespace platform
