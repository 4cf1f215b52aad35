// The sibling programs as real processes: the stand-ins run from a temporary resource folder, scripted
// through the environment.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "hub_test_support.h"
#include "lib/dispatcher.h"
#include "lib/text.h"
#include "config/build_config.h"
#include "ws_server/app_exit.h"

namespace velko::hub_testing {
namespace {

constexpr const char* hello_step = R"(send:{"client":"velko-studio","type":"hello","version":"t"})";

std::vector<JsonValue> records(const fs::path& path) {
    std::vector<JsonValue> out;
    for (const auto& line : split_lines(read_whole(path))) out.push_back(JsonValue::parse(line));
    return out;
}

// The child the hub started first (the media server in these tests).
std::shared_ptr<TrackedChild> first_child(WsHub& hub) {
    std::lock_guard lock(hub.children_mutex);
    return hub.children.at(0);
}

std::shared_ptr<TrackedChild> director_slot(WsHub& hub) {
    std::lock_guard lock(hub.director_mutex);
    return hub.director;
}

TEST(SiblingProcesses, MediaServerStartsThroughTheElevationToolAndRaisesSystemReadyOnce) {
    velko::testing::TempFolder scratch;
    ScopedEnv record("STANDIN_RECORD", (scratch.path() / "record").string());
    ScopedEnv script("STANDIN_SCRIPT_SERVER", "record\nconnect\nserve:log");
    // A descriptor the host leaves inheritable must still not reach the child.
    int stray = ::open("/dev/null", O_RDONLY);
    LogCapture log;
    RunningHub running(true);
    ::close(stray);
    std::string port = std::to_string(running.port);
    std::string server_path = (running.resources.path() / "velko-server").string();
    EXPECT_TRUE(log.wait_out("[WebSocket] 服务器已启动，端口: " + port));
    EXPECT_TRUE(log.wait_out("[WebSocket] 启动 VelkoServer: " + server_path));
    ASSERT_TRUE(log.wait_out("[WebSocket] 客户端注册: velko-server "));
    ASSERT_TRUE(running.wait_event("system-ready"));
    auto recorded = records(scratch.path() / "record");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0]["argv"], JsonValue({server_path, "--port", port}));
    EXPECT_EQ(recorded[0]["fds"], JsonValue({0, 1, 2}));
    EXPECT_EQ(running.client_names(), std::vector<std::string>{"velko-server"});
    // Past the 5-second fallback: still exactly one.
    std::this_thread::sleep_for(5500ms);
    EXPECT_EQ(running.events("system-ready"), 1u);
    EXPECT_EQ(LogCapture::count(log.out(), "[系统] 就绪，通知渲染进程"), 1u);
}

TEST(SiblingProcesses, MissingMediaServerIsReportedAndSystemReadyRaised) {
    LogCapture log;
    RunningHub running(false, false);
    fs::copy_file(fs::path(VELKO_STANDINS_DIR) / "elevate", running.resources.path() / "elevate");
    running.start();
    EXPECT_TRUE(log.wait_err("[WebSocket] velko-server.exe 或 elevate.exe 不存在: " +
                             (running.resources.path() / "velko-server").string() + "（骨架阶段跳过，不影响 UI）"));
    EXPECT_TRUE(running.wait_event("system-ready"));
    EXPECT_EQ(running.children(), 0u);
}

TEST(SiblingProcesses, OutputLinesAreCopiedIntoTheLog) {
    ScopedEnv script("STANDIN_SCRIPT_SERVER",
                     R"(out:hello\r\n)"
                     "\n"
                     R"(out:   \t\n)"
                     "\n"
                     R"(out:\xe3\x80\x80\n)"
                     "\n"
                     R"(out:\xff\xfe bad\n)"
                     "\n"
                     R"(out:  padded  \n)"
                     "\n"
                     R"(err:oops\r\n)"
                     "\n"
                     R"(out:tail)"
                     "\n"
                     "exit:3");
    LogCapture log;
    RunningHub running(true);
    ASSERT_TRUE(log.wait_out("[WebSocket] VelkoServer 退出，代码: Some(3)"));
    EXPECT_TRUE(log.wait_out("[VelkoServer] tail"));
    EXPECT_TRUE(log.wait_err("[VelkoServer ERR] oops"));
    auto out = log.out();
    std::vector<std::string> forwarded;
    for (const auto& line : out)
        if (line.starts_with("[VelkoServer]")) forwarded.push_back(line);
    EXPECT_EQ(forwarded, (std::vector<std::string>{"[VelkoServer] hello", "[VelkoServer]   padded  ",
                                                   "[VelkoServer] tail"}));
    EXPECT_TRUE(wait_until([&] { return running.children() == 0; }));
}

TEST(SiblingProcesses, ExitOutcomesAreLoggedAsSomeOrNone) {
    struct Case {
        const char* script;
        const char* outcome;
    };
    for (auto c : {Case{"exit:0", "Some(0)"}, Case{"exit:255", "Some(255)"}, Case{"signal:9", "None"}}) {
        ScopedEnv script("STANDIN_SCRIPT_SERVER", c.script);
        LogCapture log;
        RunningHub running(true);
        EXPECT_TRUE(log.wait_out(std::string("[WebSocket] VelkoServer 退出，代码: ") + c.outcome)) << c.script;
    }
}

TEST(SiblingProcesses, LosingTheMediaServerRestartsItOnceAfterTwoSeconds) {
    ScopedEnv script("STANDIN_SCRIPT_SERVER", "connect\nsend:{\"event\":\"hi\"}\nserve");
    LogCapture log;
    RunningHub running(true);
    ASSERT_TRUE(log.wait_out("[WebSocket] 客户端注册: velko-server "));
    auto first = first_child(*running.hub);
    ASSERT_TRUE(first->process->terminate());
    ASSERT_TRUE(log.wait_err("[WebSocket] 所有客户端已断开，2秒后自动重启 velko-server..."));
    auto lost_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_until([&] { return LogCapture::count(log.out(), "[WebSocket] 客户端注册: velko-server ") == 2; }));
    EXPECT_GE(std::chrono::steady_clock::now() - lost_at, 1900ms);
    auto start_line = "[WebSocket] 启动 VelkoServer: " + (running.resources.path() / "velko-server").string();
    EXPECT_EQ(LogCapture::count(log.out(), start_line), 2u);
    EXPECT_EQ(LogCapture::count(log.err(), "[WebSocket] 所有客户端已断开，2秒后自动重启 velko-server..."), 1u);
    EXPECT_EQ(running.events("system-ready"), 1u);
}

TEST(SiblingProcesses, NoSecondMediaServerWhileTheTrackedOneIsStillStarting) {
    ScopedEnv script("STANDIN_SCRIPT_SERVER", "hold");
    LogCapture log;
    RunningHub running(true);
    ASSERT_TRUE(log.wait_out("[WebSocket] 启动 VelkoServer: " + (running.resources.path() / "velko-server").string()));
    // Another client comes and goes before the media server has connected.
    auto passer_by = TestClient::connect(running.port);
    ASSERT_TRUE(passer_by);
    ASSERT_TRUE(wait_until([&] { return running.client_count() == 1; }));
    passer_by.reset();
    ASSERT_TRUE(log.wait_err("[WebSocket] 所有客户端已断开，2秒后自动重启 velko-server..."));
    ASSERT_TRUE(log.wait_err("[WebSocket] velko-server 进程仍在运行，跳过重启"));
    auto start_line = "[WebSocket] 启动 VelkoServer: " + (running.resources.path() / "velko-server").string();
    EXPECT_EQ(LogCapture::count(log.out(), start_line), 1u);
    EXPECT_EQ(running.children(), 1u);
}

TEST(SiblingProcesses, AMediaServerThatLostItsConnectionButLingersIsEndedAndStartedAgain) {
    ScopedEnv script("STANDIN_SCRIPT_SERVER", "connect\nsend:{\"event\":\"hi\"}\nclose\nhold");
    LogCapture log;
    RunningHub running(true);
    ASSERT_TRUE(log.wait_out("[WebSocket] 客户端注册: velko-server "));
    auto first = first_child(*running.hub);
    ASSERT_TRUE(log.wait_err("[WebSocket] velko-server 连接已断开但进程仍在运行，结束旧进程后重启"));
    EXPECT_TRUE(first->process->wait().has_value());
    auto start_line = "[WebSocket] 启动 VelkoServer: " + (running.resources.path() / "velko-server").string();
    EXPECT_TRUE(wait_until([&] { return LogCapture::count(log.out(), start_line) >= 2; }));
    EXPECT_TRUE(wait_until([&] { return LogCapture::count(log.out(), "[WebSocket] 客户端注册: velko-server ") >= 2; }));
    EXPECT_FALSE(LogCapture::contains_part(log.err(), "跳过重启"));
}

TEST(SiblingProcesses, AChildStartedAfterTheExitCleanUpIsEndedAtOnce) {
    ScopedEnv script("STANDIN_SCRIPT_SERVER", "hold");
    LogCapture log;
    RunningHub running(false);
    ASSERT_TRUE(running.wait_event("system-ready"));
    RunningHub::install_standins(running.resources.path());
    auto spawned = platform::ChildProcess::spawn({running.resources.path() / "velko-server", {"--port", "1"}, {}});
    ASSERT_TRUE(spawned);
    auto process = *spawned;
    // The restart timer checked the flag before the clean-up ran; the child arrives after it.
    terminate_all_children(*running.hub);
    track_child(running.hub, "VelkoServer", process, ChildRole::media_server);
    EXPECT_EQ(running.children(), 0u);
    auto outcome = process->wait();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->code);  // ended by a signal, not by itself
    EXPECT_TRUE(log.wait_err("[WebSocket] 程序正在退出，已结束刚启动的 VelkoServer"));
    // A timer that fires after the clean-up starts nothing at all.
    start_media_server(running.hub);
    EXPECT_FALSE(LogCapture::contains_part(log.out(), "启动 VelkoServer"));
    EXPECT_EQ(running.children(), 0u);
}

TEST(SiblingProcesses, OutputIsSplitIntoLinesAndOnlyALineBreakTakesItsCarriageReturn) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"CR LF ends a line", "a\r\nb\r\n", {"[T] a", "[T] b"}},
        {"a last line without LF keeps its CR", "a\r\nlast\r", {"[T] a", "[T] last\r"}},
        {"a lone CR inside a line stays", "x\ry\n", {"[T] x\ry"}},
        {"blank and invalid lines are skipped", " \t\n\xff\xfe\nok", {"[T] ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ASSERT_EQ(::write(fds[1], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        ::close(fds[1]);
        std::vector<std::string> lines;
        {
            LogCapture log;
            platform::ChildPipe pipe(fds[0]);
            forward_child_output("T", pipe, OutputTarget::standard_output);
            lines = log.out();
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(SiblingProcesses, AScriptEscapeThatIsNotHexIsWrittenAsIs) {
    ScopedEnv script("STANDIN_SCRIPT_SERVER", R"(out:\xZZ \x4 \x41\n)" "\n" "exit:0");
    LogCapture log;
    RunningHub running(true);
    ASSERT_TRUE(log.wait_out("[WebSocket] VelkoServer 退出，代码: Some(0)"));
    EXPECT_TRUE(log.wait_out(R"([VelkoServer] \xZZ \x4 A)"));
}

TEST(SiblingProcesses, DirectorStartCommandLineAndEnvironment) {
    struct Case {
        std::optional<std::string> host_value;
        std::string child_value;
        bool injection_line;
    };
    for (const auto& c : {Case{std::nullopt, "1", true}, Case{"0", "0", false}, Case{"", "", false}}) {
        SCOPED_TRACE(c.host_value.value_or("<unset>"));
        velko::testing::TempFolder scratch;
        ScopedEnv record("STANDIN_RECORD", (scratch.path() / "record").string());
        ScopedEnv decode("VELKO_VT_HW_DECODE", c.host_value);
        ScopedEnv studio("STANDIN_SCRIPT_STUDIO", std::string("record\nconnect\n") + hello_step + "\nserve:answer,quit");
        ScopedEnv server("STANDIN_SCRIPT_SERVER", "hold");
        LogCapture log;
        RunningHub running(true);
        fs::create_directory(running.resources.path() / "ppocr");
        auto answer = call_command(running.hub, "director_start");
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, JsonValue(nullptr));
        ASSERT_TRUE(running.wait_event("director:connected"));
        auto res = running.resources.path();
        std::string port = std::to_string(running.port);
        auto out = log.out();
        EXPECT_EQ(LogCapture::count(out, "[Director] 渲染进程请求启动导播台..."), 1u);
        EXPECT_EQ(LogCapture::count(out, format("[Director] 启动 VelkoDirector: {} (字体目录: {}, 模型目录: {})",
                                                (res / "velko-studio").string(), (res / "fonts").string(),
                                                (res / "ppocr").string())),
                  1u);
        EXPECT_EQ(LogCapture::count(out, "[Director] 已注入 VELKO_VT_HW_DECODE=1（VT 硬件解码）；终端显式设置可覆盖"),
                  c.injection_line ? 1u : 0u);
        auto recorded = records(scratch.path() / "record");
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0]["argv"], JsonValue({(res / "velko-studio").string(), "--port", port, "--font-dir",
                                                  (res / "fonts").string(), "--model-dir", (res / "ppocr").string()}));
        EXPECT_EQ(recorded[0]["hw_decode"], c.child_value);
        EXPECT_EQ(recorded[0]["fds"], JsonValue({0, 1, 2}));

        // Connected: a second start is skipped.
        ASSERT_TRUE(call_command(running.hub, "director_start"));
        EXPECT_TRUE(log.wait_out("[Director] 导播台已连接，跳过重复启动"));
        EXPECT_EQ(running.children(), 2u);  // media server and one console
    }
}

TEST(SiblingProcesses, MissingConsoleIsReported) {
    LogCapture log;
    RunningHub running(false);
    ASSERT_TRUE(call_command(running.hub, "director_start"));
    auto dev_path = (fs::path(std::string(config::dev_console_dir)) / "velko-studio").string();
    EXPECT_TRUE(log.wait_err("[Director] velko-studio.exe 不存在（开发环境请先构建导播台）: " + dev_path));
    EXPECT_EQ(running.children(), 0u);
}

TEST(SiblingProcesses, TwoStartsBeforeConnectingKeepTheSecondInTheSlot) {
    ScopedEnv studio("STANDIN_SCRIPT_STUDIO", "hold");
    ScopedEnv server("STANDIN_SCRIPT_SERVER", "hold");
    LogCapture log;
    RunningHub running(true);
    director_start(running.hub);
    auto first = director_slot(*running.hub);
    director_start(running.hub);
    auto second = director_slot(*running.hub);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(running.children(), 3u);
    ASSERT_TRUE(first->process->terminate());
    ASSERT_TRUE(log.wait_out("[WebSocket] VelkoDirector 退出，代码: None"));
    EXPECT_TRUE(wait_until([&] { return running.children() == 2u; }));
    EXPECT_EQ(director_slot(*running.hub), second);
    EXPECT_EQ(running.events("director:exited"), 1u);
}

TEST(SiblingProcesses, ConsoleEndShowsTheWindowsAgain) {
    ScopedEnv studio("STANDIN_SCRIPT_STUDIO", "sleep:200\nexit:0");
    ScopedEnv server("STANDIN_SCRIPT_SERVER", "hold");
    LogCapture log;
    RunningHub running(true);
    for (const char* label : {"main", "scorekeeper", "other"}) running.open_window(label);
    (void)running.shell->window_minimize("other");
    running.plugin_windows->add("scorekeeper");
    director_start(running.hub);
    ASSERT_TRUE(running.wait_event("director:exited"));
    auto out = log.out();
    EXPECT_EQ(LogCapture::count(out, "[WebSocket] VelkoDirector 退出，代码: Some(0)"), 1u);
    EXPECT_EQ(LogCapture::count(out, "[窗口] 显示窗口: main"), 1u);
    EXPECT_EQ(LogCapture::count(out, "[窗口] 显示窗口: other"), 1u);
    EXPECT_EQ(LogCapture::count(out, "[窗口] 显示窗口: scorekeeper"), 0u);
    EXPECT_FALSE(running.shell->window("other").minimized);
    EXPECT_TRUE(running.shell->window("other").visible);
    EXPECT_TRUE(running.shell->window("main").always_on_top);
    EXPECT_TRUE(running.shell->window("main").focused);
    EXPECT_EQ(director_slot(*running.hub), nullptr);
    // Released again about 2 seconds later.
    EXPECT_TRUE(wait_until([&] { return !running.shell->window("main").always_on_top; }));
}

TEST(SiblingProcesses, ConsoleEndWithoutMainWindowStillRaisesExited) {
    ScopedEnv studio("STANDIN_SCRIPT_STUDIO", "exit:0");
    ScopedEnv server("STANDIN_SCRIPT_SERVER", "hold");
    LogCapture log;
    RunningHub running(true);
    running.open_window("other");
    director_start(running.hub);
    ASSERT_TRUE(running.wait_event("director:exited"));
    EXPECT_FALSE(running.shell->window("other").always_on_top);
}

struct StopCase {
    const char* title;
    std::optional<std::string> studio_script;  // none: no console is started by the host
    bool foreign_console;                      // a console connected that the host did not start
    std::vector<std::string> lines;            // expected, in this order
    std::vector<std::string> absent;
    std::optional<std::string> exit_outcome;
};

TEST(SiblingProcesses, DirectorStopPaths) {
    const std::string quit_sent = "[Director] 退出登录 → 已下发 Quit";
    const std::string timed_out = "[Director] 退出登录 → 优雅退出超时，已强制结束导播台";
    const std::string ignored = "[Director] 退出登录 → 导播台未开启，忽略";
    const std::string quit_logged = R"([Director] 下行 Cmd #1: {"cmd":"quit"})";
    std::vector<StopCase> cases = {
        {"connected console obeys the quit request", std::string("connect\n") + hello_step + "\nserve:quit", false,
         {quit_logged, quit_sent}, {timed_out}, "Some(0)"},
        {"connected console ignores the quit request", std::string("connect\n") + hello_step + "\nserve:log", false,
         {quit_logged, quit_sent, timed_out}, {}, "None"},
        {"tracked console that never connected is terminated", std::string("hold"), false, {timed_out},
         {quit_sent, ignored}, "None"},
        {"connected console the host did not start only gets the request", std::nullopt, true, {quit_logged, quit_sent},
         {timed_out, ignored}, std::nullopt},
        {"neither connected nor tracked", std::nullopt, false, {ignored}, {quit_sent, timed_out}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ScopedEnv studio("STANDIN_SCRIPT_STUDIO", c.studio_script);
        ScopedEnv server("STANDIN_SCRIPT_SERVER", "hold");
        LogCapture log;
        RunningHub running(true);
        std::unique_ptr<TestClient> foreign;
        if (c.foreign_console) {
            foreign = TestClient::connect(running.port);
            ASSERT_TRUE(foreign);
            foreign->send(R"({"type":"hello","client":"velko-studio"})");
            ASSERT_TRUE(running.wait_event("director:connected"));
        }
        if (c.studio_script) {
            director_start(running.hub);
            if (c.studio_script->starts_with("connect")) {
                ASSERT_TRUE(running.wait_event("director:connected"));
            }
        }
        auto answer = call_command(running.hub, "director_stop");
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, JsonValue(nullptr));
        if (c.exit_outcome) {
            EXPECT_TRUE(log.wait_out("[WebSocket] VelkoDirector 退出，代码: " + *c.exit_outcome));
        }
        auto out = log.out();
        auto at = std::find(out.begin(), out.end(), "[Director] 渲染进程请求关闭导播台...");
        ASSERT_NE(at, out.end());
        for (const auto& line : c.lines) {
            at = std::find(at, out.end(), line);
            EXPECT_NE(at, out.end()) << line;
        }
        for (const auto& line : c.absent) EXPECT_EQ(LogCapture::count(out, line), 0u) << line;
        if (foreign) {
            ASSERT_TRUE(foreign->wait_received(1));
            EXPECT_EQ(foreign->received()[0], R"({"action":{"cmd":"quit"},"id":1,"type":"cmd"})");
        }
    }
}

TEST(SiblingProcesses, ConsoleStandInSpeaksTheProtocol) {
    ScopedEnv server("STANDIN_SCRIPT_SERVER", "hold");
    ScopedEnv studio("STANDIN_SCRIPT_STUDIO",
                     std::string("connect\n") + hello_step +
                         "\nsend:{\"type\":\"stats\",\"fps\":25}"
                         "\nsend:{\"type\":\"event\",\"event\":\"scene_switched\",\"data\":{\"scene_id\":\"s2\"}}"
                         "\nsend:{\"type\":\"plugin:open\",\"pluginId\":\"scorekeeper\"}"
                         "\nsend:not json\nserve:answer,quit");
    LogCapture log;
    RunningHub running(true);
    director_start(running.hub);
    ASSERT_TRUE(running.wait_event("plugin:open-request"));
    EXPECT_EQ(dump_compact(running.shell->events_named("director:connected")[0].payload),
              R"({"client":"velko-studio","version":"t"})");
    EXPECT_EQ(dump_compact(running.shell->events_named("director:stats")[0].payload), R"({"fps":25,"type":"stats"})");
    EXPECT_TRUE(log.wait_out("[ws_server] director:event → 转发前端 event=scene_switched scene_id=s2 mtr_id="));
    EXPECT_TRUE(log.wait_out("[WebSocket] 收到非 JSON 消息: not json"));
    auto number = call_command(running.hub, "director_send_cmd", R"({"action":{"cmd":"scene_list"}})");
    ASSERT_TRUE(number);
    ASSERT_TRUE(running.wait_event("director:cmd-result"));
    auto result = running.shell->events_named("director:cmd-result")[0].payload;
    EXPECT_EQ(result["id"], *number);
    EXPECT_EQ(result["data"], JsonValue({{"cmd", "scene_list"}}));
}

TEST(SiblingProcesses, MediaServerReconnectingInTimeStartsNothing) {
    ScopedEnv server("STANDIN_SCRIPT_SERVER",
                     "connect\nsend:{\"event\":\"hi\"}\nclose\nsleep:100\nconnect\nsend:{\"event\":\"hi\"}\nserve");
    LogCapture log;
    RunningHub running(true);
    ASSERT_TRUE(log.wait_err("[WebSocket] 所有客户端已断开，2秒后自动重启 velko-server..."));
    ASSERT_TRUE(wait_until([&] { return LogCapture::count(log.out(), "[WebSocket] 客户端注册: velko-server ") == 2; }));
    ASSERT_TRUE(wait_until([&] { return !running.hub->restart_pending.load(); }));
    auto start_line = "[WebSocket] 启动 VelkoServer: " + (running.resources.path() / "velko-server").string();
    EXPECT_EQ(LogCapture::count(log.out(), start_line), 1u);
    EXPECT_FALSE(LogCapture::contains_part(log.err(), "进程仍在运行"));
}

TEST(SiblingProcesses, FinalExitTerminatesEveryChildAndStopsRestarts) {
    ScopedEnv studio("STANDIN_SCRIPT_STUDIO", "hold");
    ScopedEnv server("STANDIN_SCRIPT_SERVER", "connect\nsend:{\"event\":\"hi\"}\nserve");
    LogCapture log;
    RunningHub running(true);
    ASSERT_TRUE(log.wait_out("[WebSocket] 客户端注册: velko-server "));
    director_start(running.hub);
    on_app_exit(running.shell, platform::RunEvent::exit_requested);
    EXPECT_EQ(running.children(), 2u);
    EXPECT_FALSE(running.hub->shutting_down.load());
    on_app_exit(running.shell, platform::RunEvent::final_exit);
    EXPECT_TRUE(running.hub->shutting_down.load());
    EXPECT_EQ(running.children(), 0u);
    EXPECT_TRUE(log.wait_out("[WebSocket] VelkoServer 退出，代码: None"));
    EXPECT_TRUE(log.wait_out("[WebSocket] VelkoDirector 退出，代码: None"));
    EXPECT_TRUE(log.wait_out("[WebSocket] velko-server 已断开"));
    EXPECT_FALSE(LogCapture::contains_part(log.err(), "2秒后自动重启"));
}

}  // namespace
}  // namespace velko::hub_testing
