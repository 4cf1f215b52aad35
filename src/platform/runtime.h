// The async run time: Boost.Asio with one worker per logical processor, a single-threaded loop for socket
// traffic, and a blocking pool for work that waits (process checks, window grabs). Created on first use and
// kept for the life of the process.
#pragma once

#include <functional>

#include <boost/asio/io_context.hpp>

namespace velko::platform {

class Runtime {
public:
    static Runtime& instance();

    boost::asio::io_context& io();
    // One thread for many small socket writes and reads: on the shared workers every completion wakes
    // another thread, which costs several times the write itself. Handlers here must never block.
    boost::asio::io_context& socket_io();
    // A task on the workers.
    void spawn(std::function<void()> task);
    // Work that may block, kept off the workers.
    void spawn_blocking(std::function<void()> work);

    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

private:
    Runtime();
    struct State;
    State* m_state;  // never freed: workers may still run while static objects are destroyed
};

}  // namespace velko::platform
