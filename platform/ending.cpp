#include "ending.h"

#include <signal.h>

#include <array>

#include "fatal.h"

namespace platform {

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
