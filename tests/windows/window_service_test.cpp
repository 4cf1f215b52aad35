#include <thread>

#include <gtest/gtest.h>

#include "support/capture_logs.h"
#include "support/fake_shell.h"
#include "account/account_manager.h"
#include "windows/plugin_windows.h"
#include "windows/window_service.h"

namespace velko {
namespace {

using platform::Rgba;
using testing::capture_logs;
using testing::FakeShell;

// An already open window, as setup or an earlier request left it.
void open_window(FakeShell& shell, const std::string& label, bool visible = true, double width = 980,
                 double height = 650, const std::string& title = "") {
    platform::WindowOptions options;
    options.label = label;
    options.visible = visible;
    options.width = width;
    options.height = height;
    options.title = title;
    (void)shell.build_window(options);
}

class WindowService : public ::testing::Test {
protected:
    void SetUp() override { shell->manage_state(plugins); }

    testing::CapturedLogs request(const std::string& payload) {
        return capture_logs([&] { on_request_create_window(shell, payload); });
    }

    std::vector<std::string> results() {
        std::vector<std::string> texts;
        for (const auto& e : shell->events_named("create-window-result")) texts.push_back(dump_compact(e.payload));
        return texts;
    }

    std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
    std::shared_ptr<PluginWindows> plugins = std::make_shared<PluginWindows>();
};

TEST_F(WindowService, UnreadablePayloadsLogAndAnswerNothing) {
    for (const char* payload : {R"({"name":"a","modal":"yes"})", R"({"title":"x"})", "not json"}) {
        auto logs = request(payload);
        EXPECT_EQ(logs.out, std::string("[窗口] 收到 request-create-window 事件, payload: ") + payload + "\n");
        EXPECT_TRUE(logs.err.starts_with("[窗口] 无法解析 create-window 事件: ")) << logs.err;
    }
    EXPECT_TRUE(results().empty());
    EXPECT_TRUE(shell->list_windows().empty());
}

TEST_F(WindowService, NewApplicationWindowGetsTheDefaultsAndStaysHidden) {
    auto logs = request(R"({"name":"a","width":null})");
    EXPECT_EQ(logs.out,
              "[窗口] 收到 request-create-window 事件, payload: {\"name\":\"a\",\"width\":null}\n"
              "[窗口] 开始 build: a\n[窗口] build 完成: a\n[窗口] 已创建: a\n");
    EXPECT_EQ(logs.err, "");
    auto options = shell->window("a").options;
    EXPECT_EQ(options.label, "a");
    EXPECT_EQ(options.route, "/");
    EXPECT_FALSE(options.external_url);
    EXPECT_EQ(options.title, "Velko Sports");
    EXPECT_EQ(options.width, 980);
    EXPECT_EQ(options.height, 650);
    EXPECT_EQ(options.min_width, 0);
    EXPECT_EQ(options.min_height, 0);
    EXPECT_TRUE(options.resizable && options.maximizable && options.minimizable);
    EXPECT_FALSE(options.fullscreen || options.transparent || options.always_on_top || options.decorations);
    EXPECT_TRUE(options.centered);
    EXPECT_FALSE(options.visible);
    EXPECT_EQ(options.background, (Rgba{0x20, 0x21, 0x23, 255}));
    EXPECT_FALSE(options.owner_label);
    EXPECT_FALSE(options.navigation_filter);
    EXPECT_EQ(results(), std::vector<std::string>{R"({"name":"a","ok":true})"});
}

TEST_F(WindowService, EverySettingIsPassedOn) {
    open_window(*shell, "main");
    request(R"({"name":"tool","title":"工具","width":1280.5,"height":720,"minWidth":900,"minHeight":560.5,"resizable":false,)"
            R"("maximizable":false,)"
            R"("minimizable":false,"fullscreen":true,"transparent":true,"alwaysOnTop":true,"maximized":true,)"
            R"("route":"/tools?x=1","parentWindowName":"main","backgroundColor":"#00000000","modal":true})");
    auto options = shell->window("tool").options;
    EXPECT_EQ(options.title, "工具");
    EXPECT_EQ(options.width, 1280.5);
    EXPECT_EQ(options.height, 720);
    EXPECT_EQ(options.min_width, 900);
    EXPECT_EQ(options.min_height, 560.5);
    EXPECT_FALSE(options.resizable || options.maximizable || options.minimizable);
    EXPECT_TRUE(options.fullscreen && options.transparent && options.always_on_top);
    EXPECT_EQ(options.route, "/tools?x=1");
    EXPECT_EQ(options.owner_label, "main");
    EXPECT_EQ(options.background, (Rgba{0, 0, 0, 0}));
    EXPECT_TRUE(shell->window("tool").maximized);
    EXPECT_EQ(results(), std::vector<std::string>{R"({"name":"tool","ok":true})"});
}

TEST_F(WindowService, BackgroundColourRules) {
    struct Case {
        const char* payload;
        std::optional<Rgba> background;
    };
    const Case cases[] = {
        {R"({"name":"w1","backgroundColor":"#fff"})", Rgba{255, 255, 255, 255}},
        {R"({"name":"w2","backgroundColor":"#12345"})", Rgba{0x20, 0x21, 0x23, 255}},
        {R"({"name":"w3","backgroundColor":" 11223344 "})", Rgba{0x11, 0x22, 0x33, 0x44}},
        {R"({"name":"w4","url":"https://example.com"})", std::nullopt},
        {R"({"name":"w5","url":"https://example.com","backgroundColor":"nope"})", std::nullopt},
        {R"({"name":"w6","url":"https://example.com","backgroundColor":"#000"})", Rgba{0, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        request(c.payload);
        auto label = parse_json(c.payload)->at("name").get<std::string>();
        EXPECT_EQ(shell->window(label).options.background, c.background) << c.payload;
    }
}

TEST_F(WindowService, ExistingWindowIsRestoredShownAndFocusedOnly) {
    open_window(*shell, "a", false, 400, 300, "old");
    (void)shell->window_minimize("a");
    auto logs = request(R"({"name":"a","title":"new","width":1000,"height":800})");
    EXPECT_NE(logs.out.find("[窗口] a 已存在，显示并聚焦\n"), std::string::npos);
    auto window = shell->window("a");
    EXPECT_FALSE(window.minimized);
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(window.focused);
    EXPECT_EQ(window.options.title, "old");
    EXPECT_EQ(window.width, 400);
    EXPECT_EQ(window.height, 300);
    EXPECT_TRUE(window.scripts.empty());
    EXPECT_EQ(results(), std::vector<std::string>{R"({"name":"a","ok":true})"});
}

TEST_F(WindowService, ExistingWindowSwitchesRouteOnlyWithoutUrl) {
    open_window(*shell, "a");
    request(R"({"name":"a","route":"/help"})");
    request(R"({"name":"a","route":"/other","url":"https://example.com"})");
    request(R"({"name":"a"})");
    // The page moves to the route in place; when it shows that route already it is told instead, since
    // setting the same hash raises nothing.
    EXPECT_EQ(shell->window("a").scripts,
              std::vector<std::string>{
                  "(function (route) { var before = window.location.hash; window.location.hash = route; "
                  "if (window.location.hash === before) window.dispatchEvent(new CustomEvent(\"velko:route-repeated\", "
                  "{ detail: route })); })(\"/help\")"});
    EXPECT_EQ(results().size(), 3u);
}

TEST_F(WindowService, FailuresOfReshowingAreIgnored) {
    open_window(*shell, "a");
    shell->failing_operations = {"is_minimized", "show", "focus", "run_script"};
    request(R"({"name":"a","route":"/help"})");
    EXPECT_EQ(results(), std::vector<std::string>{R"({"name":"a","ok":true})"});
}

TEST(HashScript, NoRouteCanEndTheLiteral) {
    struct Case {
        std::string route, literal;
    };
    const Case cases[] = {
        {"/help", R"("/help")"},
        {R"(/x"; alert(1); ")", R"("/x\"; alert(1); \"")"},
        {"/a\\b\n", R"("/a\\b\n")"},
        {"/</script><b>&", R"("/\u003c/script\u003e\u003cb\u003e\u0026")"},
        {"/比赛\u2028", R"("/\u6bd4\u8d5b\u2028")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(script_string_literal(c.route), c.literal) << c.route;
        EXPECT_TRUE(hash_script(c.route).ends_with("})(" + c.literal + ")")) << c.route;
    }
}

TEST_F(WindowService, PluginRoutesRegisterTheirLabelOnce) {
    auto first = request(R"({"name":"scorekeeper","route":"/plugin/scorekeeper?load=1&doc=2"})");
    auto second = request(R"({"name":"scorekeeper","route":"/plugin/scorekeeper?load=1&doc=2"})");
    request(R"({"name":"plain","route":"/plugin"})");
    request(R"({"name":"root","route":"/plugin/"})");
    EXPECT_NE(first.out.find("[窗口] 登记插件窗口: scorekeeper → /plugin/scorekeeper?load=1&doc=2\n"),
              std::string::npos);
    EXPECT_EQ(second.out.find("登记插件窗口"), std::string::npos);
    EXPECT_EQ(plugins->snapshot(), (std::vector<std::string>{"scorekeeper", "root"}));
}

TEST_F(WindowService, PluginLabelStaysWhenTheBuildFails) {
    shell->failing_operations = {"build"};
    auto logs = request(R"({"name":"games","route":"/plugin/games"})");
    EXPECT_EQ(plugins->snapshot(), std::vector<std::string>{"games"});
    EXPECT_EQ(logs.err, "[窗口] 创建失败: 创建窗口 games 失败: build failed\n");
    EXPECT_EQ(results(), std::vector<std::string>{
                             R"({"error":"创建窗口 games 失败: build failed","name":"games","ok":false})"});
}

TEST_F(WindowService, InvalidExternalUrlsFailTheRequest) {
    for (const char* url : {"not a url", "file:///etc/passwd", "javascript:alert(1)"}) {
        auto logs = request(std::string(R"({"name":"pay","url":")") + url + "\"}");
        std::string prefix = std::string("非法外部 URL ") + url + ": ";
        EXPECT_TRUE(logs.err.starts_with("[窗口] 创建失败: " + prefix)) << logs.err;
        auto answer = shell->events_named("create-window-result").back().payload;
        EXPECT_EQ(answer["ok"], false);
        EXPECT_EQ(answer["name"], "pay");
        EXPECT_TRUE(answer["error"].get<std::string>().starts_with(prefix)) << answer;
    }
    EXPECT_FALSE(shell->window_exists("pay"));
}

TEST_F(WindowService, ExternalPageIsVisibleAndClosesOnAboutBlankOnly) {
    request(R"({"name":"pay","url":"https://pay.example.com/order?id=1"})");
    auto options = shell->window("pay").options;
    EXPECT_EQ(options.external_url, "https://pay.example.com/order?id=1");
    EXPECT_TRUE(options.visible);
    ASSERT_TRUE(options.navigation_filter);
    for (const char* url : {"about:blank?x=1", "about:blank#top", "https://pay.example.com/done", "about:blan"}) {
        EXPECT_TRUE(options.navigation_filter(url)) << url;
        EXPECT_TRUE(shell->window_exists("pay")) << url;
    }
    auto logs = capture_logs([&] { EXPECT_FALSE(options.navigation_filter("about:blank")); });
    EXPECT_EQ(logs.out, "[窗口] pay 外部页面调用 window.close(), 关闭窗口\n");
    EXPECT_FALSE(shell->window_exists("pay"));
    // Once the window is gone the rule still refuses and closes nothing.
    capture_logs([&] { EXPECT_FALSE(options.navigation_filter("about:blank")); });
}

TEST_F(WindowService, ParentIsOwnerOnlyWhenOpen) {
    request(R"({"name":"child","parentWindowName":"nobody"})");
    EXPECT_FALSE(shell->window("child").options.owner_label);
    EXPECT_EQ(results(), std::vector<std::string>{R"({"name":"child","ok":true})"});
}

TEST_F(WindowService, WindowReadyShowsOnlyHiddenNamedWindows) {
    open_window(*shell, "main", false);
    auto logs = capture_logs([&] { on_window_ready(shell, R"({"name":"main"})"); });
    EXPECT_EQ(logs.out, "[窗口] window-ready: 显示 main\n");
    EXPECT_TRUE(shell->window("main").visible);
    EXPECT_TRUE(shell->window("main").focused);

    auto before = shell->operations().size();
    for (const char* payload : {R"({"name":"main"})", R"({"name":5})", "{}", R"({"name":""})", R"({"name":"x"})",
                                "[1]", "null"}) {
        logs = capture_logs([&] { on_window_ready(shell, payload); });
        EXPECT_EQ(logs.out + logs.err, "") << payload;
    }
    // Only the visibility question of the already visible main window was asked.
    EXPECT_EQ(shell->operations().size(), before + 1);

    logs = capture_logs([&] { on_window_ready(shell, "not json"); });
    EXPECT_TRUE(logs.err.starts_with("[窗口] window-ready 解析失败: ")) << logs.err;
}

TEST_F(WindowService, WindowReadyStopsWhenVisibilityCannotBeRead) {
    open_window(*shell, "tool", false);
    shell->failing_operations = {"is_visible"};
    capture_logs([&] { on_window_ready(shell, R"({"name":"tool"})"); });
    EXPECT_FALSE(shell->window("tool").visible);
}

TEST_F(WindowService, ClosingLoginWhileSignedOutEndsTheApplication) {
    struct Case {
        std::optional<JsonValue> account;  // none: no account state registered
        std::optional<int> exit_code;
    };
    const Case cases[] = {
        {JsonValue(nullptr), 0},
        {JsonValue{{"token", ""}}, 0},
        {JsonValue{{"token", "t"}}, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto fresh = std::make_shared<FakeShell>();
        if (c.account) {
            auto manager = std::make_shared<AccountManager>();
            manager->account = *c.account;
            fresh->manage_state(manager);
        }
        capture_logs([&] { on_request_create_window(fresh, R"({"name":"login","route":"/login"})"); });
        fresh->raise_window_event("login", platform::WindowEventKind::focused);
        EXPECT_FALSE(fresh->exit_code);
        auto logs = capture_logs([&] { fresh->raise_window_event("login", platform::WindowEventKind::destroyed); });
        EXPECT_EQ(fresh->exit_code, c.exit_code);
        EXPECT_EQ(logs.out, c.exit_code ? "[窗口] 未登录时关闭登录窗口，退出应用\n" : "");
    }
}

TEST_F(WindowService, OtherWindowsGetNoLoginRule) {
    shell->manage_state(std::make_shared<AccountManager>());
    request(R"({"name":"login2"})");
    capture_logs([&] { shell->raise_window_event("login2", platform::WindowEventKind::destroyed); });
    EXPECT_FALSE(shell->exit_code);
}

TEST(WindowServiceRace, RacingRequestsForOneLabelBuildOneWindowAndAnswerEach) {
    auto shell = std::make_shared<testing::FakeShell>();
    auto plugins = std::make_shared<PluginWindows>();
    shell->manage_state(plugins);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { on_request_create_window(shell, R"({"name":"x","route":"/plugin/x"})"); });
    for (auto& thread : threads) thread.join();
    std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(shell->list_windows(), std::vector<std::string>{"x"});
    EXPECT_EQ(plugins->snapshot(), std::vector<std::string>{"x"});
    auto results = shell->events_named("create-window-result");
    ASSERT_EQ(results.size(), 8u);
    for (const auto& result : results)
        if (result.payload["ok"] == false) {
            EXPECT_EQ(result.payload["error"], "创建窗口 x 失败: a window with label `x` already exists");
        }
    std::size_t registrations = 0;
    for (auto at = out.find("登记插件窗口"); at != std::string::npos; at = out.find("登记插件窗口", at + 1))
        ++registrations;
    EXPECT_EQ(registrations, 1u);
}

}  // namespace
}  // namespace velko
