#include "platform/runtime.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "platform/system.h"

namespace velko::platform {

struct Runtime::State {
    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{io.get_executor()};
    boost::asio::io_context socket_io{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> socket_guard{socket_io.get_executor()};
    boost::asio::thread_pool blocking_pool{std::max<unsigned>(8, 2 * logical_processor_count())};
    std::vector<std::thread> workers;
};

Runtime::Runtime() : m_state(new State) {
    unsigned count = std::max(1u, logical_processor_count());
    for (unsigned i = 0; i < count; ++i) {
        m_state->workers.emplace_back([io = &m_state->io] { io->run(); });
        m_state->workers.back().detach();
    }
    std::thread([io = &m_state->socket_io] { io->run(); }).detach();
}

Runtime& Runtime::instance() {
    static Runtime* runtime = new Runtime;
    return *runtime;
}

boost::asio::io_context& Runtime::io() { return m_state->io; }

boost::asio::io_context& Runtime::socket_io() { return m_state->socket_io; }

void Runtime::spawn(std::function<void()> task) { boost::asio::post(m_state->io, std::move(task)); }

void Runtime::spawn_blocking(std::function<void()> work) { boost::asio::post(m_state->blocking_pool, std::move(work)); }

}  // namespace velko::platform
