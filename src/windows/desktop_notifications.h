// Raises what a page has to tell the user as a desktop notification while the main window is hidden: during a
// broadcast the main window's page keeps working out of sight, and its toasts would reach nobody. A page
// raises "desktop-notification" with {"body", "title", "level", "window"}; the toast in the page stays as it is.
#pragma once

#include <string>

#include "platform/shell.h"

namespace velko {

inline constexpr const char* desktop_notification_event = "desktop-notification";

// Listener of "desktop-notification"; registered by setup for events from any source.
void on_desktop_notification(const ShellHandle& shell, const std::string& payload_text);

}  // namespace velko
