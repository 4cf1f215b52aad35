// The setup hook: everything that lives for the whole process, prepared once on the UI thread when the run
// loop is ready, in an order that makes every listener exist before anything can raise its event.
#pragma once

#include "lib/result.h"
#include "platform/shell.h"

namespace velko {

Result<void> setup_app(const ShellHandle& shell);

// The two start windows, exactly as setup builds them.
platform::WindowOptions main_window_options();
platform::WindowOptions launch_window_options();

// The handler attached to the window "main".
void on_main_window_event(const ShellHandle& shell, platform::WindowEventKind kind);

}  // namespace velko
