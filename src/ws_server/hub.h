// The loopback WebSocket hub's shared state and the operations through which the rest of the host reaches
// hub clients. One WsHub lives for the whole process; tasks and commands hold it by shared handle. Setup
// builds it with std::make_shared<WsHub>(shell), registers it and calls start_ws_server last.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/json.h"
#include "platform/shell.h"
#include "ws_server/send_budget.h"

namespace velko {

struct TrackedChild;  // a child process the hub started (sibling processes)

struct ClientEntry {
    std::optional<std::string> name;  // absent until the connection is named
    std::optional<std::string> plugin_id;
    std::optional<std::string> info;  // hello version or plugin display name
    // Queues one text for the connection's writer, never blocking; false once the writer has ended. Texts
    // come from WsHub::send_budget, shared by every connection they go to.
    std::function<bool(const SharedText&)> tx;
    // Closes the connection: its reader stops, its writer ends and its socket closes.
    std::function<void()> close;
};

// The largest message a client may send. An image upload request from the console carries a large
// picture as base64, so the limit sits well above any message of ours; past it the connection is closed.
inline constexpr std::size_t max_hub_message_bytes = 64u << 20;
inline constexpr std::size_t default_max_queued_bytes = 64u << 20;

struct WsHub {
    explicit WsHub(ShellHandle shell_handle) : shell(std::move(shell_handle)) {}

    ShellHandle shell;

    // Set once by the server task when the listener is bound.
    std::optional<std::uint16_t> port() const;
    bool set_port_once(std::uint16_t value);

    std::mutex clients_mutex;
    std::unordered_map<std::uint64_t, ClientEntry> clients;

    std::atomic<std::uint64_t> next_conn_id{1};
    std::atomic<std::uint64_t> next_cmd_id{0};
    std::atomic<bool> shutting_down{false};

    std::mutex children_mutex;
    std::vector<std::shared_ptr<TrackedChild>> children;

    std::mutex director_mutex;
    std::shared_ptr<TrackedChild> director;

    // Bytes a connection may have waiting to be written; a client that reads slower than the hub writes
    // is closed past it rather than growing the host's memory. Tests lower it.
    std::size_t max_queued_bytes = default_max_queued_bytes;
    // Every connection's queue together.
    std::shared_ptr<SendBudget> send_budget = std::make_shared<SendBudget>();

    std::atomic<bool> system_ready_sent{false};
    // True while a media-server restart timer is running, so that clean-ups never stack restarts.
    std::atomic<bool> restart_pending{false};
    // True once the last media server started has connected: a tracked media-server process without a
    // connection then lingers after losing it, rather than still starting up.
    std::atomic<bool> media_server_seen{false};

private:
    std::atomic<std::uint32_t> m_port{0};  // bit 16 marks "set"
};

using HubHandle = std::shared_ptr<WsHub>;

inline constexpr const char* media_server_client = "velko-server";
inline constexpr const char* director_client = "velko-studio";

bool is_client_connected(WsHub& hub, const std::string& name);
// True when queued (not delivered); the connection's writer sends it later as one text frame.
bool send_to_client(WsHub& hub, const std::string& name, const std::string& text);
// Takes the next command number (the first is 1), sends {"action","id","type":"cmd"} to the director
// console and answers the number whether or not it was queued.
std::uint64_t send_director_command(WsHub& hub, const JsonValue& action);
struct DirectorSend {
    std::uint64_t number;
    bool queued;  // false: no console was connected and the command was dropped
};
DirectorSend send_director_command_reporting(WsHub& hub, const JsonValue& action);
void broadcast_to_plugins(WsHub& hub, const std::string& event, const JsonValue& data);
// Raises "system-ready" once per process, whoever calls first.
void notify_system_ready(WsHub& hub);

// Binds the listener, starts the media server and accepts connections on the async run time.
void start_ws_server(HubHandle hub);
// After 5 seconds raises "system-ready" unless something raised it before.
void system_ready_fallback(HubHandle hub);
// After 2 seconds starts the media server again, unless the host is shutting down by then; a second call
// while one restart is pending adds nothing.
void media_server_restart_timer(HubHandle hub);

}  // namespace velko
