/*
 * Makes a chosen file operation fail on request: InjectFault arms a countdown for a kind, FaultNow
 * steps it, and one static object holds the state for both.
 */
#include "test_faults.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "files_internal.h"

namespace platform {

namespace {

struct Faults {
    std::array<int, 5> countdown{};  // 0: disarmed
    std::array<int, 5> made{};       // operations of each kind since ClearFaults
    bool namedTemporaries = false;
};

Faults& F() {
    static Faults faults;
    return faults;
}

}  // namespace

namespace files {

// The tally grows even with nothing armed. Armed with 3, the countdown goes 2, 1, 0: only the
// third call returns true, and the kind is then disarmed.
bool FaultNow(FaultKind kind) {
    ++F().made[std::size_t(kind)];
    int& n = F().countdown[std::size_t(kind)];
    if (n == 0) return false;
    return --n == 0;
}

bool NamedTemporaries() {
    return F().namedTemporaries;
}

}  // namespace files

void InjectFault(FaultKind kind, int n) {
    F().countdown[std::size_t(kind)] = std::max(n, 0);
}
void ClearFaults() {
    F().countdown.fill(0);
    F().made.fill(0);
}
int FaultableOperations(FaultKind kind) {
    return F().made[std::size_t(kind)];
}
void UseNamedTemporaries(bool named) {
    F().namedTemporaries = named;
}

}  // namespace platform
