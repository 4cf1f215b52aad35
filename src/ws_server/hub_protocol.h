// What the hub does with one connection's traffic, apart from the socket itself: naming, the handling of
// every inbound message, and the clean-up when the connection has closed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ws_server/hub.h"

namespace velko {

// Names an unnamed connection; a connection that held the name before is removed and closed.
bool register_client(const HubHandle& hub, std::uint64_t conn_id, const std::string& name,
                     const std::optional<std::string>& info);
// One inbound text frame.
void handle_client_text(const HubHandle& hub, std::uint64_t conn_id, std::string_view text);
// Removes the connection's entry and does what its going means (plugin windows, "plugin:offline", restart).
void connection_closed(const HubHandle& hub, std::uint64_t conn_id);

// Whether an upgrade request may reach the hub: only native clients on this machine, never a web page
// (which always sends Origin) nor a page reached through a rebound host name. Empty when allowed,
// otherwise the reason.
std::string refuse_handshake_reason(std::optional<std::string_view> origin, std::string_view host,
                                    std::uint16_t port);

}  // namespace velko
