#include "windows/start_window_commands.h"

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
}

void get_current_window_name(CommandCall& call) {
    auto label = call.calling_window();
    if (!label) return;
    call.answer(*label);
}

}  // namespace velko
