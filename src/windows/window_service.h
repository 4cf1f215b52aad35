// The window service: opens (or re-shows) windows that pages request with "request-create-window",
// answers with "create-window-result", records plugin windows and shows application windows once their
// page raises "window-ready". Setup registers both listeners with shell->listen for events from any
// source; they run on whatever thread raised the event, the UI thread included.
#pragma once

#include <string>

#include "platform/shell.h"

namespace velko {

void on_request_create_window(const ShellHandle& shell, const std::string& payload_text);
void on_window_ready(const ShellHandle& shell, const std::string& payload_text);

// The script that moves an open application page to a route without reloading it; when the page
// already shows that route it raises the window event "velko:route-repeated" with the route instead.
std::string hash_script(const std::string& route);

// The route written as a script string literal that no route can end.
std::string script_string_literal(const std::string& route);

}  // namespace velko
