#include "platform/shell_permissions.h"

#include <algorithm>
#include <optional>

#include "config/build_config.h"

namespace velko::platform {

namespace {
// The service whose registration a command group needs; none for the shell's core groups.
std::optional<ShellService> service_of(std::string_view command) {
    std::string_view group = command.substr(0, command.find('.'));
    if (group == "os") return ShellService::os_facts;
    if (group == "opener") return ShellService::opener;
    if (group == "dialog") return ShellService::dialogs;
    if (group == "http") return ShellService::http_client;
    if (group == "updater") return ShellService::updater;
    return std::nullopt;
}
}  // namespace

bool shell_command_permitted(std::string_view command, std::span<const ShellService> services) {
    if (!config::shell_command_allowed(command)) return false;
    auto needs = service_of(command);
    return !needs || std::find(services.begin(), services.end(), *needs) != services.end();
}

}  // namespace velko::platform
