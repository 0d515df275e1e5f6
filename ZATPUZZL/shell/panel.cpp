#include "ZATPUZZL/shell/panel.h"


#include <algorithm>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace zatpuzzl {

namespace {

// Code page 437 double-line box characters.
constexpr char kTopLeft = char(201);
constexpr char kTopRight = char(187);
constexpr char kBottomLeft = char(200);
constexpr char kBottomRight = char(188);
constexpr char kHorizontal = char(205);
constexpr char kVertical = char(186);

constexpr int kWhite = 15;
constexpr int kLightGrey = 7;
constexpr int kDarkGrey = 8;

constexpr int kInteriorColumn = 5;
constexpr int kInteriorWidth = 72;
constexpr int kCentreColumn = 40;
constexpr int kScreenColumns = 80;

constexpr char kEnter = 13;
constexpr char kBackspace = 8;
constexpr char kEsc = 27;

const std::string kBlanks(kInteriorWidth, ' ');

// A border line: white corners, a light-grey first and last stretch character and a
// dark-grey middle, 80 columns with the line break after them.
void BorderLine(char left, char right) {
    Print(kWhite, std::string("   ") + left);
    Print(kLightGrey, std::string(1, kHorizontal));
    Print(kDarkGrey, std::string(kInteriorWidth - 2, kHorizontal));
    Print(kLightGrey, std::string(1, kHorizontal));
    Print(kWhite, std::string(1, right) + "   ", true);
}

// A side line of the frame in the current colour, with the line break after it.
void SideLine() {
    platform::ConsolePrint(std::string("   ") + kVertical + kBlanks + kVertical + "   ", true);
}

// Keys compared as text, byte by byte without sign: so "from character 0 to character 31"
// takes in every extended key as well, since each begins with character 0.
bool KeyBetween(std::string_view key, std::string_view low, std::string_view high) {
    return key.compare(low) >= 0 && key.compare(high) <= 0;
}

void Echo(int row, const std::string& text) {
    ShowMessageLine(row, "   " + text + "   ");
}

// The answer of the first left click that has one, or "".
std::string ClickedAnswer(const ClickAnswer& clicks) {
    platform::MouseEvent event;
    while (platform::PollMouse(event)) {
        if (event.kind != platform::MouseEvent::Kind::Press ||
            event.button != platform::MouseButton::Left)
            continue;
        std::string answer = clicks(event.y / 16 + 1, event.x / 8 + 1);
        if (!answer.empty()) return answer;
    }
    return {};
}

}  // namespace

void Print(int colour, std::string_view text, bool lineBreak) {
    platform::ConsoleColour(colour);
    platform::ConsolePrint(text, lineBreak);
}

void DrawPanel(int h) {
    platform::ConsoleLocate(2, 1);
    BorderLine(kTopLeft, kTopRight);

    platform::ConsoleColour(kLightGrey);
    SideLine();

    platform::ConsoleColour(kDarkGrey);
    for (int r = 4; r <= h + 1; ++r) {
        platform::ConsoleLocate(r, 1);
        SideLine();
    }
    if (h >= 2) {
        platform::ConsoleColour(kLightGrey);
        SideLine();
    }

    platform::ConsoleLocate(h + 3, 1);
    BorderLine(kBottomLeft, kBottomRight);
}

void BlankPanel(int h) {
    for (int r = 3; r <= h + 2; ++r) {
        platform::ConsoleLocate(r, kInteriorColumn);
        platform::ConsolePrint(kBlanks, false);
    }
}

void ShowMessageLine(int row, std::string_view text) {
    platform::ConsoleLocate(row, kInteriorColumn);
    platform::ConsolePrint(kBlanks, false);
    // Callers pass at most 41 characters; a longer text starts at column 1 and is cut at
    // the end of the row, so it never runs into the next one.
    const size_t half = text.size() / 2;
    const int column = half >= size_t(kCentreColumn) ? 1 : kCentreColumn - int(half);
    platform::ConsoleLocate(row, column);
    Print(kDarkGrey, text.substr(0, size_t(kScreenColumns - column + 1)), true);
}

std::vector<std::string> WrapText(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    if (width == 0) return lines;
    while (!text.empty()) {
        if (text.size() <= width) {
            lines.emplace_back(text);
            break;
        }
        // The last blank that lets the line end within the width; none: cut the word.
        std::size_t cut = text.rfind(' ', width);
        const bool atBlank = cut != std::string_view::npos && cut > 0;
        if (!atBlank) cut = width;
        std::string_view line = text.substr(0, cut);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        lines.emplace_back(line);
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    return lines;
}

std::string ReadLine(int row, int maxLength, const ClickAnswer& clicks, const StopWhen& stopWhen) {
    const platform::LineWait waiting(maxLength);
    std::string text;
    std::string key;
    // Clicks made before the question was asked were meant for another screen.
    platform::DiscardMouse();
    while (key != std::string(1, kEnter)) {
        key = platform::PollKey();
        // Shift+Space types a blank, as Space does.
        if (key == std::string{'\0', platform::kScanSpace}) key = " ";
        if (key.empty() && clicks) {
            std::string answer = ClickedAnswer(clicks);
            if (!answer.empty()) {
                text = answer.substr(0, std::size_t(std::max(0, maxLength)));
                Echo(row, text);
                return text;
            }
        }
        if (key == ".") {
            platform::Beep();
        } else if (key == std::string(1, kEnter)) {
            // The loop ends at its test.
        } else if (key == std::string(1, kBackspace)) {
            if (!text.empty()) {
                text.pop_back();
                Echo(row, text);
            }
        } else if (key == std::string(1, kEsc)) {
            return std::string(kNoResponse);
        } else if (KeyBetween(key, std::string_view("\0", 1), "\x1f")) {
            // Every control character, and every extended key, since it begins with 0.
            platform::Beep();
        } else if (KeyBetween(key, "\x80", "\xff")) {
            platform::Beep();
        } else if (key.empty()) {
            // No key waiting: the question may end on what the caller waits for.
            if (stopWhen && stopWhen()) return {};
        } else if (int(text.size()) < maxLength) {
            text += key;
            Echo(row, text);
        }
    }
    return text;
}

}  // namespace zatpuzzl
