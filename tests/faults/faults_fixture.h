// Ground for the tests of disk faults and interruptions: a known animation, loose or
// registered with damaged tiles; the whole program run on the headless backend by a player
// who registers it (or takes it again) and leaves the board with Esc; and the checks of
// what a run leaves on disk.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/host/headless_backend.h"
#include "platform/testing/faults.h"
#include "tests/support/test_support.h"

namespace faultstest {

using Bytes = std::vector<std::uint8_t>;

// The animation the player brings: FOO.ZAT, two 320 x 200 frames.
inline constexpr int kFrames = 2;

// Which steps a sweep over every operation tries. Under the sanitizers each run is several
// times slower, so there the sweeps take every fifth step and the last, which still meets
// every phase of the work; the plain build tries them all.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSweepStride = 5;
#else
inline constexpr int kSweepStride = 1;
#endif
inline bool SweepTries(int step, int steps) {
    return (step - 1) % kSweepStride == 0 || step == steps;
}
inline const std::string kBase = "FOO";
inline const std::string kFile = "FOO.ZAT";
inline const std::string kTitle = "Sunset";
inline const std::string kDiskFull = "No space left on device";

inline constexpr std::array<platform::FaultKind, 4> kFaultKinds = {
    platform::FaultKind::Create, platform::FaultKind::Write, platform::FaultKind::Rename,
    platform::FaultKind::MakeDirectory};
const char* KindName(platform::FaultKind kind);

// The n-th operation of a kind fails with "No space left on device".
struct Fault {
    platform::FaultKind kind;
    int n;
};

// Where tile cutting stands at one of its file operations.
enum class CutPhase { Cutting, Finishing };
const char* PhaseName(CutPhase phase);

// A headless backend that tells the test of every file operation (the moments a closed
// window is noticed during long work) and keeps the fatal message of each run apart.
class FaultsBackend : public platform::HeadlessBackend {
  public:
    std::function<void()> onKeepAlive;
    void KeepAlive() override {
        if (onKeepAlive) onKeepAlive();
    }
    void ShowFatal(const std::string& message) override;
    std::string fatal;
    std::vector<std::string> fatalScreen;  // the text rows on screen as it was shown
};

// What one run of the program was seen to do.
struct Outcome {
    int exitCode = -1;
    std::string fatal;  // the fatal message; empty when there was none
    std::vector<std::string> fatalScreen;
    std::vector<std::string> reports;  // the chooser's reasons for asking again
    int menus = 0;
    bool titleAsked = false;
    bool boardUp = false;                     // a game board came up
    int openFilesAtBoard = 0;                 // the tile slots' files
    int tilesAtBoard = 0;                     // of those, the animation's tile containers
    bool chosenSeen = false;                  // the chooser returned an animation
    std::array<int, 4> operationsByChoice{};  // FaultableOperations of each kind by then
    std::vector<CutPhase> cutOperations;      // every file operation of tile cutting
};

class FaultsTest : public testsupport::HeadlessTest {
  protected:
    FaultsTest();
    ~FaultsTest() override;

    FaultsBackend& backend() { return backend_; }

    // FOO.ZAT in an empty working directory, as the player brings it.
    void StartWithLooseContainer();
    // FOO registered under its title, with 12 tile containers of an older cut of other
    // frames, one of them cut short: choosing it cuts the tiles again.
    void StartRegisteredWithDamagedTiles();

    // Runs the whole program once, from a state as a new process has it, with `fault` armed.
    // `atCutOperation`, when set, is called at every file operation of tile cutting with its
    // number (counted from 1); it may end the program there.
    Outcome RunGame(std::optional<Fault> fault = std::nullopt,
                    std::function<void(int)> atCutOperation = nullptr);

    // Called when the title of a new animation is asked, before it is typed.
    std::function<void()> atTitleQuestion;

    // After a run that failed or was interrupted: the container is whole, loose or in its
    // directory, and whatever else is on disk is whole and in its place, nothing that a
    // later run would trust wrongly, and nothing temporary unless the process was `killed`.
    void ExpectNothingHalfWritten(bool killed = false);
    // How a run that a failure ended before the board showed it: through the fatal path
    // (exit code 1, "Cannot <operation> "<file>": <reason>" with one of `operations`, and
    // nothing left under the file's name), or by the chooser's report of the reason when it
    // asked again, the container still loose. Returns what kind of file the message named,
    // or that the chooser reported it.
    std::string ExpectFailureShown(const Outcome& failed,
                                   const std::vector<std::string>& operations,
                                   const std::string& reason = kDiskFull);

    // After a run that was to register the animation and reach the board: it did, and the
    // working directory holds the registration as a clean cut leaves it.
    void ExpectRegisteredAndPlayed(const Outcome& run);

    // The container's bytes, and what a clean cut writes, by relative name.
    const Bytes& container() const { return container_; }
    const std::map<std::string, Bytes>& cleanTiles() const { return cleanTiles_; }

    // Every path under the working directory, relative with "/" and sorted.
    std::vector<std::string> Tree() const;
    Bytes Read(const std::string& relative) const;

  private:
    void MakeReference();
    void PlayerAtPoll(Outcome& run, int& titlePolls);

    FaultsBackend backend_;
    Bytes container_;
    std::map<std::string, Bytes> cleanTiles_;
    std::map<std::string, Bytes> olderTiles_;  // what the tiles held at the start, if any
};

}  // namespace faultstest
