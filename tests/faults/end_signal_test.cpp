// The program ended from outside at the title question of a registration, by every signal
// that can be caught: it ends as a closed window does, with exit code 0, the container put
// back where the player left it (the directory made for it gone), and the next start
// registers it as usual.
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/faults_fixture.h"

namespace faultstest {
namespace {

namespace fs = std::filesystem;

class EndSignalTest : public FaultsTest {};

TEST_F(EndSignalTest, EachCatchableSignalAtTheTitleQuestionEndsLikeAClosedWindow) {
    const struct {
        const char* what;
        int signal;
    } cases[] = {
        {"SIGTERM", SIGTERM},
        {"SIGINT", SIGINT},
        {"SIGHUP", SIGHUP},
        {"SIGQUIT", SIGQUIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartWithLooseContainer();
        const int signal = c.signal;
        atTitleQuestion = [signal] { ::raise(signal); };
        const Outcome ended = RunGame();
        atTitleQuestion = nullptr;
        EXPECT_EQ(ended.exitCode, 0);
        EXPECT_TRUE(ended.titleAsked);
        EXPECT_EQ(ended.menus, 1) << "it ended at the title question";
        EXPECT_TRUE(ended.cutOperations.empty());
        ExpectNothingHalfWritten();
        EXPECT_TRUE(fs::exists(dir() / kFile)) << "the container was not put back";
        EXPECT_FALSE(fs::exists(dir() / kBase)) << "the directory made for it stayed";
        EXPECT_FALSE(fs::exists(dir() / (kBase + ".set")));
    }
    // Offered at the next start, and registered as usual.
    const Outcome again = RunGame();
    EXPECT_TRUE(again.titleAsked);
    ExpectRegisteredAndPlayed(again);
}

}  // namespace
}  // namespace faultstest
