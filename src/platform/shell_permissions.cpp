#include "platform/shell_permissions.h"

#include <algorithm>
#include <optional>

namespace velko::platform {

namespace {
struct Grant {
    std::string_view command;
    std::optional<ShellService> needs;  // none: a core group of the shell
};

// The shell commands the bridge offers today; each stays refused until granted here.
constexpr Grant granted[] = {
    {"event:listen", std::nullopt},      {"event:unlisten", std::nullopt},
    {"event:emit", std::nullopt},        {"app:version", std::nullopt},
    {"window:start_dragging", std::nullopt}, {"os:platform", ShellService::os_facts},
};
}  // namespace

bool shell_command_permitted(std::string_view command, std::span<const ShellService> services) {
    for (const auto& grant : granted) {
        if (grant.command != command) continue;
        return !grant.needs || std::find(services.begin(), services.end(), *grant.needs) != services.end();
    }
    return false;
}

}  // namespace velko::platform
