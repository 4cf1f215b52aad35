#include <gtest/gtest.h>

#include "windows/color.h"
#include "windows/external_url.h"
#include "windows/window_args.h"

namespace velko {
namespace {

TEST(WindowArgs, ReadingRulesTable) {
    struct Case {
        const char* payload;
        const char* error;  // nullptr: read
    };
    const Case cases[] = {
        {R"({"name":"a"})", nullptr},
        {R"({"name":"a","modal":"yes"})", R"(invalid type: string "yes", expected a boolean)"},
        {R"({"name":"a","modal":false})", nullptr},
        {R"({"title":"x"})", "missing field `name`"},
        {R"({"name":null})", "invalid type: null, expected a string"},
        {R"({"name":"a","name":"b"})", "duplicate field `name`"},
        {R"({"name":"a","route":"/x","route":null})", "duplicate field `route`"},
        // Keys are case-sensitive and unknown keys are ignored, even when given twice.
        {R"({"name":"a","Name":5,"foo":1,"foo":2})", nullptr},
        {R"({"name":"a","extra":{"k":1,"k":2}})", nullptr},
        {R"({"name":"a","width":"800"})", R"(invalid type: string "800", expected f64)"},
        {R"({"name":"a","minHeight":"400"})", R"(invalid type: string "400", expected f64)"},
        {R"({"name":"a","minWidth":1,"minWidth":2})", "duplicate field `minWidth`"},
        {R"({"name":"a","alwaysOnTop":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"name":"a","route":7})", "invalid type: integer `7`, expected a string"},
        {R"(["a"])", "invalid type: sequence, expected struct WindowArgs"},
    };
    for (const auto& c : cases) {
        auto read = read_window_args(c.payload);
        if (!c.error) {
            EXPECT_TRUE(read.has_value()) << c.payload << ": " << (read ? "" : read.error());
        } else {
            ASSERT_FALSE(read.has_value()) << c.payload;
            EXPECT_EQ(read.error(), c.error) << c.payload;
        }
    }
}

TEST(WindowArgs, NullCountsAsAbsentAndValuesAreKept) {
    auto read = read_window_args(
        R"({"name":"w","width":null,"height":600.5,"alwaysOnTop":true,"route":"/plugin/x","title":null,)"
        R"("parentWindowName":"main","backgroundColor":"#fff","url":null})");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->name, "w");
    EXPECT_FALSE(read->width);
    EXPECT_EQ(read->height, 600.5);
    EXPECT_EQ(read->always_on_top, true);
    EXPECT_EQ(read->route, "/plugin/x");
    EXPECT_FALSE(read->title);
    EXPECT_FALSE(read->url);
    EXPECT_EQ(read->parent_window_name, "main");
    EXPECT_EQ(read->background_color, "#fff");
}

TEST(WindowArgs, UnparsableTextGivesTheReadersMessage) {
    auto read = read_window_args("{not json");
    ASSERT_FALSE(read.has_value());
    EXPECT_NE(read.error().find("parse error"), std::string::npos) << read.error();
}

TEST(Colour, ParsingTable) {
    using platform::Rgba;
    struct Case {
        const char* text;
        std::optional<Rgba> colour;
    };
    const Case cases[] = {
        {"#fff", Rgba{255, 255, 255, 255}},
        {"fff", Rgba{255, 255, 255, 255}},
        {"#1a2", Rgba{0x11, 0xaa, 0x22, 255}},
        {"#202123", Rgba{0x20, 0x21, 0x23, 255}},
        {"  #00000080 \t", Rgba{0, 0, 0, 0x80}},
        {"AbCdEf", Rgba{0xab, 0xcd, 0xef, 255}},
        {"#12345", std::nullopt},
        {"#1234", std::nullopt},
        {"#ggg", std::nullopt},
        {"##fff", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#fff fff", std::nullopt},
        {"#0000000", std::nullopt},
        {"#000000000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_color(c.text), c.colour) << '"' << c.text << '"';
}

TEST(ExternalUrl, OnlyAbsoluteHttpAndHttpsUrlsPass) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://example.com", true},
        {"http://127.0.0.1:8080/pay?order=1#top", true},
        {"HTTPS://user:pw@example.com/x", true},
        {"https://[::1]:443/", true},
        {"https://支付.example/订单", true},
        {"not a url", false},
        {"example.com/path", false},
        {"/relative/path", false},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"velko://localhost/index.html", false},
        {"http:example.com", false},
        {"http://", false},
        {"https://:80/", false},
        {"https://example.com:99999/", false},
        {"https://example.com:8a/", false},
        {"https://exa mple.com/", false},
        {"https://[::1/", false},
        {" https://example.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(check_external_url(c.url).has_value(), c.ok) << c.url;
    EXPECT_EQ(check_external_url("ftp://example.com").error(),
              "scheme `ftp` is not allowed: only http and https pages may be shown");
}

}  // namespace
}  // namespace velko
