// Small page commands: event relays, host facts, the opener, the folder picker and three fixed answers.
#include <array>

#include "commands/open_url.h"
#include "commands/system_info.h"
#include "lib/command_lists.h"
#include "lib/log.h"
#include "platform/runtime.h"
#include "platform/system.h"

namespace velko {

namespace {

void emit_to_all_renderer(CommandCall& call) {
    auto channel = call.text("channel");
    if (!channel) return;
    auto data = call.optional_json("data");
    if (!data) return;
    // Host listeners run inline here on the UI thread; an invalid event name is ignored.
    if (!channel->empty()) (void)call.shell()->emit(*channel, *data);
    call.answer(nullptr);
}

void emit_to_renderer_by_name(CommandCall& call) {
    auto channel = call.text("channel");
    if (!channel) return;
    auto window_name = call.text("windowName");
    if (!window_name) return;
    auto data = call.optional_json("data");
    if (!data) return;
    if (!channel->empty() && !window_name->empty()) (void)call.shell()->emit_to(*window_name, *channel, *data);
    call.answer(nullptr);
}

void get_system_info(CommandCall& call) {
    call.answer(host_system_info(platform::logical_processor_count(), platform::os_platform_name()));
}

void open_url_to_browser(CommandCall& call) {
    auto url = call.text("url");
    if (!url) return;
    // The answer waits for the desktop's launcher to end, which may take seconds: never on the UI thread.
    platform::Runtime::instance().spawn_blocking([url = *url, responder = call.responder()] {
        if (auto opened = open_url_or_folder(url, system_opener()); !opened) return responder.fail(opened.error());
        responder.answer(nullptr);
    });
}

void select_folder(CommandCall& call) {
    auto title = call.optional_text("title");
    if (!title) return;
    auto default_path = call.optional_text("defaultPath");
    if (!default_path) return;
    auto chosen = call.shell()->pick_folder(title->value_or("请选择存储文件夹"), *default_path);
    call.answer(chosen ? JsonValue(*chosen) : JsonValue(nullptr));
}

void request_microphone_permission(CommandCall& call) { call.answer(true); }

void get_monitor_refresh_rate(CommandCall& call) { call.answer(60); }

void set_window_info_to_group(CommandCall& call) {
    auto info = call.json("info");
    if (!info) return;
    log_stdout(format("[兼容] set-window-info-to-group（已废弃，忽略）: {}", dump_compact(*info)));
    call.answer(nullptr);
}

constexpr std::array<CommandEntry, 8> entries = {{
    {"emit_to_all_renderer", emit_to_all_renderer},
    {"emit_to_renderer_by_name", emit_to_renderer_by_name},
    {"get_system_info", get_system_info},
    {"open_url_to_browser", open_url_to_browser},
    {"select_folder", select_folder},
    {"request_microphone_permission", request_microphone_permission},
    {"get_monitor_refresh_rate", get_monitor_refresh_rate},
    {"set_window_info_to_group", set_window_info_to_group},
}};

}  // namespace

std::span<const CommandEntry> general_commands() { return entries; }

}  // namespace velko
