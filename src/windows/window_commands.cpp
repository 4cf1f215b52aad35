// Page commands on windows. Window operations that fail are swallowed: a page learns only what the
// command answers. show_main_window, close_launch_window and get_current_window_name live with setup.
#include <algorithm>
#include <array>

#include "lib/command_lists.h"
#include "windows/start_window_commands.h"

namespace velko {

namespace {

// Runs the operation on the labelled window when it is open; answers null either way.
template <class Operation>
void on_labelled_window(CommandCall& call, const std::string& label, Operation operation) {
    if (call.shell()->window_exists(label)) (void)operation(*call.shell(), label);
    call.answer(nullptr);
}

// The opposite of the current fullscreen state; true when the state cannot be read.
bool flip_fullscreen(platform::Shell& shell, const std::string& label) {
    auto current = shell.window_is_fullscreen(label);
    bool wanted = current ? !*current : true;
    (void)shell.window_set_fullscreen(label, wanted);
    return wanted;
}

void close_window(CommandCall& call) {
    auto name = call.text("name");
    if (!name) return;
    // A window's close guard decides what closing it means (the main window's while a sign-out runs).
    on_labelled_window(call, *name, [](platform::Shell& shell, const std::string& label) {
        return shell.window_close(label);
    });
}

void minimized_window(CommandCall& call) {
    auto name = call.text("name");
    if (!name) return;
    on_labelled_window(call, *name, [](platform::Shell& shell, const std::string& label) {
        return shell.window_minimize(label);
    });
}

void hide_main_window(CommandCall& call) {
    on_labelled_window(call, "main", [](platform::Shell& shell, const std::string& label) {
        return shell.window_hide(label);
    });
}

void switch_window_fullscreen(CommandCall& call) {
    auto name = call.text("name");
    if (!name) return;
    on_labelled_window(call, *name, flip_fullscreen);
}

void set_window_size(CommandCall& call) {
    auto width = call.number("width");
    if (!width) return;
    auto height = call.number("height");
    if (!height) return;
    // The page that sizes its window also names the smallest size its layout holds at; without one the
    // window may be made as small as the desktop allows (a minimum another page set does not linger).
    auto min_width = call.optional_number("minWidth");
    if (!min_width) return;
    auto min_height = call.optional_number("minHeight");
    if (!min_height) return;
    auto window = call.calling_window();
    if (!window) return;
    // Passed on as asked; the platform layer keeps sizes within what it can show. The minimum never
    // exceeds the size asked for.
    (void)call.shell()->window_set_min_inner_size(*window, std::min(min_width->value_or(0), *width),
                                                    std::min(min_height->value_or(0), *height));
    (void)call.shell()->window_set_inner_size(*window, *width, *height);
    call.answer(nullptr);
}

void center_window(CommandCall& call) {
    auto window = call.calling_window();
    if (!window) return;
    (void)call.shell()->window_center(*window);
    call.answer(nullptr);
}

void get_current_window_is_fullscreen(CommandCall& call) {
    auto window = call.calling_window();
    if (!window) return;
    call.answer(call.shell()->window_is_fullscreen(*window).value_or(false));
}

void toggle_current_window_is_fullscreen(CommandCall& call) {
    auto window = call.calling_window();
    if (!window) return;
    call.answer(flip_fullscreen(*call.shell(), *window));
}

void get_current_window_is_always_on_top(CommandCall& call) {
    auto window = call.calling_window();
    if (!window) return;
    call.answer(call.shell()->window_is_always_on_top(*window).value_or(false));
}

void toggle_always_on_top(CommandCall& call) {
    auto window = call.calling_window();
    if (!window) return;
    bool wanted = !call.shell()->window_is_always_on_top(*window).value_or(false);
    (void)call.shell()->window_set_always_on_top(*window, wanted);
    call.answer(wanted);
}

constexpr std::array<CommandEntry, 13> entries = {{
    {"close_window", close_window},
    {"minimized_window", minimized_window},
    {"hide_main_window", hide_main_window},
    {"show_main_window", show_main_window},
    {"close_launch_window", close_launch_window},
    {"switch_window_fullscreen", switch_window_fullscreen},
    {"set_window_size", set_window_size},
    {"center_window", center_window},
    {"get_current_window_is_fullscreen", get_current_window_is_fullscreen},
    {"toggle_current_window_is_fullscreen", toggle_current_window_is_fullscreen},
    {"get_current_window_is_always_on_top", get_current_window_is_always_on_top},
    {"toggle_always_on_top", toggle_always_on_top},
    {"get_current_window_name", get_current_window_name},
}};

}  // namespace

std::span<const CommandEntry> window_commands() { return entries; }

}  // namespace velko
