// What the hub writes to its clients, byte for byte, and how connections are named, replaced and refused.
#include <gtest/gtest.h>

#include "hub_test_support.h"
#include "lib/text.h"
#include "ws_server/hub_protocol.h"

namespace velko::hub_testing {
namespace {

// A connected plugin that has already read its own registration answer and "plugin:online".
std::unique_ptr<TestClient> plugin(RunningHub& running, const std::string& id, const std::string& extra = "") {
    auto client = TestClient::connect(running.port);
    if (!client) return nullptr;
    client->send(R"({"type":"plugin:register","pluginId":")" + id + "\"" + extra + "}");
    if (!client->wait_received(2)) return nullptr;
    return client;
}

std::unique_ptr<TestClient> console(RunningHub& running, LogCapture& log) {
    auto client = TestClient::connect(running.port);
    if (!client) return nullptr;
    client->send(R"({"type":"hello","client":"velko-studio"})");
    if (!log.wait_out("[WebSocket] 客户端注册: velko-studio ")) return nullptr;
    return client;
}

TEST(HubOutbound, PluginRegistrationIsAnsweredThenAnnounced) {
    LogCapture log;
    RunningHub running(false);
    auto observer = plugin(running, "obs");
    ASSERT_TRUE(observer);
    auto client = plugin(running, "p1", R"(,"name":"P One")");
    ASSERT_TRUE(client);
    auto received = client->received();
    EXPECT_EQ(received[0], format(R"({"pluginId":"p1","port":{},"type":"plugin:registered"})", running.port));
    const std::string online =
        R"({"data":{"displayName":"P One","pluginId":"p1"},"event":"plugin:online","pluginId":"server","type":"plugin:broadcast"})";
    EXPECT_EQ(received[1], online);
    ASSERT_TRUE(observer->wait_received(3));
    EXPECT_EQ(observer->received()[2], online);
    EXPECT_TRUE(log.wait_out("[WebSocket] 插件注册: p1 (P One)"));
    EXPECT_EQ(running.events("director:connected"), 0u);
}

TEST(HubOutbound, PluginWithoutNameUsesItsIdAsDisplayName) {
    LogCapture log;
    RunningHub running(false);
    auto client = plugin(running, "solo");
    ASSERT_TRUE(client);
    EXPECT_EQ(client->received()[1],
              R"({"data":{"displayName":"solo","pluginId":"solo"},"event":"plugin:online","pluginId":"server","type":"plugin:broadcast"})");
    std::lock_guard lock(running.hub->clients_mutex);
    EXPECT_EQ(running.hub->clients.begin()->second.info, "solo");
    EXPECT_EQ(running.hub->clients.begin()->second.name, "plugin:solo");
}

TEST(HubOutbound, OfflineOnlyWhenTheLastConnectionOfAPluginIdCloses) {
    LogCapture log;
    RunningHub running(false);
    auto observer = plugin(running, "obs");
    auto first = plugin(running, "dup");
    auto second = plugin(running, "dup");
    ASSERT_TRUE(observer && first && second);
    ASSERT_TRUE(observer->wait_received(4));  // own two, then "dup" online twice
    first.reset();
    ASSERT_TRUE(log.wait_out("[WebSocket] plugin:dup 已断开"));
    second.reset();
    const std::string offline =
        R"({"data":{"pluginId":"dup"},"event":"plugin:offline","pluginId":"server","type":"plugin:broadcast"})";
    ASSERT_TRUE(observer->wait_received(5));
    auto received = observer->received();
    EXPECT_EQ(std::count(received.begin(), received.end(), offline), 1);
    EXPECT_EQ(received.back(), offline);
}

TEST(HubOutbound, PluginBroadcastReachesEveryOtherPlugin) {
    LogCapture log;
    RunningHub running(false);
    auto a = plugin(running, "a");
    auto b = plugin(running, "b");
    auto c = plugin(running, "c");
    auto bystander = TestClient::connect(running.port);
    ASSERT_TRUE(a && b && c && bystander);
    ASSERT_TRUE(a->wait_received(4) && b->wait_received(3));
    auto before_a = a->received().size(), before_b = b->received().size(), before_c = c->received().size();
    a->send(R"({ "type": "plugin:broadcast", "z": 1, "a": [1, 2] })");
    const std::string relayed = R"({"a":[1,2],"type":"plugin:broadcast","z":1})";
    ASSERT_TRUE(b->wait_received(before_b + 1) && c->wait_received(before_c + 1));
    EXPECT_EQ(b->received().back(), relayed);
    EXPECT_EQ(c->received().back(), relayed);
    a->send("end");
    ASSERT_TRUE(log.wait_out("[WebSocket] 收到非 JSON 消息: end"));
    EXPECT_EQ(a->received().size(), before_a);
    EXPECT_TRUE(bystander->received().empty());
}

TEST(HubOutbound, PluginCommandsToOtherPlugins) {
    LogCapture log;
    RunningHub running(false);
    auto a = plugin(running, "a");
    auto b = plugin(running, "b");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->wait_received(3));
    auto before_a = a->received().size(), before_b = b->received().size();
    a->send(R"({"type":"plugin:cmd","target":"b","x":1})");
    a->send(R"({"type":"plugin:cmd","target":"a","self":true})");
    a->send(R"({"type":"plugin:cmd","target":""})");
    a->send(R"({"type":"plugin:cmd"})");
    a->send(R"({"type":"plugin:cmd","target":"nobody"})");
    a->send("end");
    ASSERT_TRUE(log.wait_out("[WebSocket] 收到非 JSON 消息: end"));
    ASSERT_TRUE(b->wait_received(before_b + 1) && a->wait_received(before_a + 1));
    EXPECT_EQ(b->received().back(), R"({"target":"b","type":"plugin:cmd","x":1})");
    EXPECT_EQ(a->received().back(), R"({"self":true,"target":"a","type":"plugin:cmd"})");
    EXPECT_EQ(b->received().size(), before_b + 1);
    EXPECT_EQ(a->received().size(), before_a + 1);
}

TEST(HubOutbound, PluginCommandsToTheDirectorKeepValidIdsAndNumberTheRest) {
    LogCapture log;
    RunningHub running(false);
    auto studio = console(running, log);
    auto a = plugin(running, "a");
    ASSERT_TRUE(studio && a);
    struct Case {
        std::string sent_id;
        std::string expected;
    };
    // Number 1 is taken by the first non-conforming id, 2 by the next, and so on; 7 leaves the counter alone.
    std::vector<Case> cases = {{R"(,"id":7)", R"({"action":{"cmd":"x"},"id":7,"type":"cmd"})"},
                               {R"(,"id":-1)", R"({"action":{"cmd":"x"},"id":1,"type":"cmd"})"},
                               {R"(,"id":7.5)", R"({"action":{"cmd":"x"},"id":2,"type":"cmd"})"},
                               {R"(,"id":"7")", R"({"action":{"cmd":"x"},"id":3,"type":"cmd"})"},
                               {"", R"({"action":{"cmd":"x"},"id":4,"type":"cmd"})"},
                               {R"(,"id":18446744073709551615)",
                                R"({"action":{"cmd":"x"},"id":18446744073709551615,"type":"cmd"})"}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        a->send(R"({"type":"plugin:cmd","target":"director","action":{"cmd":"x"})" + cases[i].sent_id + "}");
        ASSERT_TRUE(studio->wait_received(i + 1)) << cases[i].sent_id;
        EXPECT_EQ(studio->received()[i], cases[i].expected) << cases[i].sent_id;
    }
    a->send(R"({"type":"plugin:cmd","target":"director"})");
    ASSERT_TRUE(studio->wait_received(cases.size() + 1));
    EXPECT_EQ(studio->received().back(), R"({"action":null,"id":5,"type":"cmd"})");
    EXPECT_FALSE(LogCapture::contains_part(log.out(), "[Director]"));
}

TEST(HubOutbound, PluginCommandToAnAbsentDirectorIsLoggedAndDropped) {
    LogCapture log;
    RunningHub running(false);
    auto a = plugin(running, "a");
    ASSERT_TRUE(a);
    a->send(R"({"type":"plugin:cmd","target":"director","action":{}})");
    ASSERT_TRUE(log.wait_err("[WebSocket] plugin:cmd → director 失败：导播台未连接"));
    auto err = log.err();
    auto first = std::find(err.begin(), err.end(), "[WebSocket] sendToClient: velko-studio 未连接或已断开");
    auto second = std::find(err.begin(), err.end(), "[WebSocket] plugin:cmd → director 失败：导播台未连接");
    EXPECT_LT(first, second);
    EXPECT_EQ(running.hub->next_cmd_id.load(), 1u);
}

TEST(HubOutbound, DirectorReportsAlsoReachEveryPlugin) {
    LogCapture log;
    RunningHub running(false);
    auto a = plugin(running, "a");
    auto studio = console(running, log);
    ASSERT_TRUE(a && studio);
    studio->send(R"({"type":"result","id":3,"ok":true,"data":null,"error":null})");
    ASSERT_TRUE(a->wait_received(3));
    EXPECT_EQ(a->received()[2],
              R"({"data":{"data":null,"error":null,"id":3,"ok":true,"type":"result"},"event":"director:cmd-result","pluginId":"server","type":"plugin:broadcast"})");
    EXPECT_TRUE(studio->received().empty());
}

TEST(HubOutbound, DirectorCommandsAreNumberedFromOneAndLogged) {
    LogCapture log;
    RunningHub running(false);
    EXPECT_EQ(send_director_command(*running.hub, JsonValue{{"cmd", "a"}}), 1u);
    EXPECT_EQ(LogCapture::count(log.err(), "[WebSocket] sendToClient: velko-studio 未连接或已断开"), 1u);
    EXPECT_EQ(LogCapture::count(log.out(), R"([Director] ⚠️ velko-studio 未连接，Cmd #1 已丢弃: {"cmd":"a"})"), 1u);

    auto studio = console(running, log);
    ASSERT_TRUE(studio);
    // 118 ASCII bytes and one three-byte character straddling byte 120: the character is left out.
    std::string padding(110, 'x');
    JsonValue action = {{"cmd", padding + "中z"}};
    std::string action_text = dump_compact(action);
    ASSERT_EQ(action_text.find("中"), 118u);
    EXPECT_EQ(send_director_command(*running.hub, action), 2u);
    ASSERT_TRUE(studio->wait_received(1));
    EXPECT_EQ(studio->received()[0], R"({"action":)" + action_text + R"(,"id":2,"type":"cmd"})");
    EXPECT_TRUE(log.wait_out("[Director] 下行 Cmd #2: " + action_text.substr(0, 118)));
    EXPECT_EQ(send_director_command(*running.hub, nullptr), 3u);
    ASSERT_TRUE(studio->wait_received(2));
    EXPECT_EQ(studio->received()[1], R"({"action":null,"id":3,"type":"cmd"})");
}

TEST(HubOutbound, BroadcastGoesToPluginsOnly) {
    LogCapture log;
    RunningHub running(false);
    broadcast_to_plugins(*running.hub, "nobody-listens", 1);  // no plugin: nothing at all
    auto a = plugin(running, "a");
    auto studio = console(running, log);
    ASSERT_TRUE(a && studio);
    broadcast_to_plugins(*running.hub, "score", JsonValue{{"home", 2}});
    ASSERT_TRUE(a->wait_received(3));
    EXPECT_EQ(a->received()[2],
              R"({"data":{"home":2},"event":"score","pluginId":"server","type":"plugin:broadcast"})");
    studio->send("end");
    ASSERT_TRUE(log.wait_out("[WebSocket] 收到非 JSON 消息: end"));
    EXPECT_TRUE(studio->received().empty());
}

TEST(HubNaming, SilentClientBecomesTheMediaServerAfterThreeSeconds) {
    LogCapture log;
    RunningHub running(false);
    auto client = TestClient::connect(running.port);
    ASSERT_TRUE(client);
    EXPECT_EQ(running.name_of_only_client(), std::nullopt);
    ASSERT_TRUE(log.wait_out("[WebSocket] 客户端注册: velko-server "));
    EXPECT_EQ(running.name_of_only_client(), "velko-server");
    // A "hello" arriving after the rule named the connection is only logged.
    client->send(R"({"type":"hello","client":"velko-studio"})");
    EXPECT_TRUE(log.wait_out(R"([WebSocket] 收到消息: {"type":"hello","client":"velko-studio"})"));
    EXPECT_EQ(running.events("director:connected"), 0u);
}

TEST(HubNaming, ConcurrentNamingNamesOnce) {
    LogCapture log;
    RunningHub running(false);
    for (int round = 0; round < 20; ++round) {
        std::uint64_t id = 1000 + round;
        {
            std::lock_guard lock(running.hub->clients_mutex);
            running.hub->clients[id] = ClientEntry{};
        }
        std::atomic<int> named{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                if (register_client(running.hub, id, "client-" + std::to_string(t), std::nullopt)) ++named;
            });
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(named.load(), 1);
        std::lock_guard lock(running.hub->clients_mutex);
        running.hub->clients.erase(id);
    }
}

TEST(HubNaming, SecondConsoleReplacesTheFirst) {
    LogCapture log;
    RunningHub running(false);
    running.open_window("scorekeeper");
    running.plugin_windows->add("scorekeeper");
    auto first = console(running, log);
    ASSERT_TRUE(first);
    auto second = TestClient::connect(running.port);
    ASSERT_TRUE(second);
    second->send(R"({"type":"hello","client":"velko-studio","version":"2"})");
    ASSERT_TRUE(log.wait_out("[WebSocket] velko-studio 重连，关闭旧连接"));
    ASSERT_TRUE(wait_until([&] { return first->closed(); }));
    EXPECT_EQ(running.client_names(), std::vector<std::string>{"velko-studio"});
    send_director_command(*running.hub, JsonValue{{"cmd", "ping"}});
    ASSERT_TRUE(second->wait_received(1));
    EXPECT_TRUE(first->received().empty());
    EXPECT_TRUE(running.shell->window_exists("scorekeeper"));
    EXPECT_FALSE(LogCapture::contains_part(log.out(), "已断开"));
    EXPECT_FALSE(LogCapture::contains_part(log.err(), "读取错误"));
}

TEST(HubNaming, ConsoleGoingClosesOpenPluginWindows) {
    LogCapture log;
    RunningHub running(false);
    for (const char* label : {"scorekeeper", "games", "main"}) running.open_window(label);
    running.plugin_windows->add("scorekeeper");
    running.plugin_windows->add("games");
    running.plugin_windows->add("never-opened");
    auto studio = console(running, log);
    ASSERT_TRUE(studio);
    studio.reset();
    ASSERT_TRUE(log.wait_out("[窗口] 导播台关闭，联动关闭插件窗口: games"));
    auto out = log.out();
    EXPECT_EQ(LogCapture::count(out, "[WebSocket] velko-studio 已断开"), 1u);
    EXPECT_EQ(LogCapture::count(out, "[WebSocket] 导播台断开，联动关闭所有插件窗口"), 1u);
    EXPECT_EQ(LogCapture::count(out, "[窗口] 导播台关闭，联动关闭插件窗口: scorekeeper"), 1u);
    EXPECT_FALSE(LogCapture::contains_part(out, "never-opened"));
    EXPECT_EQ(running.shell->list_windows(), std::vector<std::string>{"main"});
}

TEST(HubHandshake, OnlyNativeLoopbackClientsAreAccepted) {
    struct Case {
        std::optional<std::string> origin;
        std::optional<std::string> host;  // "<port>" is replaced by the hub's port
        bool accepted;
    };
    LogCapture log;
    RunningHub running(false);
    std::string port = std::to_string(running.port);
    auto with_port = [&](std::string text) {
        auto at = text.find("<port>");
        return at == std::string::npos ? text : text.replace(at, 6, port);
    };
    std::vector<Case> cases = {
        {std::nullopt, std::nullopt, true},
        {std::nullopt, "localhost:<port>", true},
        {std::nullopt, "LOCALHOST:<port>", true},
        {"http://127.0.0.1:<port>", std::nullopt, false},
        {"null", std::nullopt, false},
        {std::nullopt, "evil.example:<port>", false},
        {std::nullopt, "127.0.0.1:1", false},
        {std::nullopt, "127.0.0.1", false},
    };
    std::size_t connected = 0;
    std::vector<std::unique_ptr<TestClient>> kept;
    for (const auto& c : cases) {
        TestClient::Options options;
        if (c.origin) options.origin = with_port(*c.origin);
        if (c.host) options.host = with_port(*c.host);
        std::string error;
        auto client = TestClient::connect(running.port, options, &error);
        EXPECT_EQ(client != nullptr, c.accepted) << c.origin.value_or("-") << " " << c.host.value_or("-");
        if (client) {
            ++connected;
            ASSERT_TRUE(log.wait_out(format("[WebSocket] 新客户端已连接，当前连接数: {}", connected)));
            kept.push_back(std::move(client));
        }
    }
    auto err = log.err();
    EXPECT_EQ(std::count_if(err.begin(), err.end(), [](auto& l) { return l.starts_with("[WebSocket] 握手失败: "); }),
              5);
    EXPECT_EQ(running.client_count(), connected);
}

TEST(HubHandshake, RefusalReasons) {
    EXPECT_EQ(refuse_handshake_reason(std::nullopt, "127.0.0.1:80", 80), "");
    EXPECT_NE(refuse_handshake_reason("https://example.com", "127.0.0.1:80", 80), "");
    EXPECT_EQ(refuse_handshake_reason(std::nullopt, "evil\r\nx", 80), "Host 不是本机回环地址: evil\\r\\nx");
}

TEST(HubSystemReady, RaisedOnceHoweverManyCallAtOnce) {
    LogCapture log;
    auto shell = std::make_shared<testing::FakeShell>();
    auto hub = std::make_shared<WsHub>(shell);
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i) threads.emplace_back([&] { notify_system_ready(*hub); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(shell->events_named("system-ready").size(), 1u);
    EXPECT_EQ(LogCapture::count(log.out(), "[系统] 就绪，通知渲染进程"), 1u);
}

}  // namespace
}  // namespace velko::hub_testing
