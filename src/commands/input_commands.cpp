#include "commands/input_records.h"
#include "commands/remote_input.h"
#include "lib/command_lists.h"
#include "lib/log.h"
#include "lib/text.h"
#include "ws_server/hub.h"

namespace velko {

namespace {

// The window's rectangle after bringing it to the front; logs and answers false when there is none.
std::optional<platform::WindowRect> window_rect_or_log(const std::string& window_id) {
    auto rect = platform::foreground_window_rect(input_window_handle(window_id));
    if (!rect) log_stderr(format("[远程控制] 窗口边界信息不存在: {}", window_id));
    return rect;
}

std::optional<platform::MonitorArea> monitor_or_log(CommandCall& call, const std::string& source_id) {
    auto monitor = call.shell()->primary_monitor();
    if (!monitor) log_stderr(format("[远程控制] 未找到目标屏幕: {}", source_id));
    return monitor;
}

void click_window(CommandCall& call) {
    auto args = call.record<ClickWindowArgs>("args", read_click_window_args);
    if (!args) return;
    auto hub = call.state<WsHub>("hub");
    if (!hub) return;
    auto rect = window_rect_or_log(args->window_id);
    if (!rect) return call.answer(false);
    auto point = window_point(*rect, args->x_ratio, args->y_ratio, args->window_ratio);
    send_to_client(*hub, media_server_client, click_message(point, args->type));
    call.answer(true);
}

void scroll_window(CommandCall& call) {
    auto args = call.record<ScrollArgs>("args", read_scroll_window_args);
    if (!args) return;
    auto hub = call.state<WsHub>("hub");
    if (!hub) return;
    auto rect = window_rect_or_log(args->window_id);
    if (!rect) return call.answer(false);
    auto point = window_point(*rect, args->x_ratio, args->y_ratio, args->window_ratio);
    send_to_client(*hub, media_server_client, scroll_message(point, args->direction, args->distance));
    call.answer(true);
}

void click_screen(CommandCall& call) {
    auto args = call.record<ClickScreenArgs>("args", read_click_screen_args);
    if (!args) return;
    auto hub = call.state<WsHub>("hub");
    if (!hub) return;
    if (auto monitor = monitor_or_log(call, args->screen_id)) {
        auto point = screen_point(*monitor, args->x_ratio, args->y_ratio);
        send_to_client(*hub, media_server_client, click_message(point, args->type));
    }
    call.answer(nullptr);
}

void scroll_screen(CommandCall& call) {
    auto args = call.record<ScrollArgs>("args", read_scroll_screen_args);
    if (!args) return;
    auto hub = call.state<WsHub>("hub");
    if (!hub) return;
    auto monitor = monitor_or_log(call, args->window_id);
    if (!monitor) return call.answer(false);
    auto point = screen_point(*monitor, args->x_ratio, args->y_ratio);
    send_to_client(*hub, media_server_client, scroll_message(point, args->direction, args->distance));
    call.answer(true);
}

constexpr CommandEntry entries[] = {
    {"click_window", click_window},
    {"scroll_window", scroll_window},
    {"click_screen", click_screen},
    {"scroll_screen", scroll_screen},
};

}  // namespace

std::span<const CommandEntry> input_commands() { return entries; }

}  // namespace velko
