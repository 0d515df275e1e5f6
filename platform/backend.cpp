/*
 * Holds the one installed backend as a plain pointer it never deletes; asking while none is
 * installed aborts.
 */
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
Backend* installed = nullptr;
}

void SetBackend(Backend* backend) {
    installed = backend;
}

Backend& CurrentBackend() {
    if (!installed) {
        std::fputs("zatpuzzle: no platform backend installed\n", stderr);
        std::abort();
    }
    return *installed;
}

}  // namespace platform
