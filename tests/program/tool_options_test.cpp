// The small tools' command lines: --help answers on standard output, anything else that is
// no operand is refused, and neither touches the file system.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

// Crosses each small tool with each command line of a table and checks the exit code, both output
// streams and the working directory. RunTool spawns the program, waits for it and hands back a
// ToolRun; the test then judges that result. Each pair gets two fresh temporary directories, one
// to run in and one for the captured output, so the first can be required to stay empty.
extern char** environ;

namespace {

struct ToolRun {
    // Stays -1 when the tool could not be started or was ended by a signal; no case expects that,
    // so the test fails.
    int code = -1;
    std::string out;
    std::string err;
};

// Runs a tool without a shell in `cwd`, its output kept in files beside it.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                const testsupport::TempDir& cwd, const testsupport::TempDir& logs) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of all, which must stay unchanged until the spawn.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = (logs / "out").string(), err = (logs / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they are added: it changes directory first,
    // then opens the logs. The test's own working directory is not affected.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ToolRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waiting for the tool to end also means its output is complete before the logs are read.
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.code = WEXITSTATUS(status);
    run.out = testsupport::ReadText(out);
    run.err = testsupport::ReadText(err);
    return run;
}

TEST(ToolOptions, HelpAnswersAndUnknownOptionsAreRefusedWithoutTouchingFiles) {
    const struct {
        const char* tool;
        std::string program;
        std::vector<std::string> operands;  // as many as the tool takes
    } tools[] = {
        {"make-title", MAKE_TITLE_PATH, {"a"}},
        {"make-demo", MAKE_DEMO_PATH, {"a"}},
        {"make-pictures", MAKE_PICTURES_PATH, {"a", "b"}},
    };
    const struct {
        const char* what;
        std::vector<std::string> args;  // put before the operands
        bool withOperands;
        int code;
    } cases[] = {
        {"--help alone", {"--help"}, false, 0},
        {"-h with the operands", {"-h"}, true, 0},
        {"an unknown long option", {"--frob"}, true, 2},
        {"an unknown short option", {"-x"}, true, 2},
        {"no operands", {}, false, 2},
        {"one operand too many", {"extra"}, true, 2},
    };
    for (const auto& t : tools)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(t.tool) + ": " + c.what);
            testsupport::TempDir cwd, logs;
            // The case's words come first: for make-pictures, one operand too many gives extra a
            // b, three where two are taken.
            std::vector<std::string> args = c.args;
            if (c.withOperands) args.insert(args.end(), t.operands.begin(), t.operands.end());
            const ToolRun run = RunTool(t.program, args, cwd, logs);
            EXPECT_EQ(run.code, c.code) << run.err;
            // Usage that was asked for belongs on standard output, usage after a refusal on
            // standard error; the other stream must stay empty.
            const std::string& usage = c.code == 0 ? run.out : run.err;
            EXPECT_NE(usage.find(std::string("usage: ") + t.tool), std::string::npos) << usage;
            EXPECT_EQ(c.code == 0 ? run.err : run.out, "");
            EXPECT_TRUE(std::filesystem::is_empty(cwd.path())) << "the tool made files";
        }
}

}  // namespace
