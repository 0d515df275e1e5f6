// A real full disk: a small file system mounted on the working directory, one size after
// another from just above the container until a registration fits. There the disk fills
// wherever it happens to, most often when a file's last bytes leave the buffers as it is
// closed, which no injected fault reaches. The same promises hold as for the injected
// faults. Mounting needs the privilege to do so; without it the test is skipped.
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "tests/faults/faults_fixture.h"

namespace faultstest {
namespace {

class FullDiskTest : public FaultsTest, public ::testing::WithParamInterface<bool> {
  protected:
    bool Mount(const std::string& options, unsigned long flags = 0) {
        return ::mount("tmpfs", dir().c_str(), "tmpfs", flags, options.c_str()) == 0;
    }
    // Lets the size be changed while files lie on it.
    bool Resize(int kilobytes) {
        return Mount("size=" + std::to_string(kilobytes) + "k", MS_REMOUNT);
    }
};

// Unmounts when the test leaves, however it leaves, so that the directory can be removed.
struct Unmount {
    const std::filesystem::path& directory;
    ~Unmount() { ::umount(directory.c_str()); }
};

INSTANTIATE_TEST_SUITE_P(Writing, FullDiskTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "NamedTemporaries" : "Nameless");
                         });

TEST_P(FullDiskTest, EverySizeTooSmallEndsClearlyAndTheNextStartRecovers) {
    platform::UseNamedTemporaries(GetParam());
    constexpr int kRoomy = 4096;
    if (!Mount("size=" + std::to_string(kRoomy) + "k"))
        GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    const Unmount unmount{dir()};

    std::map<std::string, int> shown;
    const int smallest = int(container().size() / 4096 + 2) * 4;
    int kilobytes = smallest;
    for (;; kilobytes += 4) {
        SCOPED_TRACE(std::to_string(kilobytes) + " KB");
        ASSERT_TRUE(Resize(kRoomy));
        StartWithLooseContainer();
        ASSERT_TRUE(Resize(kilobytes));
        const Outcome failed = RunGame();
        ASSERT_TRUE(Resize(kRoomy));
        if (failed.boardUp) {
            ExpectRegisteredAndPlayed(failed);
            break;
        }
        ++shown[ExpectFailureShown(failed, {"create", "write"})];
        ExpectNothingHalfWritten();
        const Outcome again = RunGame();
        ExpectRegisteredAndPlayed(again);
        if (HasFailure()) break;
    }
    std::printf("disk sizes from %d KB to %d KB\n", smallest, kilobytes);
    for (const auto& [how, times] : shown) std::printf("  %s: %d\n", how.c_str(), times);
    if (!HasFailure()) {
        EXPECT_GT(kilobytes, smallest) << "no size was too small";
    }
}

}  // namespace
}  // namespace faultstest
