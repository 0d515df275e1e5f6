// The reasons the file layer gives for refusing a name, in words that end up in reports.
#include <string>

#include "platform/files/files.h"

namespace platform {

namespace {

class RefusalCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "zat files"; }
    std::string message(int value) const override {
        switch (FileRefusal(value)) {
            case FileRefusal::LinkInTheWay:
                return "a symbolic link is in the way";
            case FileRefusal::NotRegular:
                return "not a regular file";
        }
        return "refused";
    }
};

}  // namespace

std::error_code MakeErrorCode(FileRefusal refusal) {
    static const RefusalCategory category;
    return {int(refusal), category};
}

}  // namespace platform
