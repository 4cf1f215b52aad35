#include <gtest/gtest.h>

#include "lib/dispatcher.h"
#include "support/fake_shell.h"
#include "windows/setup.h"

namespace velko {
namespace {

struct StartWindowCommands : ::testing::Test {
    std::shared_ptr<testing::FakeShell> shell = std::make_shared<testing::FakeShell>();
    std::vector<Result<JsonValue>> answers;

    void call(const std::string& command, const std::string& window = "launch", const std::string& args = "{}") {
        bool handled = dispatch_command(
            shell, Invocation{command, args, window, [this](Result<JsonValue> r) { answers.push_back(std::move(r)); }});
        ASSERT_TRUE(handled) << command;
    }
};

TEST_F(StartWindowCommands, ShowMainWindowShowsThenFocusesEvenWhenShowingFails) {
    ASSERT_TRUE(shell->build_window(main_window_options()));
    shell->failing_operations.insert("show");
    call("show_main_window");
    EXPECT_EQ(shell->operations(), (std::vector<std::string>{"build main", "show main", "focus main"}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].has_value() && answers[0]->is_null());
}

TEST_F(StartWindowCommands, CloseLaunchWindowClosesOnlyTheLaunchWindow) {
    ASSERT_TRUE(shell->build_window(main_window_options()));
    ASSERT_TRUE(shell->build_window(launch_window_options()));
    call("close_launch_window", "launch", R"({"name":"main"})");
    EXPECT_EQ(shell->list_windows(), (std::vector<std::string>{"main"}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].has_value() && answers[0]->is_null());
}

TEST_F(StartWindowCommands, MissingTargetsChangeNothingAndAnswerNull) {
    call("show_main_window");
    call("close_launch_window");
    EXPECT_TRUE(shell->operations().empty());
    ASSERT_EQ(answers.size(), 2u);
    for (auto& answer : answers) EXPECT_TRUE(answer.has_value() && answer->is_null());
}

TEST_F(StartWindowCommands, CurrentWindowNameIsTheCallersLabel) {
    call("get_current_window_name", "main", R"({"extra":true})");
    call("get_current_window_name", "");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(*answers[0], JsonValue("main"));
    EXPECT_EQ(answers[1].error(), "the calling web view is not a window's web view");
}

}  // namespace
}  // namespace velko
