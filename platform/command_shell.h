// Work the program hands to the host beside its own: other programs started with an
// argument vector, their output and end collected without waiting, and host files copied
// into the working directory. Nothing here blocks the caller; everything started is ended
// and cleaned up when its owner goes, and when the program ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// The program `name` beside the running program's own, else `fallback` when that can be
// run; empty when neither can.
std::string ProgramBeside(const std::string& name, const std::string& fallback = {});

// A program running beside this one: standard input from /dev/null, standard output and
// error read as they come (the first 64 KB of each are kept). Its words reach it as they
// are: no shell sees them. Ended (SIGTERM, then SIGKILL) when dropped while running, and
// when this program ends; it is also asked to end should this program die.
class Command {
  public:
    // Starts argv[0] with `argv`; null with `problem` set when it cannot start.
    static std::unique_ptr<Command> Start(const std::vector<std::string>& argv,
                                          std::string& problem);
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // Reads what came; true once the program ended and all its output was read.
    bool Poll();
    // Ends the program: SIGTERM, and SIGKILL when it has not ended after `grace`. Waits.
    void End(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

    pid_t pid() const { return pid_; }
    const std::string& output() const { return out_.text; }
    const std::string& errors() const { return err_.text; }
    // The exit status once ended; -1 when a signal ended it.
    int exitCode() const { return exitCode_; }

  private:
    struct Stream {
        int fd = -1;
        std::string text;
    };
    Command() = default;
    static void Drain(Stream& s);
    bool Reap(bool wait);

    pid_t pid_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
    Stream out_, err_;
};

// A host file copied into the working directory, on a thread of its own: into an exclusive
// scratch file of a random name (created O_CREAT | O_EXCL | O_NOFOLLOW, so that nothing
// planted under a name is followed), put in place under its name only when asked.
class Copy {
  public:
    // Starts copying `from`; null with `problem` set when it is not a regular file or the
    // scratch file cannot be made.
    static std::unique_ptr<Copy> Start(const std::filesystem::path& from, std::string& problem);
    // Stops a copy still running and removes the scratch file (a copy placed keeps its name).
    ~Copy();
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    // True once the copy ended; `problem()` then says whether it failed.
    bool Poll();
    const std::string& problem() const;
    // The scratch file's name in the working directory, to look at before it is placed.
    const std::string& scratch() const;
    // Gives the finished copy the name `name` in the working directory, never over a file
    // that is there (std::errc::file_exists then); the error, if any.
    std::error_code Place(const std::string& name);

    struct State;

  private:
    explicit Copy(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// Removes what the copies and importers of programs no longer running left in `dir`
// (scratch names carry the number of the process that made them).
void SweepScratch(const std::filesystem::path& dir);

// A scratch name for this process: ".zat-KIND-PID-" followed by `tail`.
std::string ScratchName(const std::string& kind, const std::string& tail);

// Ends every command still running and stops every copy, removing their scratch files; run
// when the program ends.
void EndCommands();

}  // namespace platform
