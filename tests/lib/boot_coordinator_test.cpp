#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lib/boot_coordinator.h"
#include "support/fake_shell.h"

namespace velko {
namespace {

using namespace std::chrono_literals;

struct Coordinator : ::testing::Test {
    std::shared_ptr<testing::FakeShell> shell = std::make_shared<testing::FakeShell>();

    std::size_t transitions() { return shell->events_named("launch:transition").size(); }

    // The fallback runs on a detached thread: wait for its verdict without a fixed sleep.
    void wait_for_transitions(std::size_t count) { shell->wait_for_events("launch:transition", count); }
};

TEST_F(Coordinator, BothSignalsRaiseTheTransitionOnceAndTheFallbackStaysQuiet) {
    auto flags = start_boot_coordinator(shell, 300ms);
    ASSERT_TRUE(flags);
    ASSERT_TRUE(shell->emit("system-ready", nullptr));
    EXPECT_EQ(transitions(), 0u);
    ASSERT_TRUE(shell->emit("main:rendered", nullptr));
    EXPECT_EQ(transitions(), 1u);
    // Run a fallback body to its end on this thread: both flags are set and no launch window is open, so
    // it raises nothing.
    boot_fallback(*flags, 0ms);
    EXPECT_EQ(transitions(), 1u);
}

TEST_F(Coordinator, ALaunchWindowStillOpenAfterBothSignalsGetsTheTransitionAgain) {
    platform::WindowOptions launch;
    launch.label = "launch";
    ASSERT_TRUE(shell->build_window(launch));
    auto flags = std::make_shared<BootFlags>(shell);
    on_system_ready(flags);
    on_main_rendered(flags);  // raised before the launch page listened
    ASSERT_EQ(transitions(), 1u);
    ::testing::internal::CaptureStdout();
    boot_fallback(flags, 0ms);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[引导] 0 秒后启动窗口仍在，再次发出 launch:transition\n");
    EXPECT_EQ(transitions(), 2u);
}

TEST_F(Coordinator, NeitherSignalLeavesTheTransitionToTheFallback) {
    ASSERT_TRUE(start_boot_coordinator(shell, 50ms));
    wait_for_transitions(1);
    EXPECT_EQ(transitions(), 1u);
    EXPECT_TRUE(shell->events_named("launch:transition")[0].payload.is_null());
}

TEST_F(Coordinator, ALateSignalAfterTheFallbackRaisesASecondTransition) {
    auto flags = start_boot_coordinator(shell, 50ms);
    ASSERT_TRUE(flags);
    ASSERT_TRUE(shell->emit("main:rendered", nullptr));
    wait_for_transitions(1);
    ASSERT_EQ(transitions(), 1u);
    ASSERT_TRUE(shell->emit("system-ready", nullptr));
    EXPECT_EQ(transitions(), 2u);
    EXPECT_TRUE((*flags)->main_rendered && (*flags)->system_ready);
}

TEST_F(Coordinator, SignalsRaisedAtTheSameMomentAlwaysReachTheTransition) {
    for (int round = 0; round < 200; ++round) {
        auto local = std::make_shared<testing::FakeShell>();
        auto flags = std::make_shared<BootFlags>(local);
        std::thread a([&] { on_main_rendered(flags); });
        std::thread b([&] { on_system_ready(flags); });
        a.join();
        b.join();
        auto count = local->events_named("launch:transition").size();
        ASSERT_GE(count, 1u) << "round " << round;
        ASSERT_LE(count, 2u) << "round " << round;
    }
}

TEST_F(Coordinator, TheListenersWriteTheirTaggedLines) {
    auto flags = std::make_shared<BootFlags>(shell);
    ::testing::internal::CaptureStdout();
    on_system_ready(flags);
    on_main_rendered(flags);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "[引导] 收到 system-ready 信号\n"
              "[引导] 收到 main:rendered 信号\n"
              "[引导] 两个信号均已就绪，发出 launch:transition\n");
}

}  // namespace
}  // namespace velko
