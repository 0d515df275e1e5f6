/*
 * Keeps one fault plan for the whole process, which FaultNow counts in and counts down.
 */
#include <cstddef>

#include "platform/files/files_internal.h"

namespace platform::files {

FaultPlan& Faults() {
    static FaultPlan plan;
    return plan;
}

bool FaultNow(FaultKind kind) {
    ++Faults().made[std::size_t(kind)];
    int& n = Faults().countdown[std::size_t(kind)];
    if (n == 0) return false;
    // Armed with 2, the first call leaves 1 and passes; the second reaches 0, fails and so disarms
    // itself.
    return --n == 0;
}

bool NamedTemporaries() {
    return Faults().namedTemporaries;
}

}  // namespace platform::files
