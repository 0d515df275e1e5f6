// A full disk at every step of a registration: the program, run whole, registers a loose
// container with the n-th create, write, rename or make-directory failing, for every n that
// a clean registration reaches. Each run ends through the fatal path with the operation and
// the file named, or the chooser reports the failure and asks again; either way the
// container is whole and nothing half-made is left, and the next start registers it (or
// cuts its tiles again) and the board comes up.
#include <cstdio>
#include <map>
#include <ostream>
#include <string>

#include "tests/faults/faults_fixture.h"

namespace faultstest {
namespace {

struct WriteFailureCase {
    platform::FaultKind kind;
    bool namedTemporaries;  // files written anew under a temporary name, not without one
    // The animation is registered already and its damaged tiles are cut again when it is
    // chosen, instead of a loose container registered.
    bool registered = false;
};

std::ostream& operator<<(std::ostream& out, const WriteFailureCase& c) {
    return out << KindName(c.kind) << (c.namedTemporaries ? ", named temporaries" : "")
               << (c.registered ? ", tiles cut again" : "");
}

class WriteFailureTest : public FaultsTest, public ::testing::WithParamInterface<WriteFailureCase> {
  protected:
    void Start() {
        if (GetParam().registered)
            StartRegisteredWithDamagedTiles();
        else
            StartWithLooseContainer();
    }
};

using platform::FaultKind;

INSTANTIATE_TEST_SUITE_P(Kinds, WriteFailureTest,
                         ::testing::Values(WriteFailureCase{FaultKind::Create, false},
                                           WriteFailureCase{FaultKind::Write, false},
                                           WriteFailureCase{FaultKind::Rename, false},
                                           WriteFailureCase{FaultKind::MakeDirectory, false},
                                           WriteFailureCase{FaultKind::Create, true},
                                           WriteFailureCase{FaultKind::Write, true},
                                           WriteFailureCase{FaultKind::Create, false, true},
                                           WriteFailureCase{FaultKind::Write, false, true}),
                         [](const ::testing::TestParamInfo<WriteFailureCase>& param) {
                             std::string name = KindName(param.param.kind);
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name + (param.param.namedTemporaries ? "_named" : "") +
                                    (param.param.registered ? "_recut" : "");
                         });

TEST_P(WriteFailureTest, EveryFailureEndsClearlyAndTheNextStartRecovers) {
    const WriteFailureCase& c = GetParam();
    platform::UseNamedTemporaries(c.namedTemporaries);
    const std::size_t kind = std::size_t(c.kind);

    // A clean run: how many operations of the kind it makes before the board.
    Start();
    const Outcome clean = RunGame();
    ExpectRegisteredAndPlayed(clean);
    const int count = clean.operationsByChoice[kind];
    ASSERT_GT(count, 0);

    std::map<std::string, int> shown;
    for (int n = 1; n <= count; ++n) {
        if (!SweepTries(n, count)) continue;
        SCOPED_TRACE(std::string(KindName(c.kind)) + " " + std::to_string(n) + " of " +
                     std::to_string(count));
        Start();
        const Outcome failed = RunGame(Fault{c.kind, n});
        ++shown[ExpectFailureShown(failed, {KindName(c.kind)})];
        ExpectNothingHalfWritten();

        const Outcome again = RunGame();
        ExpectRegisteredAndPlayed(again);
        EXPECT_FALSE(again.cutOperations.empty()) << "the tiles were not cut again";
        if (HasFailure()) break;
    }
    std::printf("%s%s: %d cases\n", KindName(c.kind), c.registered ? " (tiles cut again)" : "",
                count);
    for (const auto& [how, times] : shown) std::printf("  %s: %d\n", how.c_str(), times);
}

}  // namespace
}  // namespace faultstest
