// Helpers for the hub's tests: log capture, a scripted WebSocket client, a running hub on the fake shell
// with the sibling stand-ins in a temporary resource folder, and waits with generous time-outs.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "lib/dispatcher.h"
#include "platform/runtime.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "windows/plugin_windows.h"
#include "ws_server/hub.h"
#include "ws_server/sibling_processes.h"

namespace velko::hub_testing {

namespace fs = std::filesystem;
namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

inline bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 15s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

inline std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}


// Sends the process's standard output and standard error into files while alive, so that tests can read
// the host's log lines as they are written.
class LogCapture {
public:
    LogCapture() {
        std::fflush(stdout), std::fflush(stderr);
        m_out_path = m_dir.path() / "stdout", m_err_path = m_dir.path() / "stderr";
        m_saved_out = redirect(1, m_out_path), m_saved_err = redirect(2, m_err_path);
    }
    ~LogCapture() {
        std::fflush(stdout), std::fflush(stderr);
        ::dup2(m_saved_out, 1), ::dup2(m_saved_err, 2);
        ::close(m_saved_out), ::close(m_saved_err);
        // Failure messages went into the capture too: show them with the log around them.
        if (::testing::Test::HasFailure()) {
            std::string out = read_whole(m_out_path), err = read_whole(m_err_path);
            std::fprintf(stdout, "---- captured stdout ----\n%s---- captured stderr ----\n%s----\n", out.c_str(), err.c_str());
        }
    }
    std::vector<std::string> out() const { return split_lines(read_whole(m_out_path)); }
    std::vector<std::string> err() const { return split_lines(read_whole(m_err_path)); }

    static std::size_t count(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    static bool contains_part(const std::vector<std::string>& lines, const std::string& part) {
        return std::any_of(lines.begin(), lines.end(), [&](auto& l) { return l.find(part) != std::string::npos; });
    }
    bool wait_out(const std::string& line, std::chrono::milliseconds timeout = 15s) const {
        return wait_until([&] { return count(out(), line) > 0; }, timeout);
    }
    bool wait_err(const std::string& line, std::chrono::milliseconds timeout = 15s) const {
        return wait_until([&] { return count(err(), line) > 0; }, timeout);
    }

private:
    static int redirect(int fd, const fs::path& path) {
        int saved = ::dup(fd);
        int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, fd);
        ::close(file);
        return saved;
    }
    velko::testing::TempFolder m_dir;
    fs::path m_out_path, m_err_path;
    int m_saved_out = -1, m_saved_err = -1;
};

struct TestClientOptions {
    std::optional<std::string> origin;
    std::optional<std::string> host;  // default "127.0.0.1:<port>"
    bool read = true;                 // false: never reads, as a client that has stopped keeping up
};

// A scripted hub client: connects on its own I/O thread, queues writes, records every text it receives.
class TestClient {
public:
    using Options = TestClientOptions;

    // Empty when the handshake failed; the failure text is in error.
    static std::unique_ptr<TestClient> connect(std::uint16_t port, Options options = {}, std::string* error = nullptr) {
        auto client = std::unique_ptr<TestClient>(new TestClient);
        try {
            tcp::resolver resolver(client->m_io);
            net::connect(client->m_ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
            client->m_ws.set_option(websocket::stream_base::decorator([options](websocket::request_type& request) {
                if (options.origin) request.set(beast::http::field::origin, *options.origin);
            }));
            client->m_ws.handshake(options.host.value_or("127.0.0.1:" + std::to_string(port)), "/");
        } catch (const std::exception& failure) {
            if (error) *error = failure.what();
            return nullptr;
        }
        client->start(options.read);
        return client;
    }

    ~TestClient() {
        drop();
        m_io.stop();
        if (m_thread.joinable()) m_thread.join();
    }

    void send(std::string text, bool binary = false) {
        net::post(m_io, [this, text = std::move(text), binary]() mutable {
            m_outbox.emplace_back(std::move(text), binary);
            if (m_outbox.size() == 1) write_next();
        });
    }

    // Closes the TCP connection without a close frame.
    void drop() {
        std::promise<void> done;
        auto finished = done.get_future();
        net::post(m_io, [this, &done] {
            beast::error_code ignored;
            m_ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
            m_ws.next_layer().close(ignored);
            done.set_value();
        });
        if (m_thread.joinable() && !m_io.stopped()) finished.wait_for(5s);
    }

    std::vector<std::string> received() {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    bool wait_received(std::size_t count, std::chrono::milliseconds timeout = 15s) {
        return wait_until([&] { return received().size() >= count; }, timeout);
    }
    bool closed() const { return m_closed.load(); }

private:
    TestClient() : m_ws(m_io) {}

    void start(bool read) {
        if (read) read_next();
        m_thread = std::thread([this] { m_io.run(); });
    }

    void read_next() {
        m_ws.async_read(m_buffer, [this](beast::error_code ec, std::size_t) {
            if (ec) {
                m_closed.store(true);
                return;
            }
            {
                std::lock_guard lock(m_mutex);
                m_received.push_back(beast::buffers_to_string(m_buffer.data()));
            }
            m_buffer.consume(m_buffer.size());
            read_next();
        });
    }

    void write_next() {
        m_ws.binary(m_outbox.front().second);
        m_ws.async_write(net::buffer(m_outbox.front().first), [this](beast::error_code ec, std::size_t) {
            if (ec) return m_outbox.clear();
            m_outbox.pop_front();
            if (!m_outbox.empty()) write_next();
        });
    }

    net::io_context m_io;
    // A client that does not read has no work pending at start: without the guard its loop could end at
    // once, and whatever it sends later would never go out.
    net::executor_work_guard<net::io_context::executor_type> m_work = net::make_work_guard(m_io);
    websocket::stream<tcp::socket> m_ws;
    beast::flat_buffer m_buffer;
    std::deque<std::pair<std::string, bool>> m_outbox;
    std::mutex m_mutex;
    std::vector<std::string> m_received;
    std::atomic<bool> m_closed{false};
    std::thread m_thread;
};

// A running hub on the fake shell. With stand-ins, the resource folder holds "elevate", "velko-server" and
// "velko-studio" copied from the build; without, it is an empty folder (so the media server is "missing").
struct RunningHub {
    velko::testing::TempFolder resources;
    std::shared_ptr<testing::FakeShell> shell = std::make_shared<testing::FakeShell>();
    std::shared_ptr<PluginWindows> plugin_windows = std::make_shared<PluginWindows>();
    HubHandle hub;
    std::uint16_t port = 0;

    explicit RunningHub(bool with_standins, bool start = true) {
        shell->resource_folder = resources.path();
        if (with_standins) install_standins(resources.path());
        hub = std::make_shared<WsHub>(shell);
        shell->manage_state(hub);
        shell->manage_state(plugin_windows);
        if (start) this->start();
    }

    void start() {
        start_ws_server(hub);
        if (!wait_until([&] { return hub->port().has_value(); })) throw std::runtime_error("hub did not bind");
        port = *hub->port();
        // The server task binds, then starts the media server, on the hub's loop thread: a marker posted
        // there now runs once that start is over, so tests see the child tracked (or reported missing).
        auto settled = std::make_shared<std::promise<void>>();
        auto done = settled->get_future();
        net::post(platform::Runtime::instance().socket_io(), [settled] { settled->set_value(); });
        if (done.wait_for(15s) != std::future_status::ready) throw std::runtime_error("hub did not settle");
    }

    static void install_standins(const fs::path& folder) {
        for (const char* name : {"elevate", "velko-server", "velko-studio"})
            fs::copy_file(fs::path(VELKO_STANDINS_DIR) / name, folder / name);
    }

    void open_window(const std::string& label) {
        platform::WindowOptions options;
        options.label = label;
        (void)shell->build_window(options);
    }

    std::size_t events(const std::string& name) { return shell->events_named(name).size(); }
    bool wait_event(const std::string& name, std::size_t count = 1, std::chrono::milliseconds timeout = 15s) {
        return wait_until([&] { return events(name) >= count; }, timeout);
    }
    std::optional<std::string> name_of_only_client() {
        std::lock_guard lock(hub->clients_mutex);
        if (hub->clients.size() != 1) return std::nullopt;
        return hub->clients.begin()->second.name;
    }
    std::vector<std::string> client_names() {
        std::vector<std::string> names;
        std::lock_guard lock(hub->clients_mutex);
        for (auto& [id, entry] : hub->clients) names.push_back(entry.name.value_or("<unnamed>"));
        std::sort(names.begin(), names.end());
        return names;
    }
    std::size_t client_count() {
        std::lock_guard lock(hub->clients_mutex);
        return hub->clients.size();
    }
    std::size_t children() {
        std::lock_guard lock(hub->children_mutex);
        return hub->children.size();
    }

    // No restarts and no children outlive the test.
    ~RunningHub() { terminate_all_children(*hub); }
};

// Sets an environment variable for the test's children and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : m_name(std::move(name)) {
        if (const char* old = std::getenv(m_name.c_str())) m_old = old;
        if (value) ::setenv(m_name.c_str(), value->c_str(), 1);
        else ::unsetenv(m_name.c_str());
    }
    ~ScopedEnv() {
        if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Runs a page command through the dispatcher and waits for its one answer.
inline Result<JsonValue> call_command(const HubHandle& hub, const std::string& name, const std::string& args = "{}") {
    auto answer = std::make_shared<std::promise<Result<JsonValue>>>();
    auto future = answer->get_future();
    dispatch_command(hub->shell, Invocation{name, args, "main", [answer](Result<JsonValue> r) { answer->set_value(r); }});
    if (future.wait_for(20s) != std::future_status::ready) return fail("no answer");
    return future.get();
}

}  // namespace velko::hub_testing
