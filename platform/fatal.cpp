#include "platform/fatal.h"

#include <signal.h>

#include <array>
#include <cstdio>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/keyboard.h"

namespace platform {

void EndProgram(int exitCode) {
    throw ProgramEnd{exitCode};
}

void Fatal(std::string_view operation, std::string_view file, std::string_view reason) {
    std::string message = "Cannot ";
    message.append(operation);
    message += " \"";
    message.append(file);
    message += "\": ";
    message.append(reason);
    throw FatalError{message};
}

void Check(std::error_code error, std::string_view operation, std::string_view name) {
    if (error) Fatal(operation, name, error.message());
}

namespace {

void ReportFatal(const std::string& message) {
    std::fprintf(stderr, "zatpuzzle: %s\n", message.c_str());
    // Restore a plain text screen and show the message there as well.
    SetBlanked(false);
    ConsoleTextMode();
    ConsoleColour(12);
    ConsolePrint("ZAT puzzle stopped:", true);
    ConsoleColour(15);
    ConsolePrint(message.substr(0, 80 * 20), true);
    ConsoleColour(7);
    ConsolePrint("", true);
    ConsolePrint("Press a key to leave.", true);
    ClearKeyBuffer();
    CurrentBackend().ShowFatal(message);
}

}  // namespace

int RunProgram(const std::function<void()>& body) {
    // A signal to end is taken like a closed window, so the program unwinds the same way.
    const CatchEndSignals catching;
    int code = 0;
    try {
        body();
    } catch (const ProgramEnd& end) {
        code = end.exitCode;
    } catch (const FatalError& error) {
        CloseAllFiles();
        try {
            ReportFatal(error.message);
        } catch (const ProgramEnd&) {
            // The window was closed while the message was shown.
        }
        code = 1;
    }
    CloseAllFiles();
    return code;
}

namespace {

constexpr std::array<int, 4> kEndSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

volatile sig_atomic_t endRequested = 0;
std::array<struct sigaction, kEndSignals.size()> previous{};
int catching = 0;

void OnEndSignal(int) {
    endRequested = 1;
}

}  // namespace

void RequestEnd() {
    endRequested = 1;
}

void ForgetEndRequest() {
    endRequested = 0;
}

void EndIfRequested() {
    if (endRequested) {
        endRequested = 0;
        EndProgram(0);
    }
}

CatchEndSignals::CatchEndSignals() {
    if (catching++ > 0) return;
    endRequested = 0;
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // A wait on the host is not cut short with an error; the request is seen at the next
    // poll, at most a few milliseconds later.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        sigaction(kEndSignals[i], &action, &previous[i]);
}

CatchEndSignals::~CatchEndSignals() {
    if (--catching > 0) return;
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        sigaction(kEndSignals[i], &previous[i], nullptr);
    endRequested = 0;
}

}  // namespace platform
