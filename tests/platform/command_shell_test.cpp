// Programs run beside this one and host files copied in: what comes back from them, how
// they end, and that a copy creates its scratch file afresh.
#include "platform/command_shell.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/files/files.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Polls until the command ended; false when it did not within 10 s.
bool Finished(platform::Command& c) {
    // The steady clock keeps the limit at 10 s even if the system time is changed meanwhile.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Polls before looking at the clock, so a command that has already ended counts as finished
    // however late the call comes.
    while (!c.Poll())
        if (Clock::now() > deadline) return false;
        else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

TEST(CommandShellTest, AProgramsOutputErrorsAndExitComeBackWithoutAShell) {
    // The last case kills itself with a signal and so has no exit status of its own; exitCode()
    // gives -1 for that.
    const struct {
        std::vector<std::string> argv;
        int exit;
        std::string out, err;
    } cases[] = {
        {{"/bin/sh", "-c", "printf 'a b'; printf oops >&2; exit 3"}, 3, "a b", "oops"},
        // The words are given as they are: no shell reads the second one.
        {{"/bin/echo", "$HOME; rm -rf x", "*"}, 0, "$HOME; rm -rf x *\n", ""},
        {{"/bin/sh", "-c", "kill -KILL $$"}, -1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.back());
        std::string problem;
        auto command = platform::Command::Start(c.argv, problem);
        ASSERT_TRUE(command) << problem;
        ASSERT_TRUE(Finished(*command));
        EXPECT_EQ(command->exitCode(), c.exit);
        EXPECT_EQ(command->output(), c.out);
        EXPECT_EQ(command->errors(), c.err);
    }
    std::string problem;
    // A program that can't be started is reported by Start itself, with a null result and the
    // system's error text, not by a later exit code.
    EXPECT_FALSE(platform::Command::Start({"/nonexistent/zat"}, problem));
    EXPECT_EQ(problem, "No such file or directory");
}

TEST(CommandShellTest, AProgramThatWillNotEndIsEndedWhenDropped) {
    std::string problem;
    // It ignores SIGTERM, so only the SIGKILL after the grace ends it.
    auto command =
        platform::Command::Start(
            {"/bin/sh", "-c", "trap '' TERM; echo ready; while :; do sleep 1; done"}, problem);
    ASSERT_TRUE(command) << problem;
    // Kept for the check at the end, when the command object is gone.
    const pid_t pid = command->pid();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (command->output().empty() && Clock::now() < deadline) EXPECT_FALSE(command->Poll());
    // "ready" is printed after the trap is set. Ending the shell any sooner could let SIGTERM kill
    // it, and the forced end would go untested.
    ASSERT_EQ(command->output(), "ready\n");
    const auto before = Clock::now();
    command->End(std::chrono::milliseconds(200));
    // The grace is 200 ms; the wide limit allows for a slow machine but still catches a wait for
    // the endless loop.
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(command->exitCode(), -1);
    EXPECT_TRUE(command->Poll());
    command.reset();
    // Signal 0 only asks whether the process exists. A killed child that nobody has waited for
    // still counts, so this also shows that it was reaped.
    EXPECT_NE(::kill(pid, 0), 0);
}

class CopyTest : public testsupport::HeadlessTest {};

TEST_F(CopyTest, AFileIsCopiedAndPlacedNeverOverAnother) {
    const testsupport::TempDir other;
    testsupport::WriteText(other / "clip.zat", "contents");
    testsupport::WriteText(dir() / "taken.zat", "mine");
    std::string problem;
    auto copy = platform::Copy::Start(other / "clip.zat", problem);
    ASSERT_TRUE(copy) << problem;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!copy->Poll() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Polling again after the end must still give true, as the loop may already have seen it.
    ASSERT_TRUE(copy->Poll());
    EXPECT_EQ(copy->problem(), "");
    EXPECT_EQ(testsupport::ReadText(dir() / copy->scratch()), "contents");
    // A refused Place leaves the copy usable: the same object is placed under a free name below.
    EXPECT_EQ(copy->Place("taken.zat"), std::errc::file_exists);
    EXPECT_EQ(testsupport::ReadText(dir() / "taken.zat"), "mine");
    // Place returns an error code, so false means success.
    EXPECT_FALSE(copy->Place("new.zat"));
    // Dropped before the directory is listed, so that a scratch file left behind would show among
    // the names.
    copy.reset();
    EXPECT_EQ(testsupport::ReadText(dir() / "new.zat"), "contents");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir())) names.push_back(e.path().filename());
    // Directory iteration has no set order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"new.zat", "taken.zat"}));
}

TEST_F(CopyTest, WhatIsNoRegularFileIsNotCopied) {
    const testsupport::TempDir other;
    // Opening a pipe for reading normally blocks until a writer comes, so a Start that simply
    // opened its source would hang here.
    ASSERT_EQ(::mkfifo((other / "pipe.zat").c_str(), 0600), 0);
    fs::create_directory(other / "folder.zat");
    for (const char* name : {"pipe.zat", "folder.zat", "missing.zat"}) {
        SCOPED_TRACE(name);
        std::string problem;
        EXPECT_FALSE(platform::Copy::Start(other / name, problem));
        EXPECT_NE(problem, "");
    }
    // A refused source leaves no scratch file.
    EXPECT_TRUE(fs::is_empty(dir()));
}

}  // namespace
