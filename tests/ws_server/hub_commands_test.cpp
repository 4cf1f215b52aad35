// The director and plugin page commands through the dispatcher.
#include <gtest/gtest.h>

#include "hub_test_support.h"
#include "lib/dispatcher.h"

namespace velko::hub_testing {
namespace {

std::unique_ptr<TestClient> registered_plugin(RunningHub& running, const std::string& json) {
    auto client = TestClient::connect(running.port);
    if (!client) return nullptr;
    client->send(json);
    return client->wait_received(1) ? std::move(client) : nullptr;
}

TEST(HubCommands, DirectorSendCmdAnswersTheCommandNumber) {
    LogCapture log;
    RunningHub running(false);
    EXPECT_EQ(call_command(running.hub, "director_send_cmd", R"({"action":{"cmd":"x"}})").value(), JsonValue(1));
    EXPECT_EQ(call_command(running.hub, "director_send_cmd", R"({"action":null})").value(), JsonValue(2));
    auto missing = call_command(running.hub, "director_send_cmd", "{}");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "invalid args `action` for command `director_send_cmd`: command director_send_cmd missing required key action");
    EXPECT_EQ(LogCapture::count(log.out(), "[Director] ⚠️ velko-studio 未连接，Cmd #2 已丢弃: null"), 1u);
}

TEST(HubCommands, DirectorSendCmdAnswersNullForADroppedCommandWhenAskedTo) {
    LogCapture log;
    RunningHub running(false);
    struct Case {
        const char* args;
        JsonValue answer;
    };
    const Case cases[] = {
        {R"({"action":{"cmd":"a"},"requireConsole":true})", nullptr},
        {R"({"action":{"cmd":"b"},"requireConsole":false})", 2},
        {R"({"action":{"cmd":"c"},"requireConsole":null})", 3},
        {R"({"action":{"cmd":"d"},"requireConsole":true})", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(call_command(running.hub, "director_send_cmd", c.args).value(), c.answer) << c.args;
    // The dropped command still took its number and was logged as lost.
    EXPECT_EQ(LogCapture::count(log.out(), R"([Director] ⚠️ velko-studio 未连接，Cmd #4 已丢弃: {"cmd":"d"})"), 1u);
    auto wrong = call_command(running.hub, "director_send_cmd", R"({"action":null,"requireConsole":"yes"})");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(),
              "invalid args `requireConsole` for command `director_send_cmd`: invalid type: string \"yes\", expected a boolean");

    auto studio = TestClient::connect(running.port);
    ASSERT_TRUE(studio);
    studio->send(R"({"type":"hello","client":"velko-studio"})");
    ASSERT_TRUE(log.wait_out("[WebSocket] 客户端注册: velko-studio "));
    EXPECT_EQ(call_command(running.hub, "director_send_cmd", R"({"action":{"cmd":"e"},"requireConsole":true})").value(),
              JsonValue(5));
    ASSERT_TRUE(studio->wait_received(1));
    EXPECT_EQ(studio->received()[0], R"({"action":{"cmd":"e"},"id":5,"type":"cmd"})");
}

TEST(HubCommands, PortIsNullUntilBound) {
    LogCapture log;
    RunningHub running(false, false);
    EXPECT_EQ(call_command(running.hub, "plugin_get_ws_port").value(), JsonValue(nullptr));
    running.start();
    EXPECT_EQ(call_command(running.hub, "plugin_get_ws_port").value(), JsonValue(running.port));
}

TEST(HubCommands, PluginListCountsConnectionsPerPluginId) {
    LogCapture log;
    RunningHub running(false);
    EXPECT_EQ(call_command(running.hub, "plugin_list").value(), JsonValue::array());
    auto a1 = registered_plugin(running, R"({"type":"plugin:register","pluginId":"a","name":"Alpha"})");
    auto a2 = registered_plugin(running, R"({"type":"plugin:register","pluginId":"a","name":"Alpha"})");
    auto b = registered_plugin(running, R"({"type":"plugin:register","pluginId":"b"})");
    auto other = TestClient::connect(running.port);
    ASSERT_TRUE(a1 && a2 && b && other);
    auto list = call_command(running.hub, "plugin_list").value();
    ASSERT_EQ(list.size(), 2u);
    std::sort(list.begin(), list.end(), [](auto& x, auto& y) { return x["pluginId"] < y["pluginId"]; });
    EXPECT_EQ(dump_compact(list),
              R"([{"count":2,"displayName":"Alpha","pluginId":"a"},{"count":1,"displayName":"b","pluginId":"b"}])");
}

TEST(HubCommands, PluginBroadcastEvent) {
    LogCapture log;
    RunningHub running(false);
    auto p = registered_plugin(running, R"({"type":"plugin:register","pluginId":"p"})");
    ASSERT_TRUE(p && p->wait_received(2));
    EXPECT_EQ(call_command(running.hub, "plugin_broadcast_event", R"({"event":""})").value(), JsonValue(nullptr));
    EXPECT_EQ(call_command(running.hub, "plugin_broadcast_event", R"({"event":"goal"})").value(), JsonValue(nullptr));
    EXPECT_EQ(call_command(running.hub, "plugin_broadcast_event", R"({"event":"score","data":{"h":1}})").value(),
              JsonValue(nullptr));
    ASSERT_TRUE(p->wait_received(4));
    auto received = p->received();
    EXPECT_EQ(received[2], R"({"data":null,"event":"goal","pluginId":"server","type":"plugin:broadcast"})");
    EXPECT_EQ(received[3], R"({"data":{"h":1},"event":"score","pluginId":"server","type":"plugin:broadcast"})");
    EXPECT_FALSE(call_command(running.hub, "plugin_broadcast_event", R"({"event":5})"));
    EXPECT_FALSE(call_command(running.hub, "plugin_broadcast_event", "{}"));
}

TEST(HubCommands, FixedAnswers) {
    LogCapture log;
    RunningHub running(false);
    EXPECT_EQ(dump_compact(call_command(running.hub, "plugin_open", R"({"anything":1})").value()),
              R"({"error":"插件窗口将在插件模块迁移时实现"})");
    EXPECT_EQ(call_command(running.hub, "plugin_close", R"({"label":"x"})").value(), JsonValue(nullptr));
    EXPECT_EQ(call_command(running.hub, "plugin_send_to_window").value(), JsonValue(false));
}

TEST(HubCommands, WithoutAHubTheStateIsMissing) {
    auto shell = std::make_shared<testing::FakeShell>();
    auto hub = std::make_shared<WsHub>(shell);  // never registered
    auto answer = call_command(hub, "plugin_list");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "state not managed for field `hub` on command `plugin_list`");
}

}  // namespace
}  // namespace velko::hub_testing
