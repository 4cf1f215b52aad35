// JSON read from outside the process: deep nesting is refused before it can become a value.
#include <gtest/gtest.h>

#include <string>

#include "lib/json.h"

namespace velko {
namespace {

std::string nested_arrays(std::size_t depth, const std::string& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

std::string nested_objects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
    text += "1";
    text += std::string(depth, '}');
    return text;
}

TEST(JsonDepth, TextsUpToTheLimitParseAndDeeperOnesAreRefused) {
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
    };
    const std::size_t limit = max_json_depth;
    const Case cases[] = {
        {"arrays at the limit", nested_arrays(limit), true},
        {"arrays one past the limit", nested_arrays(limit + 1), false},
        {"objects at the limit", nested_objects(limit), true},
        {"objects one past the limit", nested_objects(limit + 1), false},
        {"a hundred thousand levels", nested_arrays(100000), false},
        {"unclosed deep text", std::string(100000, '['), false},
        {"brackets inside a string do not count", "[\"" + std::string(100000, '[') + "\"]", true},
        {"an escaped quote keeps the string open", "[\"\\\"" + std::string(100000, '{') + "\"]", true},
        {"siblings do not add up", "[" + nested_arrays(limit - 1) + "," + nested_arrays(limit - 1) + "]", true},
    };
    for (const auto& c : cases) {
        auto plain = parse_json(c.text);
        auto reporting = parse_json_reporting_duplicates(c.text);
        EXPECT_EQ(plain.has_value(), c.accepted) << c.what;
        EXPECT_EQ(reporting.has_value(), c.accepted) << c.what;
        if (!c.accepted && c.text.find('"') == std::string::npos) {
            EXPECT_EQ(plain.error(), json_too_deep_text()) << c.what;
            EXPECT_EQ(reporting.error(), json_too_deep_text()) << c.what;
        }
    }
}

TEST(JsonDepth, AnAcceptedDeepValueCanBeWrittenBackOut) {
    auto value = parse_json(nested_arrays(max_json_depth, "7"));
    ASSERT_TRUE(value);
    EXPECT_EQ(dump_compact(*value), nested_arrays(max_json_depth, "7"));
}

TEST(JsonDepth, MalformedShallowTextStillGetsTheReadersMessage) {
    auto parsed = parse_json("[1,");
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error(), json_too_deep_text());
}

}  // namespace
}  // namespace velko
