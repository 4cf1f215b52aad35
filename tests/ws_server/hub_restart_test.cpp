// The media-server restart after the last client has gone, and what cancels it.
#include <gtest/gtest.h>

#include "hub_test_support.h"

namespace velko::hub_testing {
namespace {

const std::string restart_line = "[WebSocket] 所有客户端已断开，2秒后自动重启 velko-server...";

std::size_t missing_lines(const LogCapture& log) {
    auto err = log.err();
    return static_cast<std::size_t>(std::count_if(err.begin(), err.end(), [](auto& line) {
        return line.starts_with("[WebSocket] velko-server.exe 或 elevate.exe 不存在");
    }));
}

// Connects one client and lets it go, leaving the hub without clients; true once the restart is scheduled.
bool lose_the_only_client(RunningHub& running, const LogCapture& log) {
    auto client = TestClient::connect(running.port);
    if (!client || !log.wait_out("[WebSocket] 新客户端已连接，当前连接数: 1")) return false;
    client.reset();
    return log.wait_err(restart_line);
}

// With an empty resource folder every start of the media server writes the "missing" line, which makes
// each start visible.
TEST(HubRestart, LastClientGoingStartsTheMediaServerAgain) {
    LogCapture log;
    RunningHub running(false);
    ASSERT_TRUE(lose_the_only_client(running, log));
    ASSERT_TRUE(wait_until([&] { return missing_lines(log) == 2; }));
    EXPECT_EQ(running.events("system-ready"), 1u);
}

TEST(HubRestart, OnlyOneRestartIsPendingAtATime) {
    LogCapture log;
    RunningHub running(false);
    ASSERT_TRUE(lose_the_only_client(running, log));
    auto second = TestClient::connect(running.port);
    ASSERT_TRUE(second && wait_until([&] { return running.client_count() == 1; }));
    second.reset();
    ASSERT_TRUE(wait_until([&] { return running.client_count() == 0; }));
    ASSERT_TRUE(wait_until([&] { return missing_lines(log) == 2; }));
    // A second timer would have fired within moments of the first.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(missing_lines(log), 2u);
    EXPECT_EQ(LogCapture::count(log.err(), restart_line), 1u);
    // Once it has fired, the next loss schedules a new restart.
    auto third = TestClient::connect(running.port);
    ASSERT_TRUE(third && wait_until([&] { return running.client_count() == 1; }));
    third.reset();
    EXPECT_TRUE(wait_until([&] { return missing_lines(log) == 3; }));
}

TEST(HubRestart, MediaServerBackWithinTwoSecondsCancelsTheRestart) {
    LogCapture log;
    RunningHub running(false);
    auto first = TestClient::connect(running.port);
    ASSERT_TRUE(first);
    first->send(R"({"event":"hi"})");
    ASSERT_TRUE(log.wait_out("[WebSocket] 客户端注册: velko-server "));
    first.reset();
    ASSERT_TRUE(log.wait_err(restart_line));
    auto second = TestClient::connect(running.port);
    ASSERT_TRUE(second);
    second->send(R"({"event":"hi"})");
    ASSERT_TRUE(wait_until([&] { return LogCapture::count(log.out(), "[WebSocket] 客户端注册: velko-server ") == 2; }));
    ASSERT_TRUE(wait_until([&] { return !running.hub->restart_pending.load(); }));
    EXPECT_EQ(missing_lines(log), 1u);
}

TEST(HubRestart, ShuttingDownCancelsTheRestart) {
    LogCapture log;
    RunningHub running(false);
    ASSERT_TRUE(lose_the_only_client(running, log));
    terminate_all_children(*running.hub);
    ASSERT_TRUE(wait_until([&] { return !running.hub->restart_pending.load(); }));
    EXPECT_EQ(missing_lines(log), 1u);
    // After the exit step no clean-up schedules a restart at all.
    auto late = TestClient::connect(running.port);
    ASSERT_TRUE(late && wait_until([&] { return running.client_count() == 1; }));
    late.reset();
    ASSERT_TRUE(wait_until([&] { return running.client_count() == 0; }));
    EXPECT_EQ(LogCapture::count(log.err(), restart_line), 1u);
}

}  // namespace
}  // namespace velko::hub_testing
