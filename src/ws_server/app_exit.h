// The run loop's event callback: at the final exit step an account that has not reached its store is written
// once more, the hub stops restarting the media server and every child process it started is terminated.
#pragma once

#include "platform/shell.h"

namespace velko {

void on_app_exit(const ShellHandle& shell, platform::RunEvent event);
// Undoes the final exit step when the exit it prepared did not happen (an update installer that failed to
// start): the hub takes its children again and the media server starts anew.
void resume_after_cancelled_exit(const ShellHandle& shell);

}  // namespace velko
