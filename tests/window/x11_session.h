// A virtual X display for tests that start the real program in a real window: the server,
// the program as a child process, its window, keys sent to it, and screenshots.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace windowtest {

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row after row
    std::uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// The title of a window as a window manager reads it (_NET_WM_NAME in UTF-8, else WM_NAME),
// over an open connection (`display` is an Xlib Display*).
std::string TitleOf(void* display, unsigned long window);

class X11Session {
  public:
    // Finds Xvfb and xdotool; available() is false when either is missing.
    X11Session();
    ~X11Session();
    bool available() const { return available_; }
    std::string whyNot() const { return whyNot_; }

    // Starts the server; false when it did not come up.
    bool Start();
    // Ends the server, as a display that goes away does; the session's own connection is
    // closed first, so nothing but the program loses it.
    void StopServer();
    // Starts the program in `workingDir` with `args`; its standard output and error go to
    // `errFile`.
    bool Launch(const std::string& binary, const std::filesystem::path& workingDir,
                const std::filesystem::path& errFile, const std::vector<std::string>& args = {});
    // Waits for a top-level window with this title; its id, or 0.
    unsigned long WaitForWindow(const std::string& title, double seconds);
    // Sends key names as xdotool knows them ("space", "Escape", "1", "Return").
    bool Key(unsigned long window, const std::string& keys);
    bool Type(unsigned long window, const std::string& text);
    // The window's title as a window manager reads it: _NET_WM_NAME (UTF-8), else WM_NAME.
    std::string Title(unsigned long window);
    // Clicks a mouse button (1 left, 3 right) at (x, y) of the window.
    bool Click(unsigned long window, int x, int y, int button = 1);
    std::optional<Shot> Screenshot(unsigned long window);
    // Waits for the program to end; its exit code, or nullopt when it has not ended by then.
    // `peakKB` receives the most memory it held at once.
    std::optional<int> WaitForExit(double seconds, long* peakKB = nullptr);
    pid_t pid() const { return program_; }
    // The server's display name (":N") once it has started.
    const std::string& display() const { return display_; }

  private:
    bool available_ = false;
    std::string whyNot_;
    std::string xvfb_;
    std::string xdotool_;
    std::string display_;
    pid_t server_ = -1;
    pid_t program_ = -1;
    void* connection_ = nullptr;
};

}  // namespace windowtest
