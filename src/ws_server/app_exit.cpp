#include "ws_server/app_exit.h"

#include "ws_server/sibling_processes.h"

namespace velko {

void on_app_exit(const ShellHandle& shell, platform::RunEvent event) {
    if (event != platform::RunEvent::final_exit) return;
    if (auto hub = shell->state<WsHub>()) terminate_all_children(*hub);
}

}  // namespace velko
