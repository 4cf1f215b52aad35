#include <gtest/gtest.h>

#include <thread>

#include "command_runner.h"
#include "jpeg_probe.h"
#include "platform/capture.h"
#include "remote_capture/capture_state.h"
#include "support/fake_shell.h"
#include "x_desktop.h"

namespace velko {
namespace {

using namespace std::chrono_literals;
using velko::testing::wait_until;

TEST(CapturePace, RateAndIntervalTable) {
    struct Case {
        std::optional<std::uint32_t> fps;
        std::uint32_t rate;
        long interval_ms;
    };
    for (auto c : {Case{std::nullopt, 15, 66}, Case{0u, 1, 1000}, Case{1u, 1, 1000}, Case{7u, 7, 142},
                   Case{15u, 15, 66}, Case{30u, 30, 33}, Case{45u, 30, 33}, Case{4294967295u, 30, 33}}) {
        auto pace = frame_pace(c.fps);
        EXPECT_EQ(pace.rate, c.rate) << c.fps.value_or(999);
        EXPECT_EQ(pace.interval.count(), c.interval_ms) << c.fps.value_or(999);
    }
}

TEST(CaptureTarget, WindowIdTable) {
    using Kind = CaptureTarget::Kind;
    struct Case {
        const char* window_id;
        CaptureTarget target;
    };
    for (auto c : {Case{"screen:2", {Kind::screen, 0}}, Case{"screen:", {Kind::screen, 0}},
                   Case{"screen", {Kind::window, 0}}, Case{"window:+77", {Kind::window, 77}},
                   Case{"window:-5", {Kind::window, -5}}, Case{"window:", {Kind::window, 0}},
                   Case{"window:abc", {Kind::window, 0}}, Case{"123", {Kind::window, 123}},
                   Case{"other:9", {Kind::window, 9}}, Case{"SCREEN:1", {Kind::window, 1}},
                   Case{"window:12:34", {Kind::window, 0}}, Case{"window:+", {Kind::window, 0}},
                   Case{"window:-", {Kind::window, 0}}, Case{"window:+-5", {Kind::window, 0}},
                   Case{"window: 5", {Kind::window, 0}}, Case{"window:007", {Kind::window, 7}},
                   Case{"window:9223372036854775807", {Kind::window, INT64_MAX}},
                   Case{"window:-9223372036854775808", {Kind::window, INT64_MIN}},
                   Case{"window:9223372036854775808", {Kind::window, 0}}}) {
        EXPECT_EQ(parse_capture_target(c.window_id), c.target) << c.window_id;
    }
}

TEST(CapturePace, EachAttemptStartsOneIntervalAfterThePreviousStart) {
    using std::chrono::steady_clock;
    const steady_clock::time_point t0{};
    struct Case {
        long work_ms;  // how long the attempt took
        long next_ms;  // when the next one starts, from the start of this one
    };
    for (auto c : {Case{0, 66}, Case{9, 66}, Case{65, 66}, Case{66, 66}, Case{80, 80}, Case{500, 500}}) {
        auto next = next_attempt_start(t0, 66ms, t0 + std::chrono::milliseconds(c.work_ms));
        EXPECT_EQ(next - t0, std::chrono::milliseconds(c.next_ms)) << c.work_ms;
    }
}

// A fake shell with the capture state registered, and the page's two commands.
struct CaptureFixture : ::testing::Test {
    std::shared_ptr<velko::testing::FakeShell> shell = std::make_shared<velko::testing::FakeShell>();
    std::shared_ptr<CaptureState> state = std::make_shared<CaptureState>();

    void SetUp() override { shell->manage_state(state); }
    void TearDown() override { stop_capture(*state); }

    Result<JsonValue> command(const std::string& name, const std::string& args) {
        auto answer = velko::testing::run_command(shell, name, args);
        return answer ? *answer : Result<JsonValue>(fail("no answer"));
    }
    std::size_t frames() { return shell->events_named("window-capture-frame").size(); }
};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) ++n;
    return n;
}

TEST_F(CaptureFixture, StopWithoutARunWritesTheStopLineAndAnswersNull) {
    velko::testing::StdoutCapture captured;
    auto answer = command("stop_window_capture", "{}");
    EXPECT_EQ(captured.text(), "[远程控制] 窗口捕获已停止\n");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, JsonValue(nullptr));
}

TEST_F(CaptureFixture, ArgumentErrorsLeaveTheRunningCaptureAlone) {
    velko::testing::StdoutCapture captured;
    ASSERT_TRUE(command("start_window_capture", R"({"windowId":"window:0","fps":30})"));
    struct Case {
        const char* args;
        const char* error;
    };
    for (auto c : {Case{R"({"windowId":"window:1","fps":-1})",
                        "invalid args `fps` for command `start_window_capture`: invalid value: integer `-1`, expected u32"},
                   Case{R"({"windowId":"window:1","fps":2.5})",
                        "invalid args `fps` for command `start_window_capture`: invalid type: floating point `2.5`, "
                        "expected u32"},
                   Case{R"({"fps":5})", "invalid args `windowId` for command `start_window_capture`: command "
                                        "start_window_capture missing required key windowId"},
                   Case{R"({"windowId":7})", "invalid args `windowId` for command `start_window_capture`: invalid "
                                             "type: integer `7`, expected a string"}}) {
        auto answer = command("start_window_capture", c.args);
        ASSERT_FALSE(answer) << c.args;
        EXPECT_EQ(answer.error(), c.error);
    }
    EXPECT_TRUE(state->thread.has_value());
    EXPECT_TRUE(state->running->is_set());
    std::string log = captured.text();
    EXPECT_EQ(count(log, "[远程控制] 窗口捕获已停止"), 1u) << log;  // only the first start's stop
    EXPECT_EQ(count(log, "[远程控制] 启动窗口捕获: window:0 @ 30fps"), 1u) << log;
}

TEST_F(CaptureFixture, AnUnusableHandleFailsOnceAndRaisesNoFrames) {
    velko::testing::StdoutCapture captured;
    ASSERT_TRUE(command("start_window_capture", R"({"windowId":"screen","fps":30})"));
    const std::string failure = "[远程控制] 窗口捕获失败（窗口不可见/句柄失效）: screen\n";
    // The failure is reported for the first of several attempts only.
    ASSERT_TRUE(wait_until([&] { return state->running->attempts() >= 5; }));
    ASSERT_TRUE(command("stop_window_capture", "{}"));
    std::string log = captured.text();
    EXPECT_EQ(log, "[远程控制] 窗口捕获已停止\n[远程控制] 启动窗口捕获: screen @ 30fps\n" + failure +
                       "[远程控制] 窗口捕获已停止\n");
    EXPECT_EQ(frames(), 0u);
    EXPECT_FALSE(state->thread.has_value());
}

// The id comes from the remote peer: every line that quotes it stays one line, cut at 200 bytes, so the peer
// can neither forge the stop line operators read nor flood the log.
TEST_F(CaptureFixture, PeerIdsAreLoggedOnOneCutLine) {
    struct Case {
        std::string window_id;
        std::string logged;
    } cases[] = {
        {"window:0\n[远程控制] 窗口捕获已停止", "window:0\\n[远程控制] 窗口捕获已停止"},
        {"x\r\n[远程控制] 窗口捕获已停止:0", "x\\r\\n[远程控制] 窗口捕获已停止:0"},
        {"window:" + std::string(70 * 1024, '9'), "window:" + std::string(193, '9')},
    };
    for (const auto& c : cases) {
        velko::testing::StdoutCapture captured;
        ASSERT_TRUE(command("start_window_capture", JsonValue{{"windowId", c.window_id}, {"fps", 30}}.dump()));
        ASSERT_TRUE(wait_until([&] { return state->running->attempts() >= 2; }));
        ASSERT_TRUE(command("stop_window_capture", "{}"));
        EXPECT_EQ(captured.text(), "[远程控制] 窗口捕获已停止\n[远程控制] 启动窗口捕获: " + c.logged +
                                       " @ 30fps\n[远程控制] 窗口捕获失败（窗口不可见/句柄失效）: " + c.logged +
                                       "\n[远程控制] 窗口捕获已停止\n");
    }
}

TEST_F(CaptureFixture, ASecondStartStopsTheFirstRunBeforeStarting) {
    velko::testing::StdoutCapture captured;
    ASSERT_TRUE(command("start_window_capture", R"({"windowId":"window:0"})"));
    auto first_flag = state->running;
    ASSERT_TRUE(command("start_window_capture", R"({"windowId":"window:-5","fps":0})"));
    EXPECT_FALSE(first_flag->is_set());
    ASSERT_TRUE(command("stop_window_capture", "{}"));
    std::string log = captured.text();
    auto first_start = log.find("启动窗口捕获: window:0 @ 15fps");
    auto second_stop = log.find("窗口捕获已停止", first_start);
    auto second_start = log.find("启动窗口捕获: window:-5 @ 1fps");
    ASSERT_NE(first_start, std::string::npos) << log;
    ASSERT_NE(second_start, std::string::npos) << log;
    EXPECT_LT(second_stop, second_start) << log;
}

TEST_F(CaptureFixture, ScreenFramesArriveUntilStopped) {
    VELKO_REQUIRE_DISPLAY(desktop);
    desktop->create_window(0, 0, 960, 540, 0x2060C0, "corner");
    velko::testing::StdoutCapture captured;
    ASSERT_TRUE(command("start_window_capture", R"({"windowId":"screen:2","fps":30})"));
    EXPECT_TRUE(wait_until([&] { return frames() >= 3; }));
    ASSERT_TRUE(command("stop_window_capture", "{}"));
    std::size_t stopped_at = frames();
    std::string log = captured.text();
    EXPECT_EQ(count(log, "失败"), 0u) << log;

    auto events = shell->events_named("window-capture-frame");
    ASSERT_GE(events.size(), 3u);
    const JsonValue& payload = events.front().payload;
    EXPECT_EQ(payload["window_id"], "screen:2");
    EXPECT_EQ(payload["width"], 0);
    EXPECT_EQ(payload["height"], 0);
    EXPECT_EQ(payload.size(), 4u);
    auto decoded = velko::testing::decode_jpeg(velko::testing::base64_decode(payload["frame"].get<std::string>()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 1920u);
    EXPECT_EQ(decoded->height, 1080u);
    EXPECT_TRUE(velko::testing::close_colour(decoded->pixel(400, 300), 0x2060C0));
    // Stopping joined the thread: nothing more arrives.
    EXPECT_FALSE(state->thread.has_value());
    EXPECT_EQ(frames(), stopped_at);
}

TEST_F(CaptureFixture, AnUnchangedPictureIsNotEncodedAgain) {
    VELKO_REQUIRE_DISPLAY(desktop);
    desktop->create_window(0, 0, 960, 540, 0x2060C0, "still");
    auto window = desktop->create_window(1000, 600, 200, 100, 0x20C060, "moving");
    ASSERT_TRUE(command("start_window_capture", R"({"windowId":"screen:1","fps":30})"));
    ASSERT_TRUE(wait_until([&] { return state->running->attempts() >= 10; }));
    EXPECT_EQ(state->running->encoded(), 1u) << "a still screen is encoded once";
    desktop->unmap(window);
    ASSERT_TRUE(wait_until([&] { return state->running->encoded() >= 2; }));
    std::size_t after_change = frames();
    auto attempts = state->running->attempts();
    ASSERT_TRUE(wait_until([&] { return state->running->attempts() >= attempts + 5; }));
    EXPECT_EQ(state->running->encoded(), 2u);
    EXPECT_LE(frames(), after_change + 1) << "an unchanged picture is sent again at most once a second";
    ASSERT_TRUE(command("stop_window_capture", "{}"));
}

// The run belongs to the page that started it.
TEST_F(CaptureFixture, ARunEndsWithThePageThatStartedItOnly) {
    auto window = [](const char* label) {
        platform::WindowOptions options;
        options.label = label;
        return options;
    };
    ASSERT_TRUE(shell->build_window(window("main")));
    ASSERT_TRUE(shell->build_window(window("tool")));
    using Kind = platform::WindowEventKind;
    struct Case {
        const char* event_window;
        Kind kind;
        bool stops;
    };
    for (auto c : {Case{"tool", Kind::page_left, false}, Case{"main", Kind::focused, false},
                   Case{"main", Kind::page_left, true}, Case{"main", Kind::destroyed, true}}) {
        if (!shell->window_exists("main")) {
            ASSERT_TRUE(shell->build_window(window("main")));
        }
        ASSERT_TRUE(command("start_window_capture", R"({"windowId":"window:0","fps":30})"));
        ASSERT_TRUE(wait_until([&] { return state->running->attempts() >= 1; }));
        velko::testing::StdoutCapture captured;
        shell->raise_window_event(c.event_window, c.kind);
        std::string log = captured.text();
        EXPECT_EQ(state->thread.has_value(), !c.stops) << c.event_window;
        EXPECT_EQ(log, c.stops ? "[远程控制] 窗口捕获已停止\n" : "") << c.event_window;
        ASSERT_TRUE(command("stop_window_capture", "{}"));
    }
}

TEST_F(CaptureFixture, AWindowThatVanishesFailsOnceAndRecoversOnce) {
    VELKO_REQUIRE_DISPLAY(desktop);
    auto window = desktop->create_window(300, 200, 400, 300, 0xC08020, "captured");
    std::string id = "window:" + std::to_string(window);
    velko::testing::StdoutCapture captured;
    ASSERT_TRUE(command("start_window_capture", R"({"windowId":")" + id + R"(","fps":30})"));
    ASSERT_TRUE(wait_until([&] { return frames() >= 1; }));
    auto first = shell->events_named("window-capture-frame").front().payload;
    EXPECT_EQ(first["window_id"], id);
    auto decoded = velko::testing::decode_jpeg(velko::testing::base64_decode(first["frame"].get<std::string>()));
    ASSERT_TRUE(decoded);
    // Narrower than 1920: sent at its own size, which includes the frame when a window manager adds one.
    auto rect = platform::DesktopCapture::open().value()->window_rect(std::int64_t(window));
    ASSERT_TRUE(rect);
    EXPECT_EQ(decoded->width, std::uint32_t(rect->width));
    EXPECT_EQ(decoded->height, std::uint32_t(rect->height));
    if (!desktop->has_window_manager()) {
        EXPECT_EQ(rect->width, 400);
    }
    EXPECT_TRUE(velko::testing::close_colour(decoded->pixel(decoded->width / 2, decoded->height / 2), 0xC08020));

    // Hidden: the grabs fail; shown again: frames come back; destroyed: the run goes on, silent.
    auto attempts_pass = [&](std::uint64_t n) {
        auto start = state->running->attempts();
        return wait_until([&] { return state->running->attempts() >= start + n; });
    };
    desktop->unmap(window);
    ASSERT_TRUE(attempts_pass(3));
    std::size_t before = frames();
    desktop->map(window);
    ASSERT_TRUE(wait_until([&] { return frames() > before; }));
    desktop->destroy(window);
    ASSERT_TRUE(attempts_pass(2));
    std::size_t after_destroy = frames();
    ASSERT_TRUE(attempts_pass(3));
    EXPECT_EQ(frames(), after_destroy);
    EXPECT_TRUE(state->running->is_set()) << "a closed window keeps its run until stopped";
    ASSERT_TRUE(command("stop_window_capture", "{}"));
    std::string log = captured.text();
    EXPECT_EQ(count(log, "[远程控制] 窗口捕获失败（窗口不可见/句柄失效）: " + id + "\n"), 2u) << log;
    EXPECT_EQ(count(log, "[远程控制] 窗口捕获恢复: " + id + "\n"), 1u) << log;
    auto failure = log.find("窗口捕获失败");
    auto recovery = log.find("窗口捕获恢复");
    EXPECT_LT(failure, recovery);
    EXPECT_LT(recovery, log.find("窗口捕获失败", failure + 1));
}

}  // namespace
}  // namespace velko
