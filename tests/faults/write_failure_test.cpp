// A full disk at every step of a registration: the program, run whole, registers a loose
// container with the n-th create, write, rename or make-directory failing, for every n that
// a clean registration reaches. Each run ends through the fatal path with the operation and
// the file named, or the chooser reports the failure and asks again; either way the
// container is whole and nothing half-made is left, and the next start registers it (or
// cuts its tiles again) and the board comes up.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "tests/faults/faults_fixture.h"

namespace faultstest {
namespace {

namespace fs = std::filesystem;

const std::string kDiskFull = "No space left on device";

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct WriteFailureCase {
    platform::FaultKind kind;
    bool namedTemporaries;  // files written anew under a temporary name, not without one
};

std::ostream& operator<<(std::ostream& out, const WriteFailureCase& c) {
    return out << KindName(c.kind) << (c.namedTemporaries ? ", named temporaries" : "");
}

class WriteFailureTest : public FaultsTest,
                         public ::testing::WithParamInterface<WriteFailureCase> {};

INSTANTIATE_TEST_SUITE_P(Kinds, WriteFailureTest,
                         ::testing::Values(WriteFailureCase{platform::FaultKind::Create, false},
                                           WriteFailureCase{platform::FaultKind::Write, false},
                                           WriteFailureCase{platform::FaultKind::Rename, false},
                                           WriteFailureCase{platform::FaultKind::MakeDirectory,
                                                            false},
                                           WriteFailureCase{platform::FaultKind::Create, true},
                                           WriteFailureCase{platform::FaultKind::Write, true}),
                         [](const ::testing::TestParamInfo<WriteFailureCase>& param) {
                             std::string name = KindName(param.param.kind);
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name + (param.param.namedTemporaries ? "_named" : "");
                         });

// The file a fatal message names, when it reads "Cannot <operation> "<file>": <reason>".
std::string FileNamed(const std::string& message, const std::string& operation,
                      const std::string& reason) {
    const std::string head = "Cannot " + operation + " \"";
    const std::string tail = "\": " + reason;
    if (message.compare(0, head.size(), head) != 0 || !EndsWith(message, tail) ||
        message.size() <= head.size() + tail.size())
        return {};
    return message.substr(head.size(), message.size() - head.size() - tail.size());
}

TEST_P(WriteFailureTest, EveryFailureEndsClearlyAndTheNextStartRecovers) {
    const WriteFailureCase& c = GetParam();
    platform::UseNamedTemporaries(c.namedTemporaries);
    const std::size_t kind = std::size_t(c.kind);

    // A clean registration: how many operations of the kind it makes before the board.
    StartWithLooseContainer();
    const Outcome clean = RunGame();
    ExpectRegisteredAndPlayed(clean);
    const int count = clean.operationsByChoice[kind];
    ASSERT_GT(count, 0);

    int fatalRuns = 0, reportedRuns = 0;
    std::map<std::string, int> filesNamed;
    for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(std::string(KindName(c.kind)) + " " + std::to_string(n) + " of " +
                     std::to_string(count));
        StartWithLooseContainer();
        const Outcome failed = RunGame(Fault{c.kind, n});
        EXPECT_FALSE(failed.boardUp) << "the failure went by unreported";
        if (!failed.fatal.empty()) {
            ++fatalRuns;
            EXPECT_EQ(failed.exitCode, 1);
            const std::string file = FileNamed(failed.fatal, KindName(c.kind), kDiskFull);
            EXPECT_NE(file, "") << "the message names no operation and file: " << failed.fatal;
            ++filesNamed[file.substr(0, file.find_first_of("0123456789."))];
            // What failed to be written is not there under its name.
            if (!file.empty()) {
                std::string relative = file;
                std::replace(relative.begin(), relative.end(), '\\', '/');
                EXPECT_FALSE(fs::exists(dir() / relative)) << file << " is left";
            }
        } else {
            // The chooser reports a directory it cannot make and a container it cannot
            // move or register, asks again and is left with Esc; the container stays loose.
            ++reportedRuns;
            EXPECT_EQ(failed.exitCode, 0);
            ASSERT_EQ(failed.reports.size(), 1u) << "neither a fatal message nor a report";
            EXPECT_TRUE(EndsWith(failed.reports[0], kDiskFull)) << failed.reports[0];
            EXPECT_TRUE(fs::exists(dir() / kFile)) << "the container is no longer loose";
            EXPECT_FALSE(fs::exists(dir() / (kBase + ".set")));
        }
        ExpectNothingHalfWritten();

        const Outcome again = RunGame();
        ExpectRegisteredAndPlayed(again);
        EXPECT_FALSE(again.cutOperations.empty()) << "the tiles were not cut again";
        if (HasFailure()) break;
    }
    std::printf("%s: %d cases, %d ended through the fatal path, %d reported by the chooser\n",
                KindName(c.kind), count, fatalRuns, reportedRuns);
    for (const auto& [file, times] : filesNamed)
        std::printf("  named %s... %d times\n", file.c_str(), times);
}

}  // namespace
}  // namespace faultstest
