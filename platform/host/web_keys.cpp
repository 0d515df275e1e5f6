#include "platform/host/web_keys.h"

#include <cctype>

#include "platform/cp437.h"
#include "platform/host/window_policy.h"
#include "platform/keyboard.h"

namespace platform {

namespace {

struct NamedKey {
    const char* key;
    HostKey named;
};

// By the DOM key name, so the keypad without Num Lock gives the cursor keys it shows.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", HostKey::Enter},    {"Backspace", HostKey::Backspace},
    {"Escape", HostKey::Escape},  {"Tab", HostKey::Tab},
    {"ArrowUp", HostKey::Up},     {"ArrowDown", HostKey::Down},
    {"ArrowLeft", HostKey::Left}, {"ArrowRight", HostKey::Right},
    {"Home", HostKey::Home},      {"End", HostKey::End},
    {"PageUp", HostKey::PageUp},  {"PageDown", HostKey::PageDown},
    {"Insert", HostKey::Insert},  {"Delete", HostKey::Delete},
    {"F1", HostKey::F1},          {"F2", HostKey::F2},
    {"F3", HostKey::F3},          {"F4", HostKey::F4},
    {"F5", HostKey::F5},          {"F6", HostKey::F6},
    {"F7", HostKey::F7},          {"F8", HostKey::F8},
    {"F9", HostKey::F9},          {"F10", HostKey::F10},
    {"F11", HostKey::F11},        {"F12", HostKey::F12},
};

std::string Plain(int c) {
    return std::string(1, char(c));
}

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

std::optional<HostKey> WebHostKey(const std::string& key) {
    for (const NamedKey& named : kNamedKeys)
        if (key == named.key) return named.named;
    return std::nullopt;
}

std::optional<std::string> KeyFromWebKey(const std::string& key, const std::string& code, bool ctrl,
                                         bool alt, bool shift) {
    // Shift+Space is a key of its own.
    if (key == " " && shift && !ctrl && !alt) return Extended(kScanSpace);
    if (const auto named = WebHostKey(key)) return ProgramKey(*named);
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
