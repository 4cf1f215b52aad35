// The pages' door into the hub: director console commands and the plugin commands.
#include <map>

#include "lib/command_lists.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/runtime.h"
#include "ws_server/hub.h"
#include "ws_server/sibling_processes.h"

namespace velko {

namespace {

// A caller that waits for the console's result may pass `requireConsole` true: a command dropped because
// no console is connected is then answered null at once, so the caller need not wait out a result that
// can never come. Without it the number is answered either way.
void director_send_cmd(CommandCall& call) {
    auto action = call.json("action");
    if (!action) return;
    auto require_console = call.optional_json("requireConsole");
    if (!require_console) return;
    if (!require_console->is_null() && !require_console->is_boolean())
        return call.fail(format("invalid args `requireConsole` for command `director_send_cmd`: {}",
                                invalid_type_text(*require_console, "a boolean")));
    auto hub = call.state<WsHub>("hub");
    if (!hub) return;
    auto sent = send_director_command_reporting(*hub, *action);
    if (!sent.queued && require_console->is_boolean() && require_console->get<bool>()) return call.answer(nullptr);
    call.answer(sent.number);
}

void director_start_command(CommandCall& call) {
    auto hub = call.state<WsHub>("hub");
    if (!hub) return;
    director_start(hub);
    call.answer(nullptr);
}

void director_stop_command(CommandCall& call) {
    auto hub = call.state<WsHub>("hub");
    if (!hub) return;
    log_stdout("[Director] 渲染进程请求关闭导播台...");
    platform::Runtime::instance().spawn_blocking([hub, responder = call.responder()] {
        // Whatever happens while stopping, the page only learns that the work is over.
        try {
            stop_director(hub);
        } catch (...) {
        }
        responder.answer(nullptr);
    });
}

void plugin_get_ws_port(CommandCall& call) {
    auto hub = call.state<WsHub>("hub");
    if (!hub) return;
    auto port = hub->port();
    call.answer(port ? JsonValue(*port) : JsonValue(nullptr));
}

void plugin_list(CommandCall& call) {
    auto hub = call.state<WsHub>("hub");
    if (!hub) return;
    JsonValue summaries = JsonValue::array();
    {
        std::lock_guard lock(hub->clients_mutex);
        std::map<std::string, std::size_t> index;  // plugin id to its summary's position
        for (const auto& [id, entry] : hub->clients) {
            if (!entry.plugin_id) continue;
            auto [slot, added] = index.try_emplace(*entry.plugin_id, summaries.size());
            if (added)
                summaries.push_back({{"count", 0}, {"displayName", entry.info.value_or(*entry.plugin_id)},
                                     {"pluginId", *entry.plugin_id}});
            auto& count = summaries[slot->second]["count"];
            count = count.get<std::uint64_t>() + 1;
        }
    }
    call.answer(std::move(summaries));
}

void plugin_broadcast_event(CommandCall& call) {
    auto event = call.text("event");
    if (!event) return;
    auto data = call.optional_json("data");
    if (!data) return;
    auto hub = call.state<WsHub>("hub");
    if (!hub) return;
    if (!event->empty()) broadcast_to_plugins(*hub, *event, *data);
    call.answer(nullptr);
}

void plugin_open(CommandCall& call) { call.answer({{"error", "插件窗口将在插件模块迁移时实现"}}); }
void plugin_close(CommandCall& call) { call.answer(nullptr); }
void plugin_send_to_window(CommandCall& call) { call.answer(false); }

constexpr CommandEntry entries[] = {
    {"director_send_cmd", director_send_cmd},
    {"director_start", director_start_command},
    {"director_stop", director_stop_command},
    {"plugin_get_ws_port", plugin_get_ws_port},
    {"plugin_list", plugin_list},
    {"plugin_broadcast_event", plugin_broadcast_event},
    {"plugin_open", plugin_open},
    {"plugin_close", plugin_close},
    {"plugin_send_to_window", plugin_send_to_window},
};

}  // namespace

std::span<const CommandEntry> hub_commands() { return entries; }

}  // namespace velko
