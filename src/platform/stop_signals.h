// The requests to end that come from outside the windows: a desktop log-out or shutdown (SIGTERM), a
// terminal's Ctrl-C (SIGINT) or a closed terminal (SIGHUP). Their default action ends the process on the
// spot, losing what the pages stored in the last seconds; the run loop ends through them the way a quit
// through the window does instead.
#pragma once

#include <string>

#include "lib/result.h"

namespace velko::platform {

// Catches the three signals from now on (once per process), all but those the process was started with
// ignored, which stay ignored. Each one caught makes the answered descriptor readable; the loop watches it
// and takes each signal with read_stop_signal. A SIGTERM or SIGINT after the first caught stop signal ends
// the process at once by its default action.
Result<int> watch_stop_signals();

// Reads one caught signal from the descriptor: its name ("SIGTERM"), or nothing when none is waiting.
std::string read_stop_signal(int read_fd);

}  // namespace velko::platform
