#include "ws_server/hub.h"

#include "lib/log.h"
#include "lib/text.h"

namespace velko {

namespace {
constexpr std::uint32_t port_set_flag = 1u << 16;
}

std::optional<std::uint16_t> WsHub::port() const {
    std::uint32_t value = m_port.load();
    if (!(value & port_set_flag)) return std::nullopt;
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

bool WsHub::set_port_once(std::uint16_t value) {
    std::uint32_t expected = 0;
    return m_port.compare_exchange_strong(expected, port_set_flag | value);
}

bool is_client_connected(WsHub& hub, const std::string& name) {
    std::lock_guard lock(hub.clients_mutex);
    for (const auto& [id, entry] : hub.clients)
        if (entry.name == name) return true;
    return false;
}

bool send_to_client(WsHub& hub, const std::string& name, const std::string& text) {
    {
        std::lock_guard lock(hub.clients_mutex);
        for (auto& [id, entry] : hub.clients)
            if (entry.name == name) return entry.tx && entry.tx(hub.send_budget->make(text));
    }
    log_stderr(format("[WebSocket] sendToClient: {} 未连接或已断开", name));
    return false;
}

std::uint64_t send_director_command(WsHub& hub, const JsonValue& action) {
    return send_director_command_reporting(hub, action).number;
}

DirectorSend send_director_command_reporting(WsHub& hub, const JsonValue& action) {
    std::uint64_t number = hub.next_cmd_id.fetch_add(1) + 1;
    JsonValue command = {{"action", action}, {"id", number}, {"type", "cmd"}};
    std::string action_text = dump_compact(action);
    bool queued = send_to_client(hub, director_client, dump_compact(command));
    auto logged = one_line(cut_utf8(action_text, 120));
    if (queued)
        log_stdout(format("[Director] 下行 Cmd #{}: {}", number, logged));
    else
        log_stdout(format("[Director] ⚠️ velko-studio 未连接，Cmd #{} 已丢弃: {}", number, logged));
    return {number, queued};
}

void broadcast_to_plugins(WsHub& hub, const std::string& event, const JsonValue& data) {
    JsonValue message = {{"data", data}, {"event", event}, {"pluginId", "server"}, {"type", "plugin:broadcast"}};
    auto text = hub.send_budget->make(dump_compact(message));
    std::lock_guard lock(hub.clients_mutex);
    for (auto& [id, entry] : hub.clients)
        if (entry.plugin_id && entry.tx) entry.tx(text);
}

void notify_system_ready(WsHub& hub) {
    if (hub.system_ready_sent.exchange(true)) return;
    log_stdout("[系统] 就绪，通知渲染进程");
    (void)hub.shell->emit("system-ready", nullptr);
}

}  // namespace velko
