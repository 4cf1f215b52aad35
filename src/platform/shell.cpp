#include "platform/shell.h"

namespace velko::platform {

bool is_valid_event_name(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '/' || c == ':' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace velko::platform
