// Tile cutting cut short: the window closed at any file operation of the cut, and the
// process killed at chosen operations and with a number of tile containers in place. The
// container is never lost, nothing half-written is trusted, and the next choice of the
// animation cuts it again into tiles equal to a clean cut.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "ZAT2/ZAT2.h"
#include "platform/fatal.h"
#include "tests/faults/faults_fixture.h"

namespace faultstest {
namespace {

namespace fs = std::filesystem;

class InterruptedCutTest : public FaultsTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        platform::UseNamedTemporaries(GetParam());
        StartWithLooseContainer();
        const Outcome clean = RunGame();
        ExpectRegisteredAndPlayed(clean);
        cleanCut = clean.cutOperations;
        ASSERT_FALSE(cleanCut.empty());
    }

    // After the interruption: nothing half-made, and the next start recovers by cutting.
    void ExpectRecovery(bool killed = false) {
        ExpectNothingHalfWritten(killed);
        const Outcome again = RunGame();
        ExpectRegisteredAndPlayed(again);
        EXPECT_FALSE(again.cutOperations.empty()) << "the tiles were not cut again";
    }

    // From `start` every time, the window closed at each file operation of the cut in turn.
    void CloseTheWindowAtEveryOperation(const std::function<void()>& start) {
        std::map<CutPhase, int> byPhase;
        const int operations = int(cleanCut.size());
        for (int k = 1; k <= operations; ++k) {
            if (!SweepTries(k, operations)) continue;
            const CutPhase phase = cleanCut[std::size_t(k - 1)];
            SCOPED_TRACE("closed at cut operation " + std::to_string(k) + " of " +
                         std::to_string(operations) + ", " + PhaseName(phase));
            start();
            const Outcome closed = RunGame(std::nullopt, [k](int operation) {
                if (operation == k) throw platform::ProgramEnd{0};
            });
            EXPECT_EQ(closed.exitCode, 0);
            EXPECT_EQ(closed.fatal, "");
            EXPECT_FALSE(closed.boardUp);
            EXPECT_EQ(int(closed.cutOperations.size()), k);
            ExpectRecovery();
            ++byPhase[phase];
            if (HasFailure()) break;
        }
        for (const auto& [phase, count] : byPhase)
            std::printf("window closed while %s: %d cases\n", PhaseName(phase), count);
    }

    // Cut operations of the clean cut, by phase, in order.
    std::vector<int> OperationsIn(CutPhase phase) const {
        std::vector<int> numbers;
        for (std::size_t i = 0; i < cleanCut.size(); ++i)
            if (cleanCut[i] == phase) numbers.push_back(int(i) + 1);
        return numbers;
    }

    std::vector<CutPhase> cleanCut;
};

INSTANTIATE_TEST_SUITE_P(Writing, InterruptedCutTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "NamedTemporaries" : "Nameless");
                         });

TEST_P(InterruptedCutTest, TheWindowClosedAtAnyFileOperation) {
    CloseTheWindowAtEveryOperation([this] { StartWithLooseContainer(); });
}

TEST_P(InterruptedCutTest, TheWindowClosedAtAnyFileOperationOfACutAgain) {
    // The older tiles stay until the new ones are put in place; then they go first, one
    // removal each on top of a first cut's operations.
    StartRegisteredWithDamagedTiles();
    const Outcome clean = RunGame();
    ExpectRegisteredAndPlayed(clean);
    ASSERT_EQ(clean.cutOperations.size(), cleanCut.size() + std::size_t(zat2::kTileCount));
    cleanCut = clean.cutOperations;
    CloseTheWindowAtEveryOperation([this] { StartRegisteredWithDamagedTiles(); });
}

TEST_P(InterruptedCutTest, TheWindowClosedAtTheTitleQuestion) {
    // Until the set file is written, nothing but its place in the working directory lets
    // the container be chosen again.
    StartWithLooseContainer();
    atTitleQuestion = [] { throw platform::ProgramEnd{0}; };
    const Outcome closed = RunGame();
    atTitleQuestion = nullptr;
    EXPECT_EQ(closed.exitCode, 0);
    EXPECT_TRUE(closed.titleAsked);
    EXPECT_TRUE(closed.cutOperations.empty());
    ExpectNothingHalfWritten();
    EXPECT_TRUE(fs::exists(dir() / kFile)) << "the container was not put back";

    const Outcome again = RunGame();
    EXPECT_TRUE(again.titleAsked);
    ExpectRegisteredAndPlayed(again);
}

// The program run in a child process, which is killed by signal once `stop` says so at
// a file operation of the cut. `stop` is asked in the child; a child that ran to its end
// without stopping fails the test.
class KilledCutTest : public InterruptedCutTest {
  protected:
    void RunAndKill(const std::function<bool(int)>& stop) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            try {
                RunGame(std::nullopt, [&](int operation) {
                    if (!stop(operation)) return;
                    // Here the parent kills it: the disk is left as this moment has it.
                    const char signal = 'k';
                    if (::write(pipeEnds[1], &signal, 1) != 1) ::_exit(3);
                    for (;;) ::pause();
                });
            } catch (...) {
            }
            ::_exit(2);
        }
        ::close(pipeEnds[1]);
        char signal = 0;
        const ssize_t got = ::read(pipeEnds[0], &signal, 1);
        ::close(pipeEnds[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(got, 1) << "the child ran to its end without reaching the point";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    int TileContainersInPlace() const {
        int count = 0;
        for (const auto& [name, bytes] : cleanTiles()) count += fs::exists(dir() / name);
        return count;
    }
};

INSTANTIATE_TEST_SUITE_P(Writing, KilledCutTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "NamedTemporaries" : "Nameless");
                         });

TEST_P(KilledCutTest, KilledAtChosenOperations) {
    // The first and last operation of the cut, and the first, middle and last of each phase.
    std::vector<int> points = {1, int(cleanCut.size())};
    for (const CutPhase phase : {CutPhase::Cutting, CutPhase::Finishing}) {
        const std::vector<int> in = OperationsIn(phase);
        ASSERT_FALSE(in.empty()) << PhaseName(phase);
        for (const std::size_t i : {std::size_t(0), in.size() / 2, in.size() - 1})
            points.push_back(in[i]);
    }
    for (const int k : points) {
        SCOPED_TRACE("killed at cut operation " + std::to_string(k) + " of " +
                     std::to_string(cleanCut.size()) + ", " +
                     PhaseName(cleanCut[std::size_t(k - 1)]));
        StartWithLooseContainer();
        RunAndKill([k](int operation) { return operation == k; });
        ExpectRecovery(true);
        if (HasFailure()) break;
    }
    std::printf("killed at %zu chosen operations of the cut\n", points.size());
}

TEST_P(KilledCutTest, KilledWhenTileContainersAreInPlace) {
    // The child is slowed down, the parent watches the disk and kills it unannounced.
    for (const int tiles : {1, 6, 11}) {
        SCOPED_TRACE("killed with " + std::to_string(tiles) + " tile containers in place");
        StartWithLooseContainer();
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                // Once the containers go into place a few operations apart, slower still,
                // so that the watching parent sees every count of them.
                RunGame(std::nullopt, [this](int) {
                    std::this_thread::sleep_for(
                        std::chrono::milliseconds(TileContainersInPlace() > 0 ? 20 : 2));
                });
            } catch (...) {
            }
            ::_exit(2);
        }
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && TileContainersInPlace() < tiles)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(child, SIGKILL);
        if (ended == 0) {
            ASSERT_EQ(::waitpid(child, &status, 0), child);
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ran to its end first";
        ExpectRecovery(true);
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace faultstest
