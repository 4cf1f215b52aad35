// The window commands the start-up hand-over needs: the launch page shows the main window and closes
// itself, and every page asks which window it is in.
#pragma once

#include "lib/dispatcher.h"

namespace velko {

void show_main_window(CommandCall& call);
void close_launch_window(CommandCall& call);
void get_current_window_name(CommandCall& call);

}  // namespace velko
