// The director console stand-in as a player of the console: it connects to the hub, says hello, keeps a
// model of what it was sent, answers every command with a result, prints one line per action, and takes
// orders from tests over a control channel (a Unix socket, one JSON request per line, one answer each).
#pragma once

#include <optional>
#include <string>

namespace standin {

struct PlayerOptions {
    std::string port;          // the hub's port, from "--port"
    std::string control_path;  // the control channel's socket
    // Milliseconds before the hello; none means the console never says it (until asked to).
    std::optional<int> hello_delay_ms = 0;
    bool ignore_quit = false;
    std::string received_log;  // every received text is appended here when set
    std::string version = "standin";
};

// Reads STANDIN_CONTROL, STANDIN_HELLO ("never" or a delay in milliseconds), STANDIN_IGNORE_QUIT and
// STANDIN_RECV_LOG.
PlayerOptions player_options_from_environment(const std::string& port);

// Runs until the hub connection ends or the console is told to quit; answers the exit code.
int run_console_player(const PlayerOptions& options);

}  // namespace standin
