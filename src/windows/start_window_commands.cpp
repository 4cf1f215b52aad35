#include "windows/start_window_commands.h"

#include "account/account_manager.h"

namespace velko {

// Window failures are swallowed: the page only learns the command's answer.
void show_main_window(CommandCall& call) {
    const auto& shell = call.shell();
    if (shell->window_exists("main")) {
        (void)shell->window_show("main");
        (void)shell->window_focus("main");
    }
    call.answer(nullptr);
}

void close_launch_window(CommandCall& call) {
    const auto& shell = call.shell();
    if (shell->window_exists("launch")) (void)shell->window_close("launch");
    call.answer(nullptr);
    // Signed in, tool windows may be asked for soon: have a loaded view ready for the first one. Signed
    // out, the sign-in view stays as light as it is.
    if (auto account = shell->state<AccountManager>(); account && is_logged_in(*account)) shell->keep_spare_view();
}

void get_current_window_name(CommandCall& call) {
    auto label = call.calling_window();
    if (!label) return;
    call.answer(*label);
}

}  // namespace velko
