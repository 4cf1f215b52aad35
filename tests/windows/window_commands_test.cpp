#include <gtest/gtest.h>

#include "lib/dispatcher.h"
#include "support/fake_shell.h"
#include "support/page_call.h"

namespace velko {
namespace {

using testing::FakeShell;

class WindowCommands : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* label : {"main", "launch", "tool"}) {
            platform::WindowOptions options;
            options.label = label;
            (void)shell->build_window(options);
        }
    }

    // One page call through the dispatcher, as the calling window's page makes it.
    // One call from the calling window's page.
    Result<JsonValue> call(const std::string& command, const std::string& args = "{}",
                           const std::string& window = "tool") {
        return testing::page_call(shell, command, args, window);
    }

    std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
};

TEST_F(WindowCommands, LabelledCommandsActOnTheirWindow) {
    EXPECT_EQ(*call("minimized_window", R"({"name":"launch"})"), nullptr);
    EXPECT_TRUE(shell->window("launch").minimized);
    (void)shell->window_show("main");
    EXPECT_EQ(*call("hide_main_window"), nullptr);
    EXPECT_FALSE(shell->window("main").visible);
    EXPECT_EQ(*call("close_window", R"({"name":"tool","foo":1})"), nullptr);
    EXPECT_FALSE(shell->window_exists("tool"));
}

TEST_F(WindowCommands, MissingWindowChangesNothingAndAnswersNull) {
    (void)shell->window_close("main");
    auto before = shell->operations();
    for (const char* command : {"close_window", "minimized_window", "switch_window_fullscreen"})
        EXPECT_EQ(*call(command, R"({"name":"nobody"})"), nullptr) << command;
    EXPECT_EQ(*call("hide_main_window"), nullptr);
    EXPECT_EQ(shell->operations(), before);
    EXPECT_EQ(shell->list_windows(), (std::vector<std::string>{"launch", "tool"}));
}

TEST_F(WindowCommands, MissingNameFailsBeforeAnythingHappens) {
    auto before = shell->operations();
    auto answer = call("close_window", "{}");
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(),
              "invalid args `name` for command `close_window`: command close_window missing required key name");
    EXPECT_EQ(shell->operations(), before);
}

TEST_F(WindowCommands, FailedOperationsAreSwallowed) {
    shell->failing_operations = {"close", "minimize", "hide", "set_size", "center", "set_fullscreen",
                                 "set_always_on_top"};
    EXPECT_EQ(*call("close_window", R"({"name":"tool"})"), nullptr);
    EXPECT_EQ(*call("minimized_window", R"({"name":"tool"})"), nullptr);
    EXPECT_EQ(*call("hide_main_window"), nullptr);
    EXPECT_EQ(*call("set_window_size", R"({"width":10,"height":10})"), nullptr);
    EXPECT_EQ(*call("center_window"), nullptr);
    EXPECT_EQ(*call("switch_window_fullscreen", R"({"name":"tool"})"), nullptr);
    // The toggles answer the state they asked for.
    EXPECT_EQ(*call("toggle_current_window_is_fullscreen"), true);
    EXPECT_EQ(*call("toggle_always_on_top"), true);
}

TEST_F(WindowCommands, AlwaysOnTopToggleAnswersTrueThenFalse) {
    EXPECT_EQ(*call("get_current_window_is_always_on_top"), false);
    EXPECT_EQ(*call("toggle_always_on_top"), true);
    EXPECT_TRUE(shell->window("tool").always_on_top);
    EXPECT_EQ(*call("get_current_window_is_always_on_top"), true);
    EXPECT_EQ(*call("toggle_always_on_top"), false);
    EXPECT_FALSE(shell->window("tool").always_on_top);
}

TEST_F(WindowCommands, FullscreenTogglesFlipTheState) {
    EXPECT_EQ(*call("toggle_current_window_is_fullscreen"), true);
    EXPECT_EQ(*call("get_current_window_is_fullscreen"), true);
    EXPECT_EQ(*call("toggle_current_window_is_fullscreen"), false);
    EXPECT_EQ(*call("switch_window_fullscreen", R"({"name":"main"})"), nullptr);
    EXPECT_TRUE(shell->window("main").fullscreen);
    EXPECT_EQ(*call("switch_window_fullscreen", R"({"name":"main"})"), nullptr);
    EXPECT_FALSE(shell->window("main").fullscreen);
}

TEST_F(WindowCommands, UnreadableStatesCountAsFalse) {
    (void)shell->window_set_fullscreen("tool", true);
    (void)shell->window_set_always_on_top("tool", true);
    shell->failing_operations = {"is_fullscreen", "is_always_on_top"};
    EXPECT_EQ(*call("get_current_window_is_fullscreen"), false);
    EXPECT_EQ(*call("get_current_window_is_always_on_top"), false);
    // A fullscreen state that cannot be read is switched to fullscreen; on top is taken as off.
    (void)shell->window_set_fullscreen("tool", false);
    (void)shell->window_set_always_on_top("tool", false);
    EXPECT_EQ(*call("toggle_current_window_is_fullscreen"), true);
    EXPECT_TRUE(shell->window("tool").fullscreen);
    EXPECT_EQ(*call("switch_window_fullscreen", R"({"name":"main"})"), nullptr);
    EXPECT_TRUE(shell->window("main").fullscreen);
    EXPECT_EQ(*call("toggle_always_on_top"), true);
}

TEST_F(WindowCommands, SetWindowSizePassesTheNumbersUnchanged) {
    EXPECT_EQ(*call("set_window_size", R"({"width":1280,"height":720})"), nullptr);
    EXPECT_EQ(shell->window("tool").width, 1280);
    EXPECT_EQ(shell->window("tool").height, 720);
    EXPECT_EQ(*call("set_window_size", R"({"width":800.5,"height":600})", "main"), nullptr);
    EXPECT_EQ(shell->window("main").width, 800.5);
    EXPECT_FALSE(call("set_window_size", R"({"width":"800","height":600})").has_value());
    EXPECT_EQ(*call("center_window"), nullptr);
    EXPECT_EQ(shell->operations().back(), "center tool");
}

TEST_F(WindowCommands, SetWindowSizeGivesTheMinimumThePageNamesNeverAboveTheSize) {
    struct Case {
        const char* what;
        const char* args;
        double min_width, min_height;
    } cases[] = {
        {"a minimum below the size", R"({"width":980,"height":650,"minWidth":860,"minHeight":560})", 860, 560},
        {"a minimum above the size is cut to it", R"({"width":360,"height":560,"minWidth":500,"minHeight":600})", 360, 560},
        {"one side only", R"({"width":980,"height":650,"minWidth":700})", 700, 0},
        // Another page's minimum does not linger: sizing without one frees the window.
        {"no minimum", R"({"width":360,"height":560})", 0, 0},
        {"null counts as absent", R"({"width":360,"height":560,"minWidth":null})", 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(shell->window_set_min_inner_size("main", 1, 1));
        ASSERT_EQ(*call("set_window_size", c.args, "main"), nullptr) << c.what;
        EXPECT_EQ(shell->window("main").min_width, c.min_width) << c.what;
        EXPECT_EQ(shell->window("main").min_height, c.min_height) << c.what;
    }
    // The minimum is set before the size, so that a smaller size is not held up by the old minimum.
    auto operations = shell->operations();
    ASSERT_GE(operations.size(), 2u);
    EXPECT_EQ(operations[operations.size() - 2], "set_min_size main");
    EXPECT_EQ(operations.back(), "set_size main");
    EXPECT_EQ(call("set_window_size", R"({"width":980,"height":650,"minWidth":"860"})", "main").error(),
              "invalid args `minWidth` for command `set_window_size`: invalid type: string \"860\", expected f64");
}

TEST_F(WindowCommands, CallsFromOutsideAWindowFail) {
    for (const char* command : {"center_window", "get_current_window_is_fullscreen", "toggle_always_on_top"})
        EXPECT_EQ(call(command, "{}", "").error(), "the calling web view is not a window's web view") << command;
}

}  // namespace
}  // namespace velko
