#include "fatal.h"

#include <cstdio>

#include "backend.h"
#include "console.h"
#include "display.h"
#include "ending.h"
#include "files.h"
#include "keyboard.h"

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

}  // namespace platform
