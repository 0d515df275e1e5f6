// For tests: the game put back as a new process finds it. A file of its own, so that the
// game's executable, which never calls it, does not carry it.
#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/main.h"

namespace zatpuzzl {

void ResetForTesting() {
    zat2::ResetForTesting();
}

}  // namespace zatpuzzl
