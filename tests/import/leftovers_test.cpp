// The zat program leaves nothing behind and gives consistent answers: two imports into one
// directory at once, the scratch folders of importers that were killed, and zat play ended
// by any of the ending signals.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/import/import_fixture.h"

extern char** environ;

namespace importtest {
namespace {

namespace fs = std::filesystem;

// Starts the zat program with `args`, its standard output and error into `log` and the
// variables `extra` ("NAME=value") added to the environment; the pid.
pid_t StartZat(const std::vector<std::string>& args, const fs::path& log,
               const std::vector<std::string>& extra = {}) {
    std::vector<std::string> words = {ZAT_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env(extra);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
}

int ExitCode(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(ImportTest, TwoImportsAtOnceIntoOneDirectoryEndAsTwoContainers) {
    const testsupport::TempDir clips, home;
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25", "-t", "4",
                        "-pix_fmt", "yuv420p", (clips / "clip.mp4").string()}));
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + home.path().string()};
    const std::vector<std::string> args = {"import", "-q", (clips / "clip.mp4").string(),
                                           "--install", "--title", "Clip"};
    const pid_t first = StartZat(args, clips / "first.log", env);
    const pid_t second = StartZat(args, clips / "second.log", env);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(ExitCode(first), 0) << testsupport::ReadText(clips / "first.log");
    EXPECT_EQ(ExitCode(second), 0) << testsupport::ReadText(clips / "second.log");
    const fs::path game = home / "zatpuzzle";
    EXPECT_EQ(Listing(game), (std::vector<std::string>{"clip", "clip.set", "clip2", "clip2.set"}));
    for (const char* c : {"clip/clip.zat", "clip2/clip2.zat"}) {
        SCOPED_TRACE(c);
        const Container got = ReadContainer(game / c);
        EXPECT_TRUE(got.sound) << got.problem;
        EXPECT_EQ(got.frames.size(), 40u);
    }
}

// A process that has ended: the number on scratch names nobody is writing any more.
pid_t DeadProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(ImportTest, TheScratchFoldersOfKilledImportersAreSweptByTheNextImport) {
    const testsupport::TempDir d;
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1",
                        (d / "red.png").string()}));
    fs::create_directory(d / "out");
    const fs::path dead = d / "out" / (".zat-import-" + std::to_string(DeadProcess()) + "-Q1w2E3");
    fs::create_directory(dead);
    testsupport::WriteText(dead / "F00001.PCX", "half a frame");
    // One of a running program stays: process 1 runs as long as the machine does.
    fs::create_directory(d / "out" / ".zat-import-1-Q1w2E3");
    const Outcome o = Zat({"import", "-q", (d / "red.png").string(), "-o", (d / "out").string()});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(Listing(d / "out"), (std::vector<std::string>{".zat-import-1-Q1w2E3", "red.zat"}));
}

// zat play on a window that shows nowhere, ended by each signal: its scratch directory goes.
TEST_F(ImportTest, PlayEndedByAnyEndingSignalLeavesNoScratchDirectory) {
    const testsupport::TempDir d;
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1",
                        (d / "red.png").string()}));
    ASSERT_EQ(Zat({"import", "-q", (d / "red.png").string(), "-o", (d / "red.zat").string()}).code,
              0);
    fs::create_directory(d / "tmp");
    const std::vector<std::string> env = {"TMPDIR=" + (d / "tmp").string(),
                                          "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    for (const int signal : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(::strsignal(signal));
        const pid_t pid =
            StartZat({"play", (d / "red.zat").string(), "--repeat", "0"}, d / "play.log", env);
        ASSERT_GT(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (fs::is_empty(d / "tmp") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(fs::is_empty(d / "tmp")) << testsupport::ReadText(d / "play.log");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(pid, signal);
        EXPECT_EQ(ExitCode(pid), 0) << testsupport::ReadText(d / "play.log");
        EXPECT_TRUE(fs::is_empty(d / "tmp")) << Listing(d / "tmp").front();
    }
}

}  // namespace
}  // namespace importtest
