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
// Asked before anything closes the window "main" (its page, the window manager, the session ending): true lets
// it close, which ends the application; while a page holds the quit for its work, the window hides instead
// and the quit waits for the work.
bool on_main_window_close(const ShellHandle& shell);
// Attaches both to the window "main" when it exists.
void attach_main_window_handler(const ShellHandle& shell);

}  // namespace velko
