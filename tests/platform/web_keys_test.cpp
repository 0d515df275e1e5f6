// Key-down events of a web page as the web backend turns them into the program's keys: the
// same keys the window gives for the same presses.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/host/web_keys.h"

namespace {

std::string Ext(int scan) {
    return std::string(1, '\0') + char(scan);
}

TEST(WebKeysTest, PageKeysGiveTheProgramsKeyCodes) {
    struct Case {
        const char* key;
        const char* code;
        bool ctrl, alt, shift;
        std::optional<std::string> expected;
    };
    const std::optional<std::string> none;
    const Case cases[] = {
        {"a", "KeyA", false, false, false, "a"},
        {"A", "KeyA", false, false, true, "A"},
        {" ", "Space", false, false, true, Ext(57)},  // Shift+Space, a key of its own
        {" ", "Space", false, false, false, " "},
        {".", "Period", false, false, false, "."},
        {"Enter", "Enter", false, false, false, "\r"},
        {"Enter", "NumpadEnter", false, false, false, "\r"},
        {"Backspace", "Backspace", false, false, false, "\b"},
        {"Escape", "Escape", false, false, false, "\x1B"},
        {"Tab", "Tab", false, false, false, "\t"},
        {"ArrowUp", "ArrowUp", false, false, false, Ext(72)},
        {"ArrowDown", "ArrowDown", false, false, false, Ext(80)},
        {"ArrowLeft", "ArrowLeft", false, false, false, Ext(75)},
        {"ArrowRight", "ArrowRight", false, false, false, Ext(77)},
        {"Home", "Home", false, false, false, Ext(71)},
        {"End", "End", false, false, false, Ext(79)},
        {"PageUp", "PageUp", false, false, false, Ext(73)},
        {"PageDown", "PageDown", false, false, false, Ext(81)},
        {"Insert", "Insert", false, false, false, Ext(82)},
        {"Delete", "Delete", false, false, false, Ext(83)},
        {"F1", "F1", false, false, false, Ext(59)},
        {"F10", "F10", false, false, false, Ext(68)},
        {"F11", "F11", false, false, false, Ext(133)},
        {"F12", "F12", false, false, false, Ext(134)},
        // The keypad without Num Lock names the cursor keys; with it, the digits.
        {"ArrowUp", "Numpad8", false, false, false, Ext(72)},
        {"Home", "Numpad7", false, false, false, Ext(71)},
        {"8", "Numpad8", false, false, false, "8"},
        // Ctrl and Alt with a letter, whatever the letter's case or what Alt made of it.
        {"c", "KeyC", true, false, false, "\x03"},
        {"Z", "KeyZ", true, false, false, "\x1A"},
        {"x", "KeyX", false, true, false, Ext(45)},
        {"\xE2\x89\x88", "KeyX", false, true, false, Ext(45)},  // Alt+X giving another character
        // AltGr (Ctrl and Alt together) gives a character as typed.
        {"@", "KeyQ", true, true, false, "@"},
        // Characters beyond ASCII in code page 437; one it lacks is taken without a key.
        {"\xC3\xA9", "Slash", false, false, false, "\x82"},
        {"\xE2\x82\xAC", "KeyE", true, true, false, ""},
        // Left to the browser: modifiers alone, unknown keys, shortcuts with other keys.
        {"Shift", "ShiftLeft", false, false, false, none},
        {"Control", "ControlLeft", true, false, false, none},
        {"Unidentified", "", false, false, false, none},
        {"Dead", "Quote", false, false, false, none},
        {"F13", "F13", false, false, false, none},
        {"1", "Digit1", true, false, false, none},
        {"+", "Equal", false, true, false, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("key \"") + c.key + "\" code " + c.code +
                     (c.ctrl ? " +Ctrl" : "") + (c.alt ? " +Alt" : "") +
                     (c.shift ? " +Shift" : ""));
        EXPECT_EQ(platform::KeyFromWebKey(c.key, c.code, c.ctrl, c.alt, c.shift), c.expected);
    }
}

}  // namespace
