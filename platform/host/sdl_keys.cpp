// The host's key-down events as the program's keys: SDL's scan codes by the names the
// window policy gives the keys.
#include <SDL.h>

#include <optional>
#include <string>

#include "platform/host/sdl_backend.h"
#include "platform/host/window_policy.h"
#include "platform/keyboard.h"

namespace platform {

namespace {

struct ScanKey {
    SDL_Scancode scancode;
    HostKey key;
};

constexpr ScanKey kNamedKeys[] = {
    {SDL_SCANCODE_RETURN, HostKey::Enter},
    {SDL_SCANCODE_KP_ENTER, HostKey::Enter},
    {SDL_SCANCODE_BACKSPACE, HostKey::Backspace},
    {SDL_SCANCODE_ESCAPE, HostKey::Escape},
    {SDL_SCANCODE_TAB, HostKey::Tab},
    {SDL_SCANCODE_UP, HostKey::Up},
    {SDL_SCANCODE_DOWN, HostKey::Down},
    {SDL_SCANCODE_LEFT, HostKey::Left},
    {SDL_SCANCODE_RIGHT, HostKey::Right},
    {SDL_SCANCODE_HOME, HostKey::Home},
    {SDL_SCANCODE_END, HostKey::End},
    {SDL_SCANCODE_PAGEUP, HostKey::PageUp},
    {SDL_SCANCODE_PAGEDOWN, HostKey::PageDown},
    {SDL_SCANCODE_INSERT, HostKey::Insert},
    {SDL_SCANCODE_DELETE, HostKey::Delete},
};

// The keypad without Num Lock is a second set of cursor keys.
constexpr ScanKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_8, HostKey::Up},     {SDL_SCANCODE_KP_2, HostKey::Down},
    {SDL_SCANCODE_KP_4, HostKey::Left},   {SDL_SCANCODE_KP_6, HostKey::Right},
    {SDL_SCANCODE_KP_7, HostKey::Home},   {SDL_SCANCODE_KP_1, HostKey::End},
    {SDL_SCANCODE_KP_9, HostKey::PageUp}, {SDL_SCANCODE_KP_3, HostKey::PageDown},
    {SDL_SCANCODE_KP_0, HostKey::Insert}, {SDL_SCANCODE_KP_PERIOD, HostKey::Delete},
};

}  // namespace

std::optional<HostKey> HostKeyOf(int scancode, unsigned modifiers) {
    for (const ScanKey& named : kNamedKeys)
        if (scancode == named.scancode) return named.key;
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return FunctionKey(1 + (scancode - SDL_SCANCODE_F1));
    if ((modifiers & KMOD_NUM) == 0)
        for (const ScanKey& named : kKeypadKeys)
            if (scancode == named.scancode) return named.key;
    return std::nullopt;
}

std::optional<std::string> KeyFromKeyDown(int scancode, int keycode, unsigned modifiers) {
    // Shift+Space is a key of its own; a plain Space arrives as text.
    if (scancode == SDL_SCANCODE_SPACE && (modifiers & KMOD_SHIFT)) return Extended(kScanSpace);
    if (const auto named = HostKeyOf(scancode, modifiers)) return ProgramKey(*named);
    if (keycode >= 'a' && keycode <= 'z') {
        if (modifiers & KMOD_CTRL) return std::string(1, char(keycode - 'a' + 1));
        if (modifiers & KMOD_ALT) return Extended(LetterScanCode(char(keycode)));
    }
    return std::nullopt;  // printable keys arrive as text
}

}  // namespace platform
