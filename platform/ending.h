// Ways the host asks the program to end from outside: a signal that can be caught (SIGTERM,
// SIGINT, SIGHUP, SIGQUIT) or the window's display going away. Each is noted at once and
// acted on at the program's next poll, wait or piece of long work, where the program ends
// as it does when its window is closed: through EndProgram with exit code 0, so that
// whatever it was in the middle of is put back on the way out.
#pragma once

namespace platform {

// Notes that the program is to end; safe to call from a signal handler.
void RequestEnd();
// Ends the program (EndProgram(0)) when that was requested since the program began.
void EndIfRequested();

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
