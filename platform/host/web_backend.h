// The game in a web page: the picture goes to a canvas, keys come from the page, the beep is
// Web Audio, and the working directory lives in the browser's IndexedDB. Every wait yields to
// the browser, so the program's own loops stay as they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/host/idle_polls.h"
#include "platform/host/render.h"
#include "platform/host/window_policy.h"

namespace platform {

// The page learns that the program ended, and how (its exit code). Returning from main
// does not tell it once the program has slept.
void TellPageProgramEnded(int exitCode);

// The page calls into the program while its own loop is asleep, from construction to
// destruction: nothing may give the page a turn meanwhile (the sleeping loop would be
// unwound a second time), so long work goes on unbroken.
class PageCall {
  public:
    PageCall();
    ~PageCall();
    PageCall(const PageCall&) = delete;
    PageCall& operator=(const PageCall&) = delete;
};

class WebBackend : public Backend {
  public:
    // Takes keys from the page and installs itself as the current backend.
    WebBackend();
    // Saves what changed and uninstalls itself.
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    double Now() override;
    double TimeOfDay() override;
    void WaitUntil(double deadline, bool retrace) override;
    void PollInput() override;
    void KeepAlive() override;
    void Beep() override;
    void SetTitle(const std::string& utf8) override;
    bool Minimised() override;
    void SetClipboard(const std::string& utf8) override;
    std::string ShowingCode(const std::string& code) override;
    bool StillStart() override;
    bool EndsUnannounced() override { return true; }
    // What follows "#" in the page's address, decoded: the board the page was opened on.
    static std::string AddressHash();
    void LineWaiting(bool waiting, int maxLength) override;
    void ShowFatal(const std::string& message) override;
    void FilesChanged() override { filesChanged_ = true; }

    // The first start in a browser: an empty working directory receives everything in
    // `seed` (the title) at once, and the files listed in the site folder `laterSeed` (the
    // demo animations, fetched once the title is up and the program waits for a key) before the
    // program first lists it; a later start only a missing title.
    void FirstStart(const std::filesystem::path& workingDirectory,
                    const std::filesystem::path& seed, const std::string& laterSeed);
    void BeforeListing() override;

    // Writes the working directory to IndexedDB when the files changed since the last time;
    // the program waits until it is done, so that no file moves under the copy.
    void Save();

  private:
    void Sleep(double seconds);
    void Present(bool force);
    void PresentIfDue();
    void SaveIfDue();
    void FetchLaterSeed();

    Renderer renderer_;
    std::vector<std::uint32_t> rgba_;  // the picture as the canvas takes it
    PresentCadence cadence_;
    double lastSave_ = -1;
    bool filesChanged_ = false;
    // Where the fetched demo animations go, until they are there.
    std::filesystem::path seedDirectory_;
    // The site folder they come from, until their fetch has started.
    std::string laterSeed_;
    bool litShown_ = false;    // a picture with anything but black in it was shown
    bool canvasBlack_ = true;  // the page's canvas shows nothing but black
    IdlePolls idle_;
};

}  // namespace platform
