#include "ws_server/app_exit.h"

#include "account/account_manager.h"
#include "ws_server/sibling_processes.h"

namespace velko {

void on_app_exit(const ShellHandle& shell, platform::RunEvent event) {
    if (event != platform::RunEvent::final_exit) return;
    // A sign-in whose write failed gets its last try before the process ends.
    write_account_before_exit(shell);
    if (auto hub = shell->state<WsHub>()) terminate_all_children(*hub);
}

void resume_after_cancelled_exit(const ShellHandle& shell) {
    auto hub = shell->state<WsHub>();
    if (!hub) return;
    hub->shutting_down.store(false);
    start_media_server(hub);
}

}  // namespace velko
