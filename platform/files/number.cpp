/*
 * Closes or drops a held file number once, with zero marking it as gone.
 */
#include "platform/files/number.h"

#include "platform/files/files.h"

namespace platform {

FileNumber::~FileNumber() {
    // More exceptions in flight than at construction means this scope is being unwound.
    if (std::uncaught_exceptions() > unwinding_) {
        Discard();
    } else {
        Close();
    }
}

std::error_code FileNumber::Close() {
    const int number = number_;
    number_ = 0;
    return number != 0 ? platform::Close(number) : std::error_code();
}

void FileNumber::Discard() {
    if (number_ != 0) platform::Discard(number_);
    number_ = 0;
}

}  // namespace platform
