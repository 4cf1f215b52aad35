#include "platform/shell.h"

#include "lib/text.h"

namespace velko::platform {

bool is_valid_event_name(const std::string& name) {
    if (name.empty() || name.size() > max_event_name_bytes) return false;
    for (char c : name) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '/' || c == ':' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

std::optional<std::string> event_name_fault(const std::string& name) {
    if (name.size() > max_event_name_bytes)
        return format("Event name must be at most {} bytes long.", max_event_name_bytes);
    if (!is_valid_event_name(name)) return "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
    return std::nullopt;
}

}  // namespace velko::platform
