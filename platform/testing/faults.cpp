#include "platform/testing/faults.h"

#include <algorithm>
#include <cstddef>

#include "platform/files/files_internal.h"

namespace platform {

namespace {

// The file layer's kinds are listed in the same order as these.
std::size_t Index(FaultKind kind) {
    return std::size_t(kind);
}

}  // namespace

void InjectFault(FaultKind kind, int n) {
    files::Faults().countdown[Index(kind)] = std::max(n, 0);
}
void ClearFaults() {
    files::Faults().countdown.fill(0);
    files::Faults().made.fill(0);
}
int FaultableOperations(FaultKind kind) {
    return files::Faults().made[Index(kind)];
}
void UseNamedTemporaries(bool named) {
    files::Faults().namedTemporaries = named;
}

}  // namespace platform
