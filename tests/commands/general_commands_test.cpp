#include <gtest/gtest.h>

#include "commands/system_info.h"
#include "lib/dispatcher.h"
#include "platform/system.h"
#include "remote_capture/command_runner.h"
#include "support/fake_shell.h"
#include "support/page_call.h"
#include "windows/window_service.h"

namespace velko {
namespace {

using testing::FakeShell;

class GeneralCommands : public ::testing::Test {
protected:
    void SetUp() override {
        platform::WindowOptions options;
        options.label = "main";
        (void)shell->build_window(options);
    }

    Result<JsonValue> call(const std::string& command, const std::string& args = "{}") {
        return testing::page_call(shell, command, args);
    }

    std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
};

TEST_F(GeneralCommands, EmitToAllRendererRelaysToEveryWindow) {
    struct Case {
        const char* args;
        const char* payload;
    };
    for (auto c : {Case{R"({"channel":"user-logout"})", "null"}, Case{R"({"channel":"x","data":null})", "null"},
                   Case{R"({"channel":"match:current-changed","data":{"matchId":7}})", R"({"matchId":7})"}}) {
        EXPECT_EQ(*call("emit_to_all_renderer", c.args), nullptr) << c.args;
        auto event = shell->events().back();
        EXPECT_EQ(event.name, parse_json(c.args)->at("channel"));
        EXPECT_EQ(dump_compact(event.payload), c.payload) << c.args;
        EXPECT_EQ(event.target, "");
    }
}

TEST_F(GeneralCommands, EmitToAllRendererSkipsEmptyAndInvalidNames) {
    EXPECT_EQ(*call("emit_to_all_renderer", R"({"channel":"","data":1})"), nullptr);
    EXPECT_EQ(*call("emit_to_all_renderer", R"({"channel":"bad name!","data":1})"), nullptr);
    EXPECT_TRUE(shell->events().empty());
    EXPECT_EQ(call("emit_to_all_renderer", R"({"data":1})").error(),
              "invalid args `channel` for command `emit_to_all_renderer`: command emit_to_all_renderer missing "
              "required key channel");
}

TEST_F(GeneralCommands, RelayedWindowRequestIsServedInlineWithoutDeadlock) {
    // A page relaying "request-create-window" runs the window service on this (UI) thread.
    auto listener = shell->listen("request-create-window",
                                  [weak = std::weak_ptr<FakeShell>(shell)](const std::string& payload) {
                                      if (auto handle = weak.lock()) on_request_create_window(handle, payload);
                                  });
    ASSERT_TRUE(listener.has_value());
    ::testing::internal::CaptureStdout();
    auto answer = call("emit_to_all_renderer", R"({"channel":"request-create-window","data":{"name":"help"}})");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(*answer, nullptr);
    EXPECT_TRUE(shell->window_exists("help"));
    ASSERT_EQ(shell->events_named("create-window-result").size(), 1u);
}

TEST_F(GeneralCommands, EmitToRendererByNameReachesOnlyThatWindow) {
    EXPECT_EQ(*call("emit_to_renderer_by_name", R"({"channel":"ping","windowName":"main","data":[1]})"), nullptr);
    EXPECT_EQ(*call("emit_to_renderer_by_name", R"({"channel":"ping","windowName":"nobody"})"), nullptr);
    EXPECT_EQ(*call("emit_to_renderer_by_name", R"({"channel":"","windowName":"main"})"), nullptr);
    EXPECT_EQ(*call("emit_to_renderer_by_name", R"({"channel":"ping","windowName":""})"), nullptr);
    auto events = shell->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].target, "main");
    EXPECT_EQ(dump_compact(events[0].payload), "[1]");
    EXPECT_FALSE(call("emit_to_renderer_by_name", R"({"channel":"ping"})").has_value());
}

TEST_F(GeneralCommands, SystemInfoIsFixedButForProcessorsAndPlatform) {
    unsigned cores = platform::logical_processor_count();
    EXPECT_EQ(dump_compact(*call("get_system_info")),
              format(R"({"arch":"x86_64","cpu":0,"cpuCores":{},"cpuLoadPercent":"0.0","cpuModel":"Unknown",)"
                     R"("freeMemory":"0","memoryUsagePercent":"0.0","platform":"linux","totalMemory":"0",)"
                     R"("usedMemory":"0"})",
                     cores == 0 ? 1 : cores));
    EXPECT_EQ(host_system_info(0, "win32")["cpuCores"], 1);
    EXPECT_EQ(host_system_info(8, "win32")["platform"], "win32");
}

TEST_F(GeneralCommands, FixedAnswers) {
    EXPECT_EQ(*call("request_microphone_permission"), true);
    EXPECT_EQ(*call("get_monitor_refresh_rate"), 60);
    EXPECT_TRUE(call("get_monitor_refresh_rate")->is_number_integer());
}

TEST_F(GeneralCommands, SetWindowInfoToGroupOnlyLogs) {
    ::testing::internal::CaptureStdout();
    auto answer = call("set_window_info_to_group", R"({"info":{"b":1,"a":"组"}})");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(*answer, nullptr);
    EXPECT_EQ(out, "[兼容] set-window-info-to-group（已废弃，忽略）: {\"a\":\"组\",\"b\":1}\n");
    EXPECT_FALSE(call("set_window_info_to_group", "{}").has_value());
}

TEST_F(GeneralCommands, SelectFolderUsesTheDefaultTitleAndAnswersTheChoice) {
    EXPECT_EQ(*call("select_folder"), nullptr);
    EXPECT_EQ(*call("select_folder", R"({"title":null})"), nullptr);
    shell->folder_choice = "/home/user/素材";
    EXPECT_EQ(*call("select_folder", R"({"title":"选择","defaultPath":"/home/user"})"), "/home/user/素材");
    EXPECT_EQ(shell->folder_picker_titles, (std::vector<std::string>{"请选择存储文件夹", "请选择存储文件夹", "选择"}));
    EXPECT_FALSE(call("select_folder", R"({"title":5})").has_value());
}

TEST_F(GeneralCommands, OpenUrlOutsideTheOpenerScopeFails) {
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "smb://server/share", "/no/such/path", ""}) {
        // The opener answers from the blocking pool, once the desktop's launcher has ended.
        auto answer = testing::run_command(shell, "open_url_to_browser", JsonValue{{"url", url}}.dump());
        ASSERT_TRUE(answer.has_value()) << url;
        ASSERT_FALSE(answer->has_value()) << url;
        EXPECT_EQ(answer->error(), format("打开 URL 失败: not allowed by the opener scope: {}", url));
    }
}

}  // namespace
}  // namespace velko
