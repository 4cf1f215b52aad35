#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "command_runner.h"
#include "commands/remote_input.h"
#include "support/fake_shell.h"
#include "ws_server/hub.h"
#include "x_desktop.h"

namespace velko {
namespace {

TEST(RemoteInputMath, RoundingTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        std::int32_t expected;
    };
    for (auto c : {Case{2.5, 3}, Case{-2.5, -3}, Case{540.5, 541}, Case{-0.5, -1}, Case{0.49, 0}, Case{1919.916, 1920},
                   Case{nan, 0}, Case{3e9, INT32_MAX}, Case{-3e9, INT32_MIN}, Case{inf, INT32_MAX}, Case{-inf, INT32_MIN},
                   Case{2147483647.4, INT32_MAX}, Case{-2147483648.6, INT32_MIN}}) {
        EXPECT_EQ(round_to_i32(c.value), c.expected) << c.value;
    }
    EXPECT_EQ(wrapping_add(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(wrapping_add(INT32_MIN, -1), INT32_MAX);
}

TEST(RemoteInputMath, WindowAndScreenPoints) {
    // The horizontal extent is the height times window_ratio: round(1080 * 1.7777) = 1920.
    EXPECT_EQ(window_point({100, 50, 1234, 1080}, 0.5, 0.5, 1.7777), (InputPoint{1060, 590}));
    EXPECT_EQ(window_point({0, 0, 10, 1081}, 0, 0.5, 1), (InputPoint{0, 541}));
    EXPECT_EQ(window_point({0, 0, 10, 1}, 0, -0.5, 1), (InputPoint{0, -1}));
    // A product beyond the 32-bit range is clamped first, then added with wrap-around.
    EXPECT_EQ(window_point({100, 0, 10, 10}, 1e12, 0, 1), (InputPoint{wrapping_add(100, INT32_MAX), 0}));
    EXPECT_EQ(window_point({0, -7, 10, 10}, 0, -1e12, 1), (InputPoint{0, wrapping_add(-7, INT32_MIN)}));
    EXPECT_EQ(screen_point({0, 0, 1920, 1080}, 0.5, 0.5), (InputPoint{960, 540}));
    EXPECT_EQ(screen_point({-1920, 100, 1280, 1024}, 0.5, 0.5), (InputPoint{-1280, 612}));
    EXPECT_EQ(screen_point({0, 0, 1920, 1080}, 1.5, -0.1), (InputPoint{2880, -108})) << "ratios are not clamped";
}

TEST(RemoteInputMath, WindowHandleTable) {
    struct Case {
        const char* id;
        std::int64_t handle;
    };
    for (auto c : {Case{"window:0", 0}, Case{"window:", 0}, Case{"window:abc", 0}, Case{"123", 0}, Case{"screen:7", 7},
                   Case{"window:12:34", 12}, Case{"window:+77", 77}, Case{"window:-5", -5}, Case{":9", 9},
                   Case{"window:99999999999999999999", 0}}) {
        EXPECT_EQ(input_window_handle(c.id), c.handle) << c.id;
    }
}

TEST(RemoteInputMath, MessagesAreCompactWithSortedKeys) {
    EXPECT_EQ(click_message({960, 540}, "left"), R"({"data":{"type":"left","x":960,"y":540},"event":"click"})");
    EXPECT_EQ(scroll_message({-3, 7}, "down", 120), R"({"data":{"amount":120.0,"direction":"down","x":-3,"y":7},"event":"scroll"})");
    EXPECT_EQ(scroll_message({0, 0}, "up", -2.5), R"({"data":{"amount":-2.5,"direction":"up","x":0,"y":0},"event":"scroll"})");
    EXPECT_EQ(scroll_message({0, 0}, "up", std::numeric_limits<double>::infinity()),
              R"({"data":{"amount":null,"direction":"up","x":0,"y":0},"event":"scroll"})");
}

// A fake shell with the hub registered and a media-server client that records what it is sent.
struct InputFixture : ::testing::Test {
    std::shared_ptr<velko::testing::FakeShell> shell = std::make_shared<velko::testing::FakeShell>();
    std::shared_ptr<WsHub> hub = std::make_shared<WsHub>(shell);
    std::shared_ptr<std::vector<std::string>> sent = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::mutex> sent_mutex = std::make_shared<std::mutex>();

    void SetUp() override {
        shell->manage_state(hub);
        ClientEntry media_server;
        media_server.name = media_server_client;
        media_server.tx = [sent = sent, mutex = sent_mutex](const SharedText& text) {
            std::lock_guard lock(*mutex);
            sent->push_back(text->bytes);
            return true;
        };
        std::lock_guard lock(hub->clients_mutex);
        hub->clients.emplace(1, std::move(media_server));
    }
    void TearDown() override {
        std::lock_guard lock(hub->clients_mutex);
        hub->clients.clear();  // the hub holds the shell that holds the hub
    }

    Result<JsonValue> command(const std::string& name, const std::string& args) {
        auto answer = velko::testing::run_command(shell, name, args);
        return answer ? *answer : Result<JsonValue>(fail("no answer"));
    }
    std::vector<std::string> messages() {
        std::lock_guard lock(*sent_mutex);
        return *sent;
    }
};

TEST_F(InputFixture, ClickScreenSendsTheCentreOfThePrimaryMonitor) {
    auto answer = command("click_screen", R"({"args":{"x_ratio":0.5,"y_ratio":0.5,"screen_id":"screen:2","type":"left"}})");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, JsonValue(nullptr));
    EXPECT_EQ(messages(), std::vector<std::string>{R"({"data":{"type":"left","x":960,"y":540},"event":"click"})"});
}

TEST_F(InputFixture, ScreenCommandsFollowTheMonitorAndItsAbsence) {
    shell->monitor = platform::MonitorArea{-1920, 100, 1280, 1024};
    auto scrolled = command("scroll_screen", R"({"args":{"x_ratio":0.25,"y_ratio":1,"window_id":"screen:1",
        "direction":"down","distance":120,"window_ratio":0}})");
    ASSERT_TRUE(scrolled);
    EXPECT_EQ(*scrolled, JsonValue(true));
    EXPECT_EQ(messages(),
              std::vector<std::string>{R"({"data":{"amount":120.0,"direction":"down","x":-1600,"y":1124},"event":"scroll"})"});

    shell->monitor.reset();
    ::testing::internal::CaptureStderr();
    auto clicked = command("click_screen", R"({"args":{"x_ratio":0.5,"y_ratio":0.5,"screen_id":"screen:1","type":"left"}})");
    auto scrolled_nowhere = command("scroll_screen", R"({"args":{"x_ratio":0.5,"y_ratio":0.5,"window_id":"screen:3",
        "direction":"up","distance":1,"window_ratio":1}})");
    std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(*clicked, JsonValue(nullptr)) << "a click without a monitor still answers null";
    ASSERT_TRUE(scrolled_nowhere);
    EXPECT_EQ(*scrolled_nowhere, JsonValue(false));
    EXPECT_EQ(log, "[远程控制] 未找到目标屏幕: screen:1\n[远程控制] 未找到目标屏幕: screen:3\n");
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(InputFixture, RecordsAreReadAsObjectsOrArraysWithNamedFailures) {
    struct Case {
        const char* command;
        const char* args;
        const char* reason;  // null: accepted
    };
    const Case cases[] = {
        {"click_screen", R"({"args":[0.5,0.5,"screen:1","left"]})", nullptr},
        {"click_screen", R"({"args":{"type":"left","screen_id":"s","y_ratio":1,"x_ratio":0,"extra":true}})", nullptr},
        {"click_screen", R"({"args":{"y_ratio":0.5,"screen_id":"screen:1","type":"left"}})", "missing field `x_ratio`"},
        {"scroll_screen", R"({"args":{"x_ratio":0.5,"y_ratio":0.5,"window_id":"screen:1","direction":"up","distance":1}})",
         "missing field `window_ratio`"},
        {"click_screen", R"({"args":{"x_ratio":0.5,"y_ratio":0.5,"screen_id":"screen:1","type":"a","type":"b"}})",
         "duplicate field `type`"},
        {"click_screen", R"({"args":{"x_ratio":"0.5","y_ratio":0.5,"screen_id":"screen:1","type":"left"}})",
         "invalid type: string \"0.5\", expected f64"},
        {"click_screen", R"({"args":{"x_ratio":0.5,"y_ratio":0.5,"screen_id":"screen:1","type":5}})",
         "invalid type: integer `5`, expected a string"},
        {"click_window", R"({"args":{"x_ratio":0.5,"y_ratio":null,"window_id":"w:1","window_ratio":1,"type":"l"}})",
         "invalid type: null, expected f64"},
        {"click_screen", R"({"args":[0.5]})", "invalid length 1, expected struct ClickScreenArgs with 4 elements"},
        {"click_screen", R"({"args":[0.5,0.5,"s","t",1]})", "invalid length 5, expected fewer elements in array"},
        {"click_screen", R"({"args":[0.5,"0.5","s","t"]})", "invalid type: string \"0.5\", expected f64"},
        {"scroll_window", R"({"args":"x"})", "invalid type: string \"x\", expected struct ScrollWindowArgs"},
        {"click_screen", R"({})", "command click_screen missing required key args"},
    };
    for (const auto& c : cases) {
        auto answer = command(c.command, c.args);
        if (!c.reason) {
            EXPECT_TRUE(answer) << c.args << ": " << (answer ? "" : answer.error());
            continue;
        }
        ASSERT_FALSE(answer) << c.args;
        EXPECT_EQ(answer.error(), format("invalid args `args` for command `{}`: {}", c.command, c.reason));
    }
    EXPECT_EQ(messages().size(), 2u) << "only the accepted records were sent";
}

TEST_F(InputFixture, UnusableWindowHandlesAnswerFalseAndSendNothing) {
    struct Case {
        std::string id;  // as JSON text
        std::string logged;
    } cases[] = {
        {"window:0", "window:0"}, {"window:", "window:"}, {"window:abc", "window:abc"}, {"123", "123"},
        {"window:-5", "window:-5"},
        // The id comes from the remote peer: one line, cut at 200 bytes.
        {R"(window:1\n[远程控制] forged)", R"(window:1\n[远程控制] forged)"},
        {std::string(300, 'w'), std::string(200, 'w')},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        auto answer = command("click_window", std::string(R"({"args":{"x_ratio":0.5,"y_ratio":0.5,"window_id":")") +
                                                  c.id + R"(","window_ratio":1.5,"type":"left"}})");
        std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(answer) << c.id;
        EXPECT_EQ(*answer, JsonValue(false)) << c.id;
        EXPECT_EQ(log, format("[远程控制] 窗口边界信息不存在: {}\n", c.logged));
    }
    EXPECT_TRUE(messages().empty());
}

// Screen ids come from the remote peer too: without a monitor they are logged on one line, cut at 200 bytes.
TEST_F(InputFixture, ScreenIdsFromThePeerAreLoggedOnOneCutLine) {
    shell->monitor.reset();
    struct Case {
        std::string command;
        std::string id_key;
        std::string id;  // as JSON text
        std::string logged;
    } cases[] = {
        {"click_screen", "screen_id", R"(screen:1\n[远程控制] 窗口捕获已停止)", R"(screen:1\n[远程控制] 窗口捕获已停止)"},
        {"scroll_screen", "window_id", R"(screen:1\r\n[远程控制] forged)", R"(screen:1\r\n[远程控制] forged)"},
        {"click_screen", "screen_id", std::string(70 * 1024, 's'), std::string(200, 's')},
        {"scroll_screen", "window_id", std::string(70 * 1024, 's'), std::string(200, 's')},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        auto answer = command(c.command, R"({"args":{"x_ratio":0.5,"y_ratio":0.5,")" + c.id_key + R"(":")" + c.id +
                                             R"(","type":"left","direction":"up","distance":1,"window_ratio":1}})");
        std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(answer) << c.command << answer.error();
        EXPECT_EQ(log, format("[远程控制] 未找到目标屏幕: {}\n", c.logged)) << c.command;
    }
}

TEST_F(InputFixture, ScrollWithoutTheMediaServerStillAnswersTrue) {
    {
        std::lock_guard lock(hub->clients_mutex);
        hub->clients.clear();
    }
    ::testing::internal::CaptureStderr();
    auto answer = command("scroll_screen", R"({"args":{"x_ratio":0.5,"y_ratio":0.5,"window_id":"screen:1",
        "direction":"up","distance":1,"window_ratio":1}})");
    std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, JsonValue(true));
    EXPECT_EQ(log, "[WebSocket] sendToClient: velko-server 未连接或已断开\n");
}

TEST_F(InputFixture, WindowCommandsUseTheWindowRectangle) {
    VELKO_REQUIRE_DISPLAY(desktop);
    if (desktop->has_window_manager()) GTEST_SKIP() << "needs a display without a window manager";
    auto window = desktop->create_window(100, 50, 600, 400, 0x404040, "target");
    std::string id = "window:" + std::to_string(window);
    auto clicked = command("click_window", R"({"args":{"x_ratio":0.5,"y_ratio":0.25,"window_id":")" + id +
                                               R"(","window_ratio":1.5,"type":"left"}})");
    ASSERT_TRUE(clicked);
    EXPECT_EQ(*clicked, JsonValue(true));
    auto scrolled = command("scroll_window", R"({"args":[1,1,")" + id + R"(","down",-3,2]})");
    ASSERT_TRUE(scrolled);
    EXPECT_EQ(*scrolled, JsonValue(true));
    // Click: extent round(400 * 1.5) = 600, x = 100 + 300, y = 50 + 100. Scroll: extent 800, x = 900, y = 450.
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              R"({"data":{"type":"left","x":400,"y":150},"event":"click"})",
                              R"({"data":{"amount":-3.0,"direction":"down","x":900,"y":450},"event":"scroll"})"}));
}

}  // namespace
}  // namespace velko
