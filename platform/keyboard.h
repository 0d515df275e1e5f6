// The keyboard: a buffer of keys like the BIOS keeps, a beep, and a pause a key can end.
#pragma once

#include <string>

namespace platform {

// Scan codes of the extended keys the program tells apart.
inline constexpr char kScanUp = 72;
inline constexpr char kScanDown = 80;
inline constexpr char kScanLeft = 75;
inline constexpr char kScanRight = 77;
// Shift+Space, told apart from Space (which is the character 32), by the Space key's code.
inline constexpr char kScanSpace = 57;
inline constexpr char kScanF1 = 59;  // F1 to F10 follow one another from here
inline constexpr char kScanF2 = 60;
// The other extended keys a keyboard gives, as the BIOS codes them.
inline constexpr char kScanHome = 71;
inline constexpr char kScanPageUp = 73;
inline constexpr char kScanEnd = 79;
inline constexpr char kScanPageDown = 81;
inline constexpr char kScanInsert = 82;
inline constexpr char kScanDelete = 83;
inline constexpr int kScanF11 = 133;
inline constexpr int kScanF12 = 134;

// "" when no key waits, one character for an ordinary key, or character 0 followed by the
// scan code for an extended key. Never waits.
std::string PollKey();
// Removes every key already waiting, and every mouse event.
void DiscardKeys();
// Forgets the keys and mouse events gathered so far, without asking the host for more:
// what was typed before a screen was drawn does not answer it.
void DropTypedKeys();
// Waits for a key and returns it. A click or tap answers the wait as well: WaitKey then
// returns Enter.
std::string WaitKey();
// Whether a button was pressed (or the screen tapped) since the mouse events were last
// taken; takes them all. A wait for any key takes a click as a key with it.
bool TakeClick();

void Beep();
// Pauses for `seconds`; a key press ends the pause early (the key stays in the buffer), and
// so does a click.
void Pause(double seconds);

// The line editor waits for a line of at most `maxLength` characters from its construction
// to its destruction; the host hears of both (a page offers a text field meanwhile).
class LineWait {
  public:
    explicit LineWait(int maxLength);
    ~LineWait();
    LineWait(const LineWait&) = delete;
    LineWait& operator=(const LineWait&) = delete;
};

// Backends put host keys here. The buffer holds 15 keys, as the BIOS does; more are lost.
void PushKey(const std::string& key);
// A key the host repeats because it is held down: taken only while the buffer is empty,
// so that letting the key go never leaves a backlog of repeats behind.
void PushRepeatedKey(const std::string& key);
bool KeyWaiting();
void ClearKeyBuffer();

// An extended key as a poll gives it: character 0, then the scan code.
std::string Extended(int scan);
// The scan code of a letter key ('a' to 'z'), for Alt combinations.
int LetterScanCode(char letter);

}  // namespace platform
