// Every inbound row of the hub protocol, sent by a fresh client: the events raised, the log lines written
// and the name the connection ends up with.
#include <gtest/gtest.h>

#include "hub_test_support.h"
#include "lib/text.h"

namespace velko::hub_testing {
namespace {

struct InboundRow {
    const char* title;
    std::vector<std::string> texts;
    std::vector<std::pair<std::string, std::string>> events;  // name, compact payload
    std::vector<std::string> out_lines;
    std::optional<std::string> name_after;
    bool binary = false;
};

std::string long_non_json() {
    std::string text = "a";
    for (int i = 0; i < 166; ++i) text += "中";
    return text;  // 499 bytes; byte 200 falls inside a character
}

std::vector<InboundRow> inbound_rows() {
    const std::string long_text = long_non_json();
    return {
        {"hello with version names the connection and raises director:connected",
         {R"({"type":"hello","client":"velko-studio","version":"1.2"})"},
         {{"director:connected", R"({"client":"velko-studio","version":"1.2"})"}},
         {"[WebSocket] 客户端注册: velko-studio 1.2"},
         "velko-studio"},
        {"hello with a numeric version has no info and version null",
         {R"({"type":"hello","client":"velko-studio","version":3})"},
         {{"director:connected", R"({"client":"velko-studio","version":null})"}},
         {"[WebSocket] 客户端注册: velko-studio "},
         "velko-studio"},
        {"hello without a text client names nothing and is only logged",
         {R"({"type":"hello","client":5})"},
         {},
         {R"([WebSocket] 收到消息: {"type":"hello","client":5})"},
         std::nullopt},
        {"hello on a named connection is only logged",
         {R"({"type":"hello","client":"a"})", R"({"type":"hello","client":"b"})"},
         {{"director:connected", R"({"client":"a","version":null})"}},
         {"[WebSocket] 客户端注册: a ", R"([WebSocket] 收到消息: {"type":"hello","client":"b"})"},
         "a"},
        {"an untyped message with an event names the media server",
         {R"({"event":"tick","data":1})"},
         {},
         {"[WebSocket] 客户端注册: velko-server ", R"([WebSocket] 收到消息: {"event":"tick","data":1})"},
         "velko-server"},
        {"untyped mem-pressure names the media server and raises mem-pressure with data",
         {R"({"event":"mem-pressure","data":{"level":2}})"},
         {{"mem-pressure", R"({"level":2})"}},
         {"[WebSocket] 客户端注册: velko-server "},
         "velko-server"},
        {"an unhandled type with mem-pressure and no data raises it with null and names nothing",
         {R"({"type":"weird","event":"mem-pressure"})"},
         {{"mem-pressure", "null"}},
         {},
         std::nullopt},
        {"an untyped message with an empty event is logged and names nothing",
         {R"({"event":"","x":1})"},
         {},
         {R"([WebSocket] 收到消息: {"event":"","x":1})"},
         std::nullopt},
        {"a non-JSON text is logged cut to 200 bytes at a character boundary",
         {long_text},
         {},
         {"[WebSocket] 收到非 JSON 消息: " + long_text.substr(0, 199)},
         std::nullopt},
        {"a non-JSON text with line breaks stays on one log line",
         {"first\r\nsecond"},
         {},
         {"[WebSocket] 收到非 JSON 消息: first\\r\\nsecond"},
         std::nullopt},
        {"the JSON text 42 is an untyped message",
         {"42"},
         {},
         {"[WebSocket] 收到消息: 42"},
         std::nullopt},
        {"plugin:open raises plugin:open-request",
         {R"({"type":"plugin:open","pluginId":"games","params":{"b":1,"a":2}})"},
         {{"plugin:open-request", R"({"params":{"a":2,"b":1},"pluginId":"games"})"}},
         {"[WebSocket] plugin:open(games) → 转发到前端"},
         std::nullopt},
        {"plugin:open without a text plugin id asks for the empty id with null params",
         {R"({"type":"plugin:open","pluginId":7})"},
         {{"plugin:open-request", R"({"params":null,"pluginId":""})"}},
         {"[WebSocket] plugin:open() → 转发到前端"},
         std::nullopt},
        {"stats reports reach the pages whole",
         {R"({"type":"stats","fps":30})"},
         {{"director:stats", R"({"fps":30,"type":"stats"})"}},
         {},
         std::nullopt},
        {"event reports are logged with scene and material ids",
         {R"({"type":"event","event":"scene_switched","data":{"scene_id":"s1","mtr_id":"m9"}})"},
         {{"director:event", R"({"data":{"mtr_id":"m9","scene_id":"s1"},"event":"scene_switched","type":"event"})"}},
         {"[ws_server] director:event → 转发前端 event=scene_switched scene_id=s1 mtr_id=m9"},
         std::nullopt},
        {"event reports without data log empty ids",
         {R"({"type":"event","event":"x"})"},
         {{"director:event", R"({"event":"x","type":"event"})"}},
         {"[ws_server] director:event → 转发前端 event=x scene_id= mtr_id="},
         std::nullopt},
        {"result reports become director:cmd-result",
         {R"({"type":"result","id":4,"ok":true})"},
         {{"director:cmd-result", R"({"id":4,"ok":true,"type":"result"})"}},
         {},
         std::nullopt},
        {"plugin:register without a text plugin id names nothing and is ignored",
         {R"({"type":"plugin:register","pluginId":1})"},
         {},
         {},
         std::nullopt},
        {"other plugin: types are ignored silently",
         {R"({"type":"plugin:whatever"})"},
         {},
         {},
         std::nullopt},
        {"binary frames are ignored", {R"({"type":"stats"})"}, {}, {}, std::nullopt, true},
    };
}

TEST(HubInbound, EveryRowOfTheProtocol) {
    for (const auto& row : inbound_rows()) {
        SCOPED_TRACE(row.title);
        LogCapture log;
        RunningHub running(false);
        ASSERT_TRUE(running.wait_event("system-ready"));
        auto client = TestClient::connect(running.port);
        ASSERT_TRUE(client);
        for (const auto& text : row.texts) client->send(text, row.binary);
        // Messages are handled in order: once the marker is logged, every row message has been handled.
        client->send("end-of-row");
        ASSERT_TRUE(log.wait_out("[WebSocket] 收到非 JSON 消息: end-of-row"));

        std::vector<std::pair<std::string, std::string>> raised;
        for (const auto& event : running.shell->events())
            if (event.name != "system-ready") raised.emplace_back(event.name, dump_compact(event.payload));
        EXPECT_EQ(raised, row.events);
        auto lines = log.out();
        for (const auto& line : row.out_lines) EXPECT_EQ(LogCapture::count(lines, line), 1u) << line;
        EXPECT_EQ(running.name_of_only_client(), row.name_after);
        if (row.binary) {
            EXPECT_FALSE(LogCapture::contains_part(lines, "收到消息"));
        }
    }
}

TEST(HubInbound, ConnectionCountLineCountsEveryConnection) {
    LogCapture log;
    RunningHub running(false);
    auto first = TestClient::connect(running.port);
    ASSERT_TRUE(log.wait_out("[WebSocket] 新客户端已连接，当前连接数: 1"));
    auto second = TestClient::connect(running.port);
    EXPECT_TRUE(log.wait_out("[WebSocket] 新客户端已连接，当前连接数: 2"));
    std::lock_guard lock(running.hub->clients_mutex);
    EXPECT_TRUE(running.hub->clients.count(1) && running.hub->clients.count(2));
}

}  // namespace
}  // namespace velko::hub_testing
