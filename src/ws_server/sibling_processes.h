// The child processes the hub starts: the media server (through the elevation tool) and the director
// console. Their output is copied into the host's log, their ends are watched, and every one of them is
// terminated when the host goes.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/process.h"
#include "ws_server/hub.h"

namespace velko {

enum class ChildRole { media_server, director };

// One started child, shared by the hub's `children` list, its `director` slot and the exit watcher.
// Identity is the shared object, never its contents.
struct TrackedChild {
    std::mutex mutex;
    ChildRole role = ChildRole::media_server;
    std::shared_ptr<platform::ChildProcess> process;
    std::unique_ptr<platform::ChildPipe> stdout_pipe;  // until track_child hands it to its reader
    std::unique_ptr<platform::ChildPipe> stderr_pipe;
};

enum class OutputTarget { standard_output, standard_error };

// Starts the media server through the elevation tool unless it is connected or its tracked process still runs.
void start_media_server(const HubHandle& hub);
// Lists the child, starts its two output readers and its exit watcher.
void track_child(const HubHandle& hub, const std::string& name, std::shared_ptr<platform::ChildProcess> process,
                 ChildRole role);
// Copies the pipe's lines into the host's log as "[name] line" or "[name ERR] line" until the stream ends.
void forward_child_output(const std::string& name, platform::ChildPipe& pipe, OutputTarget target);

// The bodies of the `director_start` and `director_stop` commands.
void director_start(const HubHandle& hub);
// Asks the console to quit and ends it when it has not gone after about 1.5 seconds; blocks.
void stop_director(const HubHandle& hub);

// Stops restarts and terminates every child the hub started; for every way the host ends.
void terminate_all_children(WsHub& hub);

}  // namespace velko
