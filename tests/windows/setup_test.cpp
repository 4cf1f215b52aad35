#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "lib/dispatcher.h"
#include "account/account_manager.h"
#include "remote_capture/capture_state.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "windows/plugin_windows.h"
#include "windows/setup.h"
#include "ws_server/hub.h"

namespace velko {
namespace {

using platform::WindowEventKind;

// Setup starts the hub last; its lines, its "system-ready" line and the coordinator's, written on the hub's
// workers, are not setup's.
std::string setup_lines_only(const std::string& text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string_view line(text.data() + start, end - start);
        if (!line.starts_with("[WebSocket]") && !line.starts_with("[引导]") && !line.starts_with("[系统]"))
            kept.append(line);
        start = end;
    }
    return kept;
}

struct Setup : ::testing::Test {
    std::shared_ptr<testing::FakeShell> shell = std::make_shared<testing::FakeShell>();
    testing::TempFolder data;
    Setup() {
        shell->resource_folder = "/opt/velko";
        shell->app_data_folder = data.path();
    }

    std::pair<std::string, std::string> run_setup() {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(setup_app(shell));
        std::string err = setup_lines_only(::testing::internal::GetCapturedStderr());
        return {setup_lines_only(::testing::internal::GetCapturedStdout()), err};
    }
};

TEST_F(Setup, BuildsBothStartWindowsAndLogsEveryStepInOrder) {
    auto [out, err] = run_setup();
    EXPECT_EQ(out,
              "[Font] asset 协议已放行字体目录: /opt/velko/fonts\n"
              "[账号] 未找到用户数据或用户未登录\n"
              "[窗口] 事件监听器已注册 (app.listen('request-create-window'))\n"
              "[窗口] 程序化创建主窗口\n"
              "[窗口] 主窗口创建成功, label=main\n"
              "[DEBUG] main inner_size=Ok(LogicalSize { width: 980, height: 650 }) visible=Ok(false)\n"
              "[窗口] 开始创建启动窗口\n"
              "[窗口] 启动窗口创建成功, label=launch\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(shell->list_windows(), (std::vector<std::string>{"main", "launch"}));
    EXPECT_EQ(shell->allowed_asset_dirs, (std::vector<std::filesystem::path>{"/opt/velko/fonts"}));
    EXPECT_TRUE(shell->state<PluginWindows>());
    EXPECT_TRUE(shell->state<CaptureState>());
    EXPECT_TRUE(shell->state<WsHub>());
    ASSERT_TRUE(shell->state<AccountManager>());
    EXPECT_EQ(shell->state<AccountManager>()->store_path, data / "secure-store.json");
}

TEST_F(Setup, TheStartClearsWhatKilledMaterialSavesLeft) {
    auto store = data / "materials";
    std::filesystem::create_directories(store / "new");
    testing::write_file(store / "index.0123456789abcdef.tmp", "half");
    testing::write_file(store / "new" / "material.0123456789abcdef.tmp", "half");
    auto [out, err] = run_setup();
    EXPECT_FALSE(std::filesystem::exists(store / "index.0123456789abcdef.tmp"));
    EXPECT_FALSE(std::filesystem::exists(store / "new"));
    EXPECT_EQ(err, "[素材] 已清理中断的写入留下的 2 个临时文件和 1 个空素材文件夹\n");
}

TEST_F(Setup, WindowRequestsReachTheWindowServiceOnlyAfterSetup) {
    run_setup();
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(shell->emit("request-create-window", JsonValue{{"name", "tool"}, {"route", "/tool"}}));
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(shell->window_exists("tool"));
    EXPECT_EQ(shell->events_named("create-window-result").size(), 1u);
}

TEST_F(Setup, StartWindowsCarryTheirSettings) {
    run_setup();
    auto main = shell->window("main").options;
    EXPECT_EQ(main.route, "/");
    EXPECT_EQ(main.title, "Velko Sports");
    EXPECT_EQ(std::make_pair(main.width, main.height), std::make_pair(980.0, 650.0));
    EXPECT_FALSE(main.visible);
    EXPECT_FALSE(main.decorations);
    EXPECT_TRUE(main.centered && main.resizable && main.maximizable && main.minimizable && main.shadow);
    EXPECT_FALSE(main.transparent || main.always_on_top);
    EXPECT_EQ(main.background, (platform::Rgba{0x20, 0x21, 0x23, 255}));

    auto launch = shell->window("launch").options;
    EXPECT_EQ(launch.route, "/launch");
    EXPECT_EQ(launch.title, "Velko Sports");
    EXPECT_EQ(std::make_pair(launch.width, launch.height), std::make_pair(800.0, 750.0));
    EXPECT_TRUE(launch.visible && launch.centered && launch.minimizable && launch.transparent && launch.always_on_top);
    EXPECT_FALSE(launch.decorations || launch.resizable || launch.maximizable || launch.shadow);
    // Shown only where the desktop cannot show a transparent window.
    EXPECT_EQ(launch.background, (platform::Rgba{0x20, 0x21, 0x23, 255}));
    EXPECT_FALSE(launch.external_url || main.external_url);
}

TEST_F(Setup, ExistingStartWindowsAreKeptAndTheMainHandlerStillAttached) {
    auto existing = main_window_options();
    existing.title = "kept";
    ASSERT_TRUE(shell->build_window(existing));
    ASSERT_TRUE(shell->build_window(launch_window_options()));
    auto [out, err] = run_setup();
    EXPECT_NE(out.find("[窗口] 现有窗口: main\n[窗口] 现有窗口: launch\n"), std::string::npos);
    EXPECT_NE(out.find("[窗口] main 窗口已存在，跳过创建\n"), std::string::npos);
    EXPECT_NE(out.find("[窗口] launch 窗口已存在，跳过创建\n"), std::string::npos);
    EXPECT_EQ(out.find("程序化创建主窗口"), std::string::npos);
    EXPECT_EQ(shell->window("main").options.title, "kept");
    shell->raise_window_event("main", WindowEventKind::destroyed);
    EXPECT_EQ(shell->exit_code, 0);
}

TEST_F(Setup, AWindowThatCannotBeBuiltIsLoggedAndSetupGoesOn) {
    shell->failing_operations.insert("build");
    auto [out, err] = run_setup();
    EXPECT_EQ(err,
              "[窗口] 创建主窗口失败: build failed\n"
              "[窗口] 创建启动窗口失败: build failed\n");
    EXPECT_TRUE(shell->list_windows().empty());
    // The coordinator still listens: the hub's system-ready and the page's main:rendered raise the transition.
    ASSERT_TRUE(shell->wait_for_events("system-ready"));
    ASSERT_EQ(shell->events_named("system-ready").size(), 1u);
    EXPECT_TRUE(shell->events_named("launch:transition").empty());
    ASSERT_TRUE(shell->emit("main:rendered", nullptr));
    EXPECT_EQ(shell->events_named("launch:transition").size(), 1u);
}

TEST_F(Setup, AFontsFolderThatCannotBeAllowedIsLoggedToStandardError) {
    shell->resource_folder.clear();  // fonts_dir falls back to the relative "fonts"
    shell->failing_operations.insert("allow_asset_dir");
    auto [out, err] = run_setup();
    EXPECT_EQ(err.rfind("[Font] asset 协议放行字体目录失败 fonts: ", 0), 0u) << err;
    EXPECT_NE(out.find("[窗口] 启动窗口创建成功, label=launch"), std::string::npos);
}

TEST_F(Setup, TheMainWindowHandlerRaisesFocusAndEndsTheApplicationWhenDestroyed) {
    run_setup();
    shell->raise_window_event("main", WindowEventKind::focused);
    shell->raise_window_event("main", WindowEventKind::unfocused);
    shell->raise_window_event("main", WindowEventKind::focused);
    EXPECT_EQ(shell->events_named("main-window-focus").size(), 2u);
    EXPECT_FALSE(shell->exit_code);
    // Closing the launch window does not end the application.
    shell->raise_window_event("launch", WindowEventKind::destroyed);
    EXPECT_FALSE(shell->exit_code);
    shell->raise_window_event("main", WindowEventKind::destroyed);
    EXPECT_EQ(shell->exit_code, 0);
}

}  // namespace
}  // namespace velko
