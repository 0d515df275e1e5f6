// Keys of a web page's key-down events, turned into the program's keys the way the window
// turns host keys into them.
#pragma once

#include <optional>
#include <string>

#include "platform/host/window_policy.h"

namespace platform {

// The named key a DOM key name is, or nothing.
std::optional<HostKey> WebHostKey(const std::string& key);

// `key` and `code` are the DOM event's (UTF-8); `ctrl`, `alt` and `shift` its modifier
// flags. Gives the key for the keyboard buffer, "" for a key taken without giving one (a
// character code page 437 lacks), or nothing for a key the page should leave to the browser.
std::optional<std::string> KeyFromWebKey(const std::string& key, const std::string& code, bool ctrl,
                                         bool alt, bool shift);

}  // namespace platform
