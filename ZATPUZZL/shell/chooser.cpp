#include "ZATPUZZL/shell/chooser.h"

namespace zatpuzzl {

// Placeholder until the listing and registration are written: nothing is ever chosen.
std::string ChooseAnimation() {
    return {};
}

}  // namespace zatpuzzl
