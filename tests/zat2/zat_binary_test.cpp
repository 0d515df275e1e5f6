// The real zat binary: exit codes and streams of the command line, and play in a real
// window on a virtual X display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/zat2/zat2_fixture.h"

// POSIX leaves the declaration of this variable to the program that uses it. Spawn hands it to the
// child, which so inherits the environment of the test.
extern char** environ;

namespace {

using namespace zat2test;

struct Result {
    // It also stays empty when the program could not be started or died of a signal, so comparing
    // it with an expected code fails in those cases too.
    std::optional<int> code;  // nullopt: it did not end in time and was killed
    std::string out;
    std::string err;
};

// Starts a program with its output in files and waits at most `seconds` for it.
Result Spawn(const std::vector<std::string>& argv, const std::filesystem::path& scratch,
             double seconds) {
    // The names are fixed and the files are truncated on opening, so a second Spawn in the same
    // directory replaces the output of the first. The Result holds the text itself and is not
    // affected.
    const auto outFile = scratch / "stdout.txt";
    const auto errFile = scratch / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which outlives the call. The null pointer added
    // afterwards marks the end of the list for posix_spawnp.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Result r;
    if (spawned != 0) return r;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        // WNOHANG makes waitpid return at once while the child still runs, so the loop can watch
        // the deadline as well.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
            break;
        }
        // The second waitpid blocks until the killed child is reaped, so no zombie stays behind.
        // The code is left empty on this way out.
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.out = testsupport::ReadText(outFile);
    r.err = testsupport::ReadText(errFile);
    return r;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // The last entry has no colon after it: find then gives npos and min turns that into the
    // length. With "/usr/bin:/bin" the rounds start at 0 and 9, and 14 ends the loop.
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        if (::access((dirs.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

TEST(ZatBinaryTest, ExitCodesAndStreams) {
    testsupport::TempDir scratch;
    const Result help = Spawn({ZAT_BINARY, "--help"}, scratch.path(), 30);
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Usage: zat"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const Result wrong = Spawn({ZAT_BINARY, "pack"}, scratch.path(), 30);
    EXPECT_EQ(wrong.code, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_NE(wrong.err.find("zat: "), std::string::npos);

    testsupport::WriteBytes(scratch / "bad.zat", Bytes{'D', 'L', 'Z', 'A', 'T', 'S'});
    const Result damaged =
        Spawn({ZAT_BINARY, "info", (scratch / "bad.zat").string()}, scratch.path(), 30);
    // A file that cannot be used gives 1, a command line that cannot be understood gives 2.
    EXPECT_EQ(damaged.code, 1);
    EXPECT_NE(damaged.err.find("damaged"), std::string::npos) << damaged.err;
}

TEST(ZatBinaryTest, PlayInAWindowRunsItsPassesAndEnds) {
    if (!OnPath("xvfb-run") || !OnPath("Xvfb")) GTEST_SKIP() << "no virtual X display here";
    testsupport::TempDir scratch;
    testsupport::WriteBytes(scratch / "anim.zat", PatternContainer(5, 78, 65, TestPalette(2)));
    // With -a xvfb-run looks for a free display number itself, so a display already in use does
    // not make the test fail.
    const Result r = Spawn({"xvfb-run", "-a", ZAT_BINARY, "play", (scratch / "anim.zat").string(),
                            "--delay", "0.05", "--repeat", "2"},
                           scratch.path(), 60);
    EXPECT_EQ(r.code, 0) << r.err;
    // The container's directory gained nothing but the captured output.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(scratch.path()))
        names.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"anim.zat", "stderr.txt", "stdout.txt"}));
}

}  // namespace
