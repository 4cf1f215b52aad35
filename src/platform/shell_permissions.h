// Which of the shell's own page commands (events, application facts, dragging) the pages may call. The
// application's own commands go through the dispatcher and are not governed here.
#pragma once

#include <span>
#include <string_view>

#include "platform/app.h"

namespace velko::platform {

// True when the pages may call the shell command, given the services that were registered.
bool shell_command_permitted(std::string_view command, std::span<const ShellService> services);

}  // namespace velko::platform
