// The keyboard: a buffer of keys like the BIOS keeps, a beep, and a pause a key can end.
#pragma once

#include <string>

namespace platform {

// Scan codes of the extended keys the program tells apart.
inline constexpr char kScanUp = 72;
inline constexpr char kScanDown = 80;
inline constexpr char kScanLeft = 75;
inline constexpr char kScanRight = 77;

// "" when no key waits, one character for an ordinary key, or character 0 followed by the
// scan code for an extended key. Never waits.
std::string PollKey();
// Removes every key already waiting.
void DiscardKeys();
// Waits for a key and returns it.
std::string WaitKey();

void Beep();
// Pauses for `seconds`; a key press ends the pause early (the key stays in the buffer).
void Pause(double seconds);

// Backends put host keys here. The buffer holds 15 keys, as the BIOS does; more are lost.
void PushKey(const std::string& key);
bool KeyWaiting();
void ClearKeyBuffer();

}  // namespace platform
