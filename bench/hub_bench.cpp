// Hub figures on loopback: send_to_client throughput to a media-server client, the round trip of a
// console "result" to a host listener of "director:cmd-result", and the host's resident memory with 100
// idle plugin connections (held by a stand-in process, so only the hub's side is counted).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "lib/text.h"
#include "platform/process.h"
#include "support/fake_shell.h"
#include "ws_server/hub.h"
#include "ws_server/sibling_processes.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

template <class Condition>
bool wait_for(Condition condition, std::chrono::seconds timeout = 20s) {
    auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long value = 0;
            status >> value;
            return value;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

struct Client {
    net::io_context io;
    websocket::stream<tcp::socket> ws{io};
    explicit Client(std::uint16_t port) {
        tcp::resolver resolver(io);
        net::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
        ws.next_layer().set_option(tcp::no_delay(true));
        ws.handshake("127.0.0.1:" + std::to_string(port), "/");
    }
    void send(const std::string& text) { ws.write(net::buffer(text)); }
    std::string read() {
        beast::flat_buffer buffer;
        ws.read(buffer);
        return beast::buffers_to_string(buffer.data());
    }
};

// The baseline: a bare Beast server on a loop thread of its own that writes the same texts to one client,
// one write in flight and each completion starting the next, as plainly as Beast allows.
class BareWriter {
public:
    BareWriter() : m_acceptor(m_io, tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), 0)) {}

    std::uint16_t port() const { return m_acceptor.local_endpoint().port(); }

    // Accepts one client, then writes `count` copies of text to it; returns at once.
    void start(const std::string& text, int count) {
        m_text = text;
        m_left = count;
        m_acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            socket.set_option(tcp::no_delay(true));
            m_ws.emplace(std::move(socket));
            m_ws->async_accept([this](beast::error_code ec) {
                if (!ec) write_next();
            });
        });
        m_thread = std::thread([this] { m_io.run(); });
    }
    void join() { m_thread.join(); }

private:
    void write_next() {
        if (m_left-- <= 0) return;
        m_ws->text(true);
        m_ws->async_write(net::buffer(m_text), [this](beast::error_code ec, std::size_t) {
            if (!ec) write_next();
        });
    }

    net::io_context m_io;
    tcp::acceptor m_acceptor;
    std::optional<websocket::stream<tcp::socket>> m_ws;
    std::string m_text;
    int m_left = 0;
    std::thread m_thread;
};

// Messages per second read by a client of the bare writer.
double bare_beast_rate(const std::string& text, int messages) {
    BareWriter writer;
    writer.start(text, messages);
    Client client(writer.port());
    auto started = Clock::now();
    for (int i = 0; i < messages; ++i) client.read();
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    writer.join();
    return messages / seconds;
}

double percentile(std::vector<double> samples, double p) {
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, static_cast<std::size_t>(p * samples.size()))];
}

}  // namespace

int main() {
    using namespace velko;
    auto shell = std::make_shared<testing::FakeShell>();
    auto hub = std::make_shared<WsHub>(shell);
    shell->manage_state(hub);
    start_ws_server(hub);
    if (!wait_for([&] { return hub->port().has_value(); })) return 1;
    std::uint16_t port = *hub->port();

    // Throughput: 100,000 click messages counted as they arrive at the media-server client.
    constexpr int messages = 100000;
    Client server(port);
    server.send(R"({"event":"ready"})");
    if (!wait_for([&] { return is_client_connected(*hub, media_server_client); })) return 1;
    std::atomic<int> received{0};
    std::thread reader([&] {
        for (int i = 0; i < messages; ++i) {
            server.read();
            received.store(i + 1, std::memory_order_relaxed);
        }
    });
    const std::string click = R"({"data":{"button":"left","screen":0,"x":960,"y":540},"event":"click"})";
    auto started = Clock::now();
    for (int i = 0; i < messages; ++i) send_to_client(*hub, media_server_client, click);
    reader.join();
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    double bare_rate = bare_beast_rate(click, messages);

    // Round trip: a command out to the console, its "result" back as "director:cmd-result".
    constexpr int round_trips = 5000;
    Client console(port);
    console.send(R"({"client":"velko-studio","type":"hello"})");
    if (!wait_for([&] { return is_client_connected(*hub, director_client); })) return 1;
    std::thread answerer([&] {
        for (int i = 0; i < round_trips; ++i) {
            auto command = JsonValue::parse(console.read());
            console.send(dump_compact({{"data", nullptr}, {"error", nullptr}, {"id", command["id"]}, {"ok", true},
                                       {"type", "result"}}));
        }
    });
    std::atomic<std::uint64_t> last_result{0};
    auto listener = shell->listen("director:cmd-result", [&](const std::string& payload) {
        last_result.store(JsonValue::parse(payload)["id"].get<std::uint64_t>());
    });
    std::vector<double> latencies_ms;
    for (int i = 1; i <= round_trips; ++i) {
        auto sent = Clock::now();
        JsonValue command = {{"action", {{"cmd", "noop"}}}, {"id", i}, {"type", "cmd"}};
        send_to_client(*hub, director_client, dump_compact(command));
        while (last_result.load() != static_cast<std::uint64_t>(i)) std::this_thread::yield();
        latencies_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    answerer.join();
    if (listener) shell->unlisten(*listener);

    // Memory: 100 idle plugin connections from a stand-in process.
    long before = resident_kib();
    auto plugins = platform::ChildProcess::spawn(
        {std::string(VELKO_STANDINS_DIR) + "/velko-server", {"--port", std::to_string(port)}, {{"STANDIN_SCRIPT_SERVER", "plugins:100\nhold"}}});
    if (!plugins) return 1;
    auto count_plugins = [&] {
        std::lock_guard lock(hub->clients_mutex);
        return std::count_if(hub->clients.begin(), hub->clients.end(), [](auto& e) { return e.second.plugin_id.has_value(); });
    };
    bool all = wait_for([&] { return count_plugins() == 100; });
    std::this_thread::sleep_for(500ms);
    long after = resident_kib();
    (void)(*plugins)->terminate();

    std::cout << format("hub send_to_client: {} messages in {} s = {} msg/s\n", messages, seconds,
                        static_cast<long>(messages / seconds));
    std::cout << format("bare Beast writer, same messages: {} msg/s (hub / bare = {})\n", static_cast<long>(bare_rate),
                        (messages / seconds) / bare_rate);
    std::cout << format("console result -> director:cmd-result ({} round trips): p50 {} ms, p99 {} ms\n", round_trips,
                        percentile(latencies_ms, 0.50), percentile(latencies_ms, 0.99));
    std::cout << format("resident memory: {} KiB without plugins, {} KiB with {} idle plugins ({} KiB per connection)\n",
                        before, after, all ? 100 : static_cast<int>(count_plugins()),
                        (after - before) / 100.0);
    return 0;
}
