// For tests: the slots put back as a new process finds them. A file of its own, so that a
// program that never calls it does not carry it.
#include "ZAT2/ZAT2.h"

namespace zat2 {

void ResetForTesting() {
    for (int slot = 0; slot < kSlotCount; ++slot) PlayerClose(slot);
}

}  // namespace zat2
