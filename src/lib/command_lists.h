// Every area lists its own page commands; the dispatcher joins the lists into one table.
#pragma once

#include <span>

#include "lib/dispatcher.h"

namespace velko {

std::span<const CommandEntry> account_commands();   // src/account
std::span<const CommandEntry> window_commands();    // src/windows
std::span<const CommandEntry> general_commands();   // src/commands
std::span<const CommandEntry> font_commands();      // src/commands
std::span<const CommandEntry> input_commands();     // src/commands
std::span<const CommandEntry> hub_commands();       // src/ws_server
std::span<const CommandEntry> capture_commands();   // src/remote_capture
std::span<const CommandEntry> material_commands();  // src/material
std::span<const CommandEntry> update_commands();    // src/updater

}  // namespace velko
