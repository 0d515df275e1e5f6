// The host behind the platform services. Exactly one backend is installed while the program
// runs: SdlBackend shows a real window, HeadlessBackend runs on a virtual clock for tests and
// tools. Everything above platform/ reaches the host only through the service functions
// (display.h, console.h, keyboard.h, files.h, clock.h), never through a backend directly.
#pragma once

#include <string>

namespace platform {

class Backend {
  public:
    virtual ~Backend() = default;

    // Seconds on a clock that never runs backwards.
    virtual double Now() = 0;
    // Seconds since local midnight, with fractions.
    virtual double TimeOfDay() = 0;

    // Returns once Now() has reached `deadline`, keeping the host responsive meanwhile.
    // `retrace` is true when the wait is for a vertical retrace (the moment to present).
    virtual void WaitUntil(double deadline, bool retrace) = 0;

    // The program polls the keyboard: host input is gathered into the key buffer.
    // Must never delay a caller that does other work between polls.
    virtual void PollInput() = 0;

    // Long work (file operations, drawing) is going on; called often and cheaply so the
    // window can present and answer the host now and then.
    virtual void KeepAlive() {}

    virtual void Beep() = 0;
    // The window's title, in UTF-8; nothing where there is no window.
    virtual void SetTitle(const std::string&) {}
    // The window is minimised: the player cannot see the game.
    virtual bool Minimised() { return false; }

    // Puts the text on the host's clipboard, in UTF-8; nothing where there is none.
    virtual void SetClipboard(const std::string&) {}
    // The board on show is named by this puzzle code (the empty text: no board). A host
    // that can link to a board answers with that link, else with the empty text.
    virtual std::string ShowingCode(const std::string&) { return {}; }
    // Each board starts paused: the player asked the host for as little motion as can be.
    virtual bool StillStart() { return false; }
    // The host may end the program without a word to it (a page reloaded or closed): what
    // is to be kept must be written as it changes.
    virtual bool EndsUnannounced() { return false; }

    // The program changed the files of its working directory (for a backend that keeps
    // them somewhere else as well).
    virtual void FilesChanged() {}
    // The program is about to list its working directory: a backend still filling it
    // finishes first.
    virtual void BeforeListing() {}
    // The line editor waits for a line of at most `maxLength` characters (`waiting`), or has
    // its line: a host without a keyboard of its own can offer one meanwhile.
    virtual void LineWaiting(bool /*waiting*/, int /*maxLength*/) {}

    // A fatal error ends the program: show the message to the user before the exit.
    virtual void ShowFatal(const std::string& message) = 0;
};

// Installs the backend every service uses; nullptr uninstalls it.
void SetBackend(Backend* backend);
Backend& CurrentBackend();

}  // namespace platform
