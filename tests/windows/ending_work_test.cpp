#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "lib/dispatcher.h"
#include "support/fake_shell.h"
#include "support/page_call.h"
#include "windows/ending_work.h"

namespace velko {
namespace {

using namespace std::chrono_literals;
using testing::FakeShell;

TEST(EndingWork, APageHoldsTheQuitForAsLongAsItSaysWithinTheBoundAndReleasesIt) {
    struct Case {
        const char* payload;
        std::optional<std::chrono::milliseconds> held;
    } cases[] = {
        {R"({"active":true,"limitMs":10000})", 10000ms},
        {R"({"active":true,"limitMs":1e12})", max_ending_work},
        {R"({"active":true,"limitMs":-5})", 0ms},
        {R"({"active":false})", std::nullopt},
        // Malformed requests change nothing: the earlier hold stays.
        {R"({"active":true})", 500ms},
        {R"({"active":"yes","limitMs":10000})", 500ms},
        {R"({"active":false,"limitMs":"10000"})", std::nullopt},
        {R"([true])", 500ms},
        {"not json", 500ms},
    };
    for (const auto& c : cases) {
        auto shell = std::make_shared<FakeShell>();
        shell->hold_exit(500ms);
        on_ending_work(shell, c.payload);
        EXPECT_EQ(shell->exit_hold, c.held) << c.payload;
    }
}

class MainWindowClose : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* label : {"main", "tool"}) {
            platform::WindowOptions options;
            options.label = label;
            options.visible = true;
            (void)shell->build_window(options);
        }
    }

    std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
};

TEST_F(MainWindowClose, WhileWorkIsHeldOnlyHidesTheMainWindowAndAsksForTheQuit) {
    on_ending_work(shell, R"({"active":true,"limitMs":10000})");
    EXPECT_EQ(*testing::page_call(shell, "close_window", R"({"name":"main"})", "main"), nullptr);
    // Its page lives on to end the work; the quit waits for it in the shell.
    EXPECT_TRUE(shell->window_exists("main"));
    EXPECT_FALSE(shell->window("main").visible);
    EXPECT_EQ(shell->exit_code, 0);
    // Another window closes as ever.
    EXPECT_EQ(*testing::page_call(shell, "close_window", R"({"name":"tool"})", "main"), nullptr);
    EXPECT_FALSE(shell->window_exists("tool"));
}

TEST_F(MainWindowClose, WithNothingHeldClosesTheMainWindow) {
    on_ending_work(shell, R"({"active":true,"limitMs":10000})");
    on_ending_work(shell, R"({"active":false})");
    EXPECT_EQ(*testing::page_call(shell, "close_window", R"({"name":"main"})", "main"), nullptr);
    EXPECT_FALSE(shell->window_exists("main"));
}

}  // namespace
}  // namespace velko
