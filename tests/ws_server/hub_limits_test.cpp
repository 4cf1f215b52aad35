// What keeps one client from taking the hub down or growing the host's memory: deeply nested messages,
// the message size limit, the per-connection queue of unsent bytes and the bound on all queues together.
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "hub_test_support.h"
#include "lib/text.h"

namespace velko::hub_testing {
namespace {

std::string deep_array(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::unique_ptr<TestClient> plugin(RunningHub& running, const std::string& id) {
    auto client = TestClient::connect(running.port);
    if (!client) return nullptr;
    client->send(R"({"type":"plugin:register","pluginId":")" + id + "\"}");
    if (!client->wait_received(2)) return nullptr;
    return client;
}

TEST(HubLimits, DeeplyNestedMessagesAreDroppedAndTheConnectionLivesOn) {
    const std::string deep = deep_array(100000);
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"a plugin broadcast with deep data", R"({"type":"plugin:broadcast","event":"e","data":)" + deep + "}"},
        {"console stats with a deep member", R"({"type":"stats","fps":)" + deep + "}"},
        {"a plugin command with a deep action", R"({"type":"plugin:cmd","target":"other","action":)" + deep + "}"},
        {"a bare deep array", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        RunningHub running(false);
        ASSERT_TRUE(running.wait_event("system-ready"));
        auto listener = plugin(running, "other");
        ASSERT_TRUE(listener);
        auto sender = plugin(running, "sender");
        ASSERT_TRUE(sender);
        ASSERT_TRUE(listener->wait_received(3));  // the sender's "plugin:online"
        sender->send(c.text);
        ASSERT_TRUE(log.wait_err(format("[WebSocket] 消息嵌套过深，已丢弃（{}）: {}", json_too_deep_text(),
                                        c.text.substr(0, 200))));
        // The same connection is still served, and a new plugin still registers.
        sender->send(R"({"type":"plugin:broadcast","event":"after","data":1})");
        ASSERT_TRUE(listener->wait_received(4));
        EXPECT_EQ(listener->received()[3], R"({"data":1,"event":"after","type":"plugin:broadcast"})");
        EXPECT_EQ(listener->received().size(), 4u);
        auto fresh = plugin(running, "fresh");
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->received()[0], format(R"({"pluginId":"fresh","port":{},"type":"plugin:registered"})", running.port));
        EXPECT_TRUE(running.events("director:stats") == 0u);
        EXPECT_FALSE(sender->closed());
    }
}

// A text of exactly the given size that the hub logs as an unhandled message.
std::string message_of_size(std::size_t size) {
    const std::string head = R"({"type":"big","pad":")", tail = "\"}";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST(HubLimits, MessagesUpToTheSizeLimitAreReadAndLargerOnesCloseTheConnection) {
    LogCapture log;
    RunningHub running(false);
    ASSERT_TRUE(running.wait_event("system-ready"));
    auto client = TestClient::connect(running.port);
    ASSERT_TRUE(client);
    const std::string logged_start = R"([WebSocket] 收到消息: {"type":"big","pad":"xxxx)";

    client->send(message_of_size(max_hub_message_bytes));
    ASSERT_TRUE(wait_until([&] { return LogCapture::contains_part(log.out(), logged_start); }, 60s));
    EXPECT_FALSE(client->closed());
    EXPECT_EQ(running.client_count(), 1u);

    client->send(message_of_size(max_hub_message_bytes + 1));
    ASSERT_TRUE(log.wait_err(format("[WebSocket] 消息超过 {} 字节，已拒绝并关闭连接", max_hub_message_bytes), 60s));
    EXPECT_TRUE(wait_until([&] { return client->closed(); }));
    EXPECT_TRUE(wait_until([&] { return running.client_count() == 0; }));
    EXPECT_FALSE(LogCapture::contains_part(log.err(), "读取错误"));
}

TEST(HubLimits, AClientThatStopsReadingIsClosedOnceItsQueueIsFull) {
    LogCapture log;
    RunningHub running(false, false);
    running.hub->max_queued_bytes = 1u << 20;
    running.start();
    ASSERT_TRUE(running.wait_event("system-ready"));
    auto healthy = plugin(running, "healthy");
    ASSERT_TRUE(healthy);
    TestClient::Options not_reading;
    not_reading.read = false;
    auto slow = TestClient::connect(running.port, not_reading);
    ASSERT_TRUE(slow);
    slow->send(R"({"type":"hello","client":"slow"})");
    ASSERT_TRUE(log.wait_out("[WebSocket] 客户端注册: slow "));
    std::uint64_t slow_id = 0;
    {
        std::lock_guard lock(running.hub->clients_mutex);
        for (auto& [id, entry] : running.hub->clients)
            if (entry.name == "slow") slow_id = id;
    }

    // The socket's own buffers take some megabytes first; the queue fills after them.
    const std::string chunk(64 << 10, 'z');
    int sent = 0;
    while (sent < 4000 && send_to_client(*running.hub, "slow", chunk)) ++sent;
    EXPECT_LT(sent, 4000) << "the queue never refused a text";
    EXPECT_TRUE(log.wait_err(format("[WebSocket] 连接 #{} 发送队列积压超过 1048576 字节，关闭连接", slow_id)));
    EXPECT_TRUE(wait_until([&] { return !is_client_connected(*running.hub, "slow"); }));
    EXPECT_EQ(LogCapture::count(log.err(), format("[WebSocket] 连接 #{} 发送队列积压超过 1048576 字节，关闭连接", slow_id)), 1u);

    // Everyone else is still served.
    broadcast_to_plugins(*running.hub, "still-here", 1);
    ASSERT_TRUE(healthy->wait_received(3));
    EXPECT_NE(healthy->received()[2].find("still-here"), std::string::npos);
}

// The writer takes the queue in batches: whatever two threads send at once still arrives whole, in each
// sender's order, and the client's pings are answered in between.
TEST(HubLimits, ABurstFromTwoSendersArrivesWholeAndInOrderWhileTheClientPings) {
    LogCapture log;
    RunningHub running(false);
    ASSERT_TRUE(running.wait_event("system-ready"));

    net::io_context io;
    websocket::stream<tcp::socket> ws(io);
    tcp::resolver resolver(io);
    net::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(running.port)));
    ws.handshake("127.0.0.1:" + std::to_string(running.port), "/");
    ws.write(net::buffer(std::string(R"({"type":"hello","client":"burst"})")));
    ASSERT_TRUE(log.wait_out("[WebSocket] 客户端注册: burst "));

    std::atomic<int> pongs{0};
    ws.control_callback([&](websocket::frame_type kind, beast::string_view) {
        if (kind == websocket::frame_type::pong) ++pongs;
    });
    constexpr int per_sender = 20000;
    // Lengths vary so that a frame cut or joined with its neighbour shows.
    auto text_of = [](char sender, int i) { return format("{}:{}:", sender, i) + std::string(i % 257, sender); };
    auto send_all = [&](char sender) {
        for (int i = 0; i < per_sender; ++i) ASSERT_TRUE(send_to_client(*running.hub, "burst", text_of(sender, i)));
    };
    std::thread a(send_all, 'a'), b(send_all, 'b');

    std::map<char, int> next{{'a', 0}, {'b', 0}};
    int pings = 0;
    std::vector<std::string> faults;
    beast::flat_buffer buffer;
    for (int read = 0; read < 2 * per_sender; ++read) {
        if (read % 2000 == 0) {
            ws.ping({});
            ++pings;
        }
        buffer.clear();
        ws.read(buffer);
        std::string text = beast::buffers_to_string(buffer.data());
        char sender = text.empty() ? '?' : text[0];
        if (!next.contains(sender) || text != text_of(sender, next[sender])) {
            faults.push_back(text.substr(0, 40));
            if (faults.size() > 5) break;
            continue;
        }
        ++next[sender];
    }
    a.join();
    b.join();
    EXPECT_TRUE(faults.empty()) << "first unexpected frames: " << faults.front();
    EXPECT_EQ(next['a'], per_sender);
    EXPECT_EQ(next['b'], per_sender);

    // The last pongs may follow the last text: a final text, sent once they are in, ends the reading.
    std::thread ender([&] {
        wait_until([&] { return pongs.load() == pings; });
        send_to_client(*running.hub, "burst", "end");
    });
    do {
        buffer.clear();
        ws.read(buffer);
    } while (beast::buffers_to_string(buffer.data()) != "end");
    ender.join();
    EXPECT_EQ(pongs.load(), pings);
}

// The process's resident memory, in bytes.
std::size_t resident_bytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// A plugin that registers and then never reads again, as a stuck one does.
std::unique_ptr<TestClient> stuck_plugin(RunningHub& running, LogCapture& log, const std::string& id) {
    TestClient::Options not_reading;
    not_reading.read = false;
    auto client = TestClient::connect(running.port, not_reading);
    if (!client) return nullptr;
    client->send(R"({"type":"plugin:register","pluginId":")" + id + "\"}");
    if (!log.wait_out(format("[WebSocket] 插件注册: {} ({})", id, id))) return nullptr;
    return client;
}

std::uint64_t connection_of(RunningHub& running, const std::string& name) {
    std::lock_guard lock(running.hub->clients_mutex);
    for (auto& [id, entry] : running.hub->clients)
        if (entry.name == name) return id;
    return 0;
}

TEST(HubLimits, ABroadcastToPluginsThatNeverReadHoldsItsBytesOnce) {
    LogCapture log;
    RunningHub running(false);
    ASSERT_TRUE(running.wait_event("system-ready"));
    std::vector<std::unique_ptr<TestClient>> stuck;
    for (int i = 0; i < 10; ++i) {
        stuck.push_back(stuck_plugin(running, log, format("stuck-{}", i)));
        ASSERT_TRUE(stuck.back());
    }
    constexpr std::size_t size = 16u << 20;
    const std::size_t before = resident_bytes();
    broadcast_to_plugins(*running.hub, "big", std::string(size, 'x'));
    // Every stuck plugin still waits for it; the host holds it once, not once per plugin.
    EXPECT_EQ(running.client_count(), 10u);
    EXPECT_LT(running.hub->send_budget->live_bytes(), size + 4096);
    EXPECT_LT(static_cast<std::int64_t>(resident_bytes()) - static_cast<std::int64_t>(before),
              static_cast<std::int64_t>(3 * size));
}

TEST(HubLimits, PastTheBoundForAllConnectionsTheSlowestReadersAreClosedAndTheirMemoryComesBack) {
    LogCapture log;
    RunningHub running(false, false);
    running.hub->send_budget->limit = 8u << 20;
    running.start();
    ASSERT_TRUE(running.wait_event("system-ready"));
    auto healthy = plugin(running, "healthy");
    ASSERT_TRUE(healthy);
    std::vector<std::unique_ptr<TestClient>> stuck;
    for (int i = 0; i < 3; ++i) {
        stuck.push_back(stuck_plugin(running, log, format("stuck-{}", i)));
        ASSERT_TRUE(stuck.back());
    }
    const auto healthy_id = connection_of(running, "plugin:healthy");
    ASSERT_TRUE(wait_until([&] { return healthy->received().size() >= 5; }));  // its answer and four onlines
    const std::size_t before = healthy->received().size();

    // Each stuck plugin's socket takes some megabytes; past them its queue keeps what it never reads, which
    // alone is each one's share of no bound of its own (64 MB).
    // Sent as fast as the reader that keeps up reads them.
    constexpr int sends = 40;
    for (int i = 0; i < sends; ++i) {
        broadcast_to_plugins(*running.hub, "big", std::string(1u << 20, 'x'));
        ASSERT_TRUE(healthy->wait_received(before + i + 1));
    }
    EXPECT_TRUE(wait_until([&] { return running.client_names() == std::vector<std::string>{"plugin:healthy"}; }))
        << "still connected: " << running.client_names().size();
    // The reader that keeps up gets everything.
    ASSERT_TRUE(healthy->wait_received(before + sends));
    EXPECT_FALSE(healthy->closed());
    // Every text is let go once read or dropped.
    EXPECT_TRUE(wait_until([&] { return running.hub->send_budget->live_bytes() == 0; }))
        << running.hub->send_budget->live_bytes();
    std::vector<std::string> closing;
    for (const auto& line : log.err())
        if (line.find("关闭读得最慢的连接") != std::string::npos) closing.push_back(line);
    ASSERT_FALSE(closing.empty());
    for (const auto& line : closing) {
        EXPECT_TRUE(line.starts_with("[WebSocket] 所有连接的发送队列合计 ")) << line;
        EXPECT_EQ(line.find(format("#{}", healthy_id)), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace velko::hub_testing
