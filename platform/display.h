// The emulated display adapter: video modes with their framebuffer and text memory, the
// colour table reached through the DAC ports, the vertical retrace and blanking.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace platform {

enum class VideoMode {
    Text80x25,        // colour text, 80 x 25 cells of 8 x 16
    Menu640x480x16,   // 640 x 480 in 16 colours; text in 80 x 30 cells of 8 x 16
    Graphics320x200,  // 256 colours, one byte per pixel
    Graphics640x480,  // 256 colours, one byte per pixel
};

// DAC ports.
inline constexpr std::uint16_t kDacReadIndex = 0x3C7;
inline constexpr std::uint16_t kDacWriteIndex = 0x3C8;
inline constexpr std::uint16_t kDacData = 0x3C9;

// Retraces per second.
inline constexpr double kRetraceRate = 70.0;

struct TextCell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;  // foreground in the low four bits, background in the high four
};

struct AdapterInfo {
    bool present = true;      // a VGA answered at all
    bool mode640x480 = true;  // the 640 x 480 x 256 mode can be set
    int memoryKB = 1024;
};

// What the adapter is; tests may describe a smaller one before the program starts.
AdapterInfo ProbeAdapter();
void SetAdapterInfo(const AdapterInfo& info);

// Sets a mode: the screen and text memory are cleared and the colour table takes the
// adapter's default palette.
void SetVideoMode(VideoMode mode);
VideoMode CurrentVideoMode();
bool IsGraphicsMode();

// Pixel size of the current 256-colour mode; 0 x 0 in the text modes.
int PixelWidth();
int PixelHeight();
// The framebuffer of the current 256-colour mode, row after row (empty in the text modes).
std::span<std::uint8_t> Pixels();

// Text memory of the current text mode.
int TextRows();
int TextColumns();
TextCell& CellAt(int row, int column);  // 1-based, clamped to the screen

// I/O ports of the adapter. Only the DAC ports do anything.
void OutPort(std::uint16_t port, std::uint8_t value);
std::uint8_t InPort(std::uint16_t port);

// Waits until the next vertical retrace has begun and ended. Before the display has shown
// anything but black since the program started, it returns at once.
void WaitVerticalRetrace();
// Whether the display counts as having shown its first light: false at the program's start.
void SetFirstLightShown(bool shown);

// Blanking: the display shows black while drawing and colour changes go on.
void SetBlanked(bool blanked);
bool IsBlanked();

// The title of the window the display is shown in, in UTF-8. While a report holds the
// title, the newest title asked for waits and goes up when the report's time is over.
void SetWindowTitle(const std::string& utf8);
// A report of something done beside the game (a dropped file added, say): it stays in
// the title at least kReportSeconds, the next report after it, then the waiting title.
inline constexpr double kReportSeconds = 4;
void ShowWindowReport(const std::string& utf8);
// Puts up what waits once its time has come; every key poll calls it.
void ServeWindowTitle();
// Forgets every report and waiting title (for tests).
void ForgetWindowReports();
// The window is minimised, so nobody sees what the display shows.
bool WindowMinimised();

// The text goes on the host's clipboard (UTF-8).
void CopyToClipboard(const std::string& utf8);
// The board on show is named by `code` (the empty text when none is); returns the address
// that opens it where the host has one (the page's), else the empty text.
std::string ShowingPuzzle(const std::string& code);
// The player asked for as little motion as can be: boards start paused.
bool StartBoardsPaused();
// The program may be ended without being told (a page): keep what matters as it changes.
bool MayEndUnannounced();

// Inspection of the colour table (6-bit values), for the presenter and tests.
using ColourTable = std::array<std::uint8_t, 768>;
// A colour table component's six bits widened to the eight a picture shows: the top two
// bits repeated at the bottom, so that 0 stays black and 63 becomes full 255.
constexpr std::uint8_t Widen(std::uint32_t six) {
    return std::uint8_t((six << 2) | (six >> 4));
}
const ColourTable& DacTable();
// The standard 256-colour default palette of the adapter.
const ColourTable& DefaultPalette();

// Glyphs of the adapter's ROM fonts in code page 437 order; bit 7 of a row is the leftmost pixel.
std::span<const std::uint8_t, 16> Glyph8x16(std::uint8_t ch);
std::span<const std::uint8_t, 14> Glyph8x14(std::uint8_t ch);

// The sixteen standard text colours as 0xRRGGBB.
std::uint32_t TextColourRgb(int colour);

// Grows by one each time something visible changes (mode, blanking, colour table, text);
// framebuffer writes are found by the presenter itself.
std::uint64_t DisplayGeneration();
void NoteDisplayChanged();

}  // namespace platform
