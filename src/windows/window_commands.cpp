#include "lib/command_lists.h"
#include "windows/start_window_commands.h"

namespace velko {

namespace {
constexpr CommandEntry entries[] = {
    {"show_main_window", show_main_window},
    {"close_launch_window", close_launch_window},
    {"get_current_window_name", get_current_window_name},
};
}  // namespace

std::span<const CommandEntry> window_commands() { return entries; }

}  // namespace velko
