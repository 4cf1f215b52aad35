#include "commands/input_records.h"
#include "commands/remote_input.h"
#include "lib/command_lists.h"
#include "lib/log.h"
#include "lib/text.h"
#include "ws_server/hub.h"

namespace velko {

namespace {

template <class Args>
using RecordReader = Result<Args> (*)(const JsonValue&, const std::vector<std::string>&);

// The window commands: the point comes from the window's rectangle after bringing it to the front; without
// a rectangle nothing is sent and the answer is false.
template <class Args, class Message>
void window_input(CommandCall& call, RecordReader<Args> reader, Message message) {
    auto args = call.record<Args>("args", reader);
    if (!args) return;
    auto hub = call.state<WsHub>("hub");
    if (!hub) return;
    auto rect = platform::foreground_window_rect(input_window_handle(args->window_id));
    if (!rect) {
        // The id comes from the remote peer: cut and kept on one line like every text a client sends.
        log_stderr(format("[远程控制] 窗口边界信息不存在: {}", logged_text(args->window_id)));
        return call.answer(false);
    }
    auto point = window_point(*rect, args->x_ratio, args->y_ratio, args->window_ratio);
    send_to_client(*hub, media_server_client, message(*args, point));
    call.answer(true);
}

// The screen commands: every one acts on the primary monitor, whatever screen the source id names.
template <class Args, class SourceId, class Message>
void screen_input(CommandCall& call, RecordReader<Args> reader, SourceId source_id, Message message,
                  JsonValue sent_answer, JsonValue missing_answer) {
    auto args = call.record<Args>("args", reader);
    if (!args) return;
    auto hub = call.state<WsHub>("hub");
    if (!hub) return;
    auto monitor = call.shell()->primary_monitor();
    if (!monitor) {
        log_stderr(format("[远程控制] 未找到目标屏幕: {}", logged_text(source_id(*args))));
        return call.answer(std::move(missing_answer));
    }
    auto point = screen_point(*monitor, args->x_ratio, args->y_ratio);
    send_to_client(*hub, media_server_client, message(*args, point));
    call.answer(std::move(sent_answer));
}

std::string click_of(const auto& args, InputPoint point) { return click_message(point, args.type); }
std::string scroll_of(const ScrollArgs& args, InputPoint point) {
    return scroll_message(point, args.direction, args.distance);
}

void click_window(CommandCall& call) {
    window_input(call, read_click_window_args, click_of<ClickWindowArgs>);
}

void scroll_window(CommandCall& call) { window_input(call, read_scroll_window_args, scroll_of); }

void click_screen(CommandCall& call) {
    // A click answers null whether or not a monitor was found.
    screen_input(
        call, read_click_screen_args, [](const ClickScreenArgs& args) { return args.screen_id; },
        click_of<ClickScreenArgs>, nullptr, nullptr);
}

void scroll_screen(CommandCall& call) {
    screen_input(
        call, read_scroll_screen_args, [](const ScrollArgs& args) { return args.window_id; }, scroll_of, true, false);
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
