#include "ws_server/hub_protocol.h"

#include <vector>

#include "lib/log.h"
#include "lib/text.h"
#include "windows/plugin_windows.h"

namespace velko {

namespace {

std::string text_member(const JsonValue& message, const char* key) {
    if (!message.is_object()) return "";
    auto found = message.find(key);
    return found != message.end() && found->is_string() ? found->get<std::string>() : "";
}

std::string pointer_text(const JsonValue& message, const char* pointer) {
    try {
        const auto& value = message.at(JsonValue::json_pointer(pointer));
        return value.is_string() ? value.get<std::string>() : "";
    } catch (const std::exception&) {
        return "";
    }
}

bool has_text(const JsonValue& message, const char* key) {
    if (!message.is_object()) return false;
    auto found = message.find(key);
    return found != message.end() && found->is_string();
}

JsonValue member_or_null(const JsonValue& message, const char* key) {
    if (!message.is_object()) return nullptr;
    auto found = message.find(key);
    return found != message.end() ? *found : JsonValue(nullptr);
}

bool is_unnamed(WsHub& hub, std::uint64_t conn_id) {
    std::lock_guard lock(hub.clients_mutex);
    auto found = hub.clients.find(conn_id);
    return found != hub.clients.end() && !found->second.name;
}

// Queues one text on every plugin connection the filter accepts.
template <class Filter>
void queue_to_plugins(WsHub& hub, std::string message, Filter accept) {
    auto text = hub.send_budget->make(std::move(message));
    std::lock_guard lock(hub.clients_mutex);
    for (auto& [id, entry] : hub.clients)
        if (entry.plugin_id && accept(id, *entry.plugin_id) && entry.tx) entry.tx(text);
}

// False when the connection was named meanwhile (or has gone); the message then counts as on a named one.
bool register_plugin(const HubHandle& hub, std::uint64_t conn_id, const JsonValue& message) {
    std::string plugin_id = text_member(message, "pluginId");
    auto name = message.find("name");
    std::string display = name != message.end() && name->is_string() ? name->get<std::string>() : plugin_id;
    std::function<bool(const SharedText&)> own_tx;
    {
        std::lock_guard lock(hub->clients_mutex);
        auto found = hub->clients.find(conn_id);
        if (found == hub->clients.end() || found->second.name) return false;
        found->second.name = "plugin:" + plugin_id;
        found->second.plugin_id = plugin_id;
        found->second.info = display;
        own_tx = found->second.tx;
    }
    log_stdout(format("[WebSocket] 插件注册: {} ({})", one_line(plugin_id), one_line(display)));
    JsonValue answer = {{"pluginId", plugin_id}, {"port", hub->port().value_or(0)}, {"type", "plugin:registered"}};
    if (own_tx) own_tx(hub->send_budget->make(dump_compact(answer)));
    broadcast_to_plugins(*hub, "plugin:online", JsonValue{{"displayName", display}, {"pluginId", plugin_id}});
    return true;
}

bool say_hello(const HubHandle& hub, std::uint64_t conn_id, const JsonValue& message) {
    std::string client = text_member(message, "client");
    auto version = message.find("version");
    std::optional<std::string> info;
    if (version != message.end() && version->is_string()) info = version->get<std::string>();
    if (!register_client(hub, conn_id, client, info)) return false;
    JsonValue payload = {{"client", client}, {"version", info ? JsonValue(*info) : JsonValue(nullptr)}};
    (void)hub->shell->emit("director:connected", payload);
    return true;
}

// A plugin's own non-negative integer id, or the next command number.
std::uint64_t plugin_command_number(WsHub& hub, const JsonValue& message) {
    auto id = message.find("id");
    if (id != message.end() && id->is_number_unsigned()) return id->get<std::uint64_t>();
    if (id != message.end() && id->is_number_integer() && id->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(id->get<std::int64_t>());
    return hub.next_cmd_id.fetch_add(1) + 1;
}

void route_plugin_command(const HubHandle& hub, const JsonValue& message) {
    std::string target = text_member(message, "target");
    if (target.empty()) return;
    if (target == "director") {
        std::uint64_t number = plugin_command_number(*hub, message);
        JsonValue command = {{"action", member_or_null(message, "action")}, {"id", number}, {"type", "cmd"}};
        if (!send_to_client(*hub, director_client, dump_compact(command)))
            log_stderr("[WebSocket] plugin:cmd → director 失败：导播台未连接");
        return;
    }
    queue_to_plugins(*hub, dump_compact(message), [&](std::uint64_t, const std::string& id) { return id == target; });
}

void relay_director_report(const HubHandle& hub, const std::string& type, const JsonValue& message) {
    if (type == "event")
        log_stdout(format("[ws_server] director:event → 转发前端 event={} scene_id={} mtr_id={}",
                          one_line(text_member(message, "event")), one_line(pointer_text(message, "/data/scene_id")),
                          one_line(pointer_text(message, "/data/mtr_id"))));
    std::string event = type == "stats" ? "director:stats" : type == "event" ? "director:event" : "director:cmd-result";
    (void)hub->shell->emit(event, message);
    broadcast_to_plugins(*hub, event, message);
}

// Typed dispatch, for named and unnamed connections alike; false when the message falls through.
bool dispatch_typed(const HubHandle& hub, std::uint64_t conn_id, const std::string& type, const JsonValue& message) {
    if (type == "plugin:open") {
        std::string plugin_id = text_member(message, "pluginId");
        log_stdout(format("[WebSocket] plugin:open({}) → 转发到前端", one_line(plugin_id)));
        (void)hub->shell->emit("plugin:open-request",
                               JsonValue{{"params", member_or_null(message, "params")}, {"pluginId", plugin_id}});
        return true;
    }
    if (type == "plugin:broadcast") {
        queue_to_plugins(*hub, dump_compact(message), [&](std::uint64_t id, const std::string&) { return id != conn_id; });
        return true;
    }
    if (type == "plugin:cmd") {
        route_plugin_command(hub, message);
        return true;
    }
    if (type.starts_with("plugin:")) return true;
    if (type == "stats" || type == "event" || type == "result") {
        relay_director_report(hub, type, message);
        return true;
    }
    return false;
}

}  // namespace

bool register_client(const HubHandle& hub, std::uint64_t conn_id, const std::string& name,
                     const std::optional<std::string>& info) {
    std::vector<std::function<void()>> older;
    {
        std::lock_guard lock(hub->clients_mutex);
        auto self = hub->clients.find(conn_id);
        if (self == hub->clients.end() || self->second.name) return false;
        for (auto it = hub->clients.begin(); it != hub->clients.end();) {
            if (it->first != conn_id && it->second.name == name) {
                older.push_back(it->second.close);
                it = hub->clients.erase(it);
            } else {
                ++it;
            }
        }
        self = hub->clients.find(conn_id);
        self->second.name = name;
        self->second.info = info;
    }
    if (!older.empty()) {
        log_stdout(format("[WebSocket] {} 重连，关闭旧连接", one_line(name)));
        for (auto& close : older)
            if (close) close();
    }
    log_stdout(format("[WebSocket] 客户端注册: {} {}", one_line(name), one_line(info.value_or(""))));
    if (name == media_server_client) {
        hub->media_server_seen.store(true);
        notify_system_ready(*hub);
    }
    return true;
}

void handle_client_text(const HubHandle& hub, std::uint64_t conn_id, std::string_view text) {
    auto parsed = parse_json(text);
    if (!parsed && parsed.error() == json_too_deep_text()) {
        // Valid JSON perhaps, but too deep to handle safely: dropped, and the connection lives on.
        log_stderr(format("[WebSocket] 消息嵌套过深，已丢弃（{}）: {}", parsed.error(), logged_text(text)));
        return;
    }
    if (!parsed) {
        log_stdout(format("[WebSocket] 收到非 JSON 消息: {}", logged_text(text)));
        return;
    }
    const JsonValue& message = *parsed;
    std::string type = text_member(message, "type");
    std::string event = text_member(message, "event");

    // An untyped message naming the connection goes straight to the untyped handling.
    bool named_by_event = false;
    if (is_unnamed(*hub, conn_id)) {
        if (type == "plugin:register" && has_text(message, "pluginId")) {
            if (register_plugin(hub, conn_id, message)) return;
        } else if (type == "hello" && has_text(message, "client")) {
            if (say_hello(hub, conn_id, message)) return;
        } else if (type.empty() && !event.empty()) {
            register_client(hub, conn_id, media_server_client, std::nullopt);
            named_by_event = true;
        }
    }
    if (!named_by_event && dispatch_typed(hub, conn_id, type, message)) return;

    if (event == "mem-pressure") {
        (void)hub->shell->emit("mem-pressure", member_or_null(message, "data"));
        return;
    }
    log_stdout(format("[WebSocket] 收到消息: {}", logged_text(text)));
}

void connection_closed(const HubHandle& hub, std::uint64_t conn_id) {
    std::optional<ClientEntry> removed;
    {
        std::lock_guard lock(hub->clients_mutex);
        if (auto found = hub->clients.find(conn_id); found != hub->clients.end()) {
            removed = std::move(found->second);
            hub->clients.erase(found);
        }
    }
    if (removed && removed->name) {
        log_stdout(format("[WebSocket] {} 已断开", one_line(*removed->name)));
        if (*removed->name == director_client) {
            log_stdout("[WebSocket] 导播台断开，联动关闭所有插件窗口");
            std::vector<std::string> labels;
            if (auto plugins = hub->shell->state<PluginWindows>()) labels = plugins->snapshot();
            for (const auto& label : labels) {
                if (!hub->shell->window_exists(label)) continue;
                log_stdout(format("[窗口] 导播台关闭，联动关闭插件窗口: {}", label));
                (void)hub->shell->window_close(label);
            }
        }
    }
    if (removed && removed->plugin_id) {
        std::size_t remaining = 0;
        {
            std::lock_guard lock(hub->clients_mutex);
            for (auto& [id, entry] : hub->clients)
                if (entry.plugin_id == removed->plugin_id) ++remaining;
        }
        if (remaining == 0) broadcast_to_plugins(*hub, "plugin:offline", JsonValue{{"pluginId", *removed->plugin_id}});
    }
    bool empty = false;
    {
        std::lock_guard lock(hub->clients_mutex);
        empty = hub->clients.empty();
    }
    if (empty && !hub->shutting_down.load()) media_server_restart_timer(hub);
}

std::string refuse_handshake_reason(std::optional<std::string_view> origin, std::string_view host,
                                    std::uint16_t port) {
    if (origin) return "带 Origin 头的请求被拒绝（仅限本机程序）";
    std::string suffix = ":" + std::to_string(port);
    std::string lowered;
    for (char c : host) lowered.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    if (lowered != "127.0.0.1" + suffix && lowered != "localhost" + suffix)
        return format("Host 不是本机回环地址: {}", one_line(cut_utf8(host, 200)));
    return "";
}

}  // namespace velko
