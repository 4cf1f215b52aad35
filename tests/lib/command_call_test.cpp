#include <gtest/gtest.h>

#include "lib/dispatcher.h"
#include "support/fake_shell.h"

namespace velko {
namespace {

struct Captured {
    std::vector<Result<JsonValue>> answers;
};

CommandCall make_call(std::shared_ptr<Captured> captured, const std::string& command,
                      std::optional<std::string> args, std::string window = "main") {
    auto shell = std::make_shared<testing::FakeShell>();
    return CommandCall(shell, Invocation{command, std::move(args), std::move(window),
                                         [captured](Result<JsonValue> r) { captured->answers.push_back(r); }});
}

TEST(CommandCall, MissingKeyFailsWithTheInvalidArgsFrame) {
    auto captured = std::make_shared<Captured>();
    {
        auto call = make_call(captured, "close_window", "{}");
        EXPECT_FALSE(call.text("name"));
    }
    ASSERT_EQ(captured->answers.size(), 1u);
    EXPECT_EQ(captured->answers[0].error(),
              "invalid args `name` for command `close_window`: command close_window missing required key name");
}

TEST(CommandCall, ArgumentKindsTable) {
    struct Case {
        const char* args;
        bool number_ok;
    };
    for (auto [args, number_ok] : {Case{R"({"width":"800"})", false}, Case{R"({"width":800.5})", true},
                                   Case{R"({"width":800})", true}, Case{R"({"width":null})", false}}) {
        auto captured = std::make_shared<Captured>();
        {
            auto call = make_call(captured, "set_window_size", args);
            EXPECT_EQ(call.number("width").has_value(), number_ok) << args;
            if (number_ok) call.answer(nullptr);
        }
        ASSERT_EQ(captured->answers.size(), 1u) << args;
        EXPECT_EQ(captured->answers[0].has_value(), number_ok) << args;
    }
}

TEST(CommandCall, BytesBodyFailsForAnyKey) {
    auto captured = std::make_shared<Captured>();
    {
        auto call = make_call(captured, "close_window", std::nullopt);
        EXPECT_FALSE(call.text("name"));
    }
    EXPECT_EQ(captured->answers.at(0).error(),
              "invalid args `name` for command `close_window`: command close_window expected a value for key name "
              "but the IPC call used a bytes payload");
}

TEST(CommandCall, ArgumentsNestedTooDeeplyFailWithTheInvalidArgsFrame) {
    auto captured = std::make_shared<Captured>();
    {
        std::string deep = R"({"name":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
        auto call = make_call(captured, "close_window", deep);
        EXPECT_FALSE(call.text("name"));
    }
    ASSERT_EQ(captured->answers.size(), 1u);
    EXPECT_EQ(captured->answers[0].error(),
              "invalid args `name` for command `close_window`: JSON nested deeper than 512 levels");
}

TEST(CommandCall, OptionalWholeNumberRules) {
    struct Case {
        const char* args;
        bool ok;
        std::optional<std::uint32_t> value;
    };
    for (auto c : {Case{"{}", true, std::nullopt}, Case{R"({"fps":null})", true, std::nullopt},
                   Case{R"({"fps":0})", true, 0u}, Case{R"({"fps":4294967295})", true, 4294967295u},
                   Case{R"({"fps":4294967296})", false, {}}, Case{R"({"fps":-1})", false, {}},
                   Case{R"({"fps":2.5})", false, {}}, Case{R"({"fps":"7"})", false, {}}}) {
        auto captured = std::make_shared<Captured>();
        auto call = make_call(captured, "start_window_capture", c.args);
        auto read = call.optional_u32("fps");
        ASSERT_EQ(read.has_value(), c.ok) << c.args;
        if (c.ok) {
            EXPECT_EQ(*read, c.value) << c.args;
        }
        call.answer(nullptr);
    }
}

TEST(CommandCall, OptionalNumberRules) {
    struct Case {
        const char* args;
        bool ok;
        std::optional<double> value;
    };
    for (auto c : {Case{"{}", true, std::nullopt}, Case{R"({"minWidth":null})", true, std::nullopt},
                   Case{R"({"minWidth":0})", true, 0.0}, Case{R"({"minWidth":860.5})", true, 860.5},
                   Case{R"({"minWidth":"860"})", false, {}}, Case{R"({"minWidth":true})", false, {}}}) {
        auto captured = std::make_shared<Captured>();
        {
            auto call = make_call(captured, "set_window_size", c.args);
            auto read = call.optional_number("minWidth");
            ASSERT_EQ(read.has_value(), c.ok) << c.args;
            if (c.ok) {
                EXPECT_EQ(*read, c.value) << c.args;
                call.answer(nullptr);
            }
        }
        ASSERT_EQ(captured->answers.size(), 1u) << c.args;
        if (!c.ok) {
            EXPECT_EQ(captured->answers[0].error().rfind("invalid args `minWidth` for command `set_window_size`: invalid type:", 0), 0u)
                << c.args;
        }
    }
}

TEST(CommandCall, UnansweredCallIsFailedOnceWhenDropped) {
    auto captured = std::make_shared<Captured>();
    { auto call = make_call(captured, "x", "{}"); }
    ASSERT_EQ(captured->answers.size(), 1u);
    EXPECT_FALSE(captured->answers[0].has_value());
}

TEST(CommandCall, RecordReaderSeesDuplicateKeys) {
    auto captured = std::make_shared<Captured>();
    auto call = make_call(captured, "click_screen", R"({"args":{"type":"a","type":"b"}})");
    std::function<Result<int>(const JsonValue&, const std::vector<std::string>&)> reader =
        [](const JsonValue&, const std::vector<std::string>& dups) -> Result<int> {
        if (!dups.empty()) return fail("duplicate field `" + dups[0] + "`");
        return 1;
    };
    EXPECT_FALSE(call.record<int>("args", reader));
    EXPECT_EQ(captured->answers.at(0).error(),
              "invalid args `args` for command `click_screen`: duplicate field `type`");
}

// An unknown name comes from the page: the refusal quotes it the way the log quotes outside texts, cut at
// 200 bytes on a character boundary and kept on one line.
TEST(CommandCall, UnknownNameIsQuotedCutAndOnOneLine) {
    struct Case {
        std::string name;
        std::string text;
    };
    const std::string long_name = std::string(199, 'a') + "中" + std::string(5000, 'b');
    for (const auto& c : std::vector<Case>{
             {"no_such_command", "Command no_such_command not found"},
             {"", "Command  not found"},
             {std::string(200, 'x'), "Command " + std::string(200, 'x') + " not found"},
             {std::string(201, 'x'), "Command " + std::string(200, 'x') + " not found"},
             {long_name, "Command " + std::string(199, 'a') + " not found"},
             {"a\nFORGED LINE\u2028x", "Command a\\nFORGED LINE\\u2028x not found"},
         }) {
        EXPECT_EQ(command_not_found_text(c.name), c.text) << c.name.substr(0, 40);
    }
}

}  // namespace
}  // namespace velko
