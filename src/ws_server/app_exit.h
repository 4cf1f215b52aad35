// The run loop's event callback: at the final exit step the hub stops restarting the media server and
// every child process it started is terminated.
#pragma once

#include "platform/shell.h"

namespace velko {

void on_app_exit(const ShellHandle& shell, platform::RunEvent event);

}  // namespace velko
