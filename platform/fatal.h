// How the program ends: normally with an exit code, or through the one fatal path for a
// failure that nothing handles.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Thrown to end the program from anywhere; caught by RunProgram.
struct ProgramEnd {
    int exitCode = 0;
};

// Thrown by Fatal; caught by RunProgram.
struct FatalError {
    std::string message;
};

[[noreturn]] void EndProgram(int exitCode);

// Ends the program with "Cannot <operation> <file>: <reason>", shown in the window and on
// standard error, after the display is restored.
[[noreturn]] void Fatal(std::string_view operation, std::string_view file, std::string_view reason);

// Ends the program through Fatal ("Cannot <operation> <name>: <reason>") when `error` is set.
void Check(std::error_code error, std::string_view operation, std::string_view name);

// Runs the program's body on the installed backend and returns its exit code: the code
// given to EndProgram, 0 when the body returns, 1 after a fatal error. Files left open are
// closed. While it runs, SIGTERM, SIGINT, SIGHUP and SIGQUIT end the program at its next
// poll or wait as a closed window does (see RequestEnd below).
int RunProgram(const std::function<void()>& body);

// Ways the host asks the program to end from outside: a signal that can be caught (SIGTERM,
// SIGINT, SIGHUP, SIGQUIT) or the window's display going away. Each is noted at once and
// acted on at the program's next poll, wait or piece of long work, where the program ends
// as it does when its window is closed: through EndProgram with exit code 0, so that
// whatever it was in the middle of is put back on the way out.

// Notes that the program is to end; safe to call from a signal handler.
void RequestEnd();
// Ends the program (EndProgram(0)) when that was requested since the program began.
void EndIfRequested();
// Forgets a request to end that was not acted on yet.
void ForgetEndRequest();

// While one lives, the four signals are caught and turned into RequestEnd; the handlers
// that were there before come back when it goes, and no request is left over.
class CatchEndSignals {
  public:
    CatchEndSignals();
    ~CatchEndSignals();
    CatchEndSignals(const CatchEndSignals&) = delete;
    CatchEndSignals& operator=(const CatchEndSignals&) = delete;
};

}  // namespace platform
