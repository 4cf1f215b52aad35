#include <gtest/gtest.h>

#include "platform/update_manifest.h"

namespace velko {
namespace {

using platform::compare_versions;
using platform::parse_semantic_version;

int order(const char* a, const char* b) {
    auto left = parse_semantic_version(a), right = parse_semantic_version(b);
    EXPECT_TRUE(left && right) << a << " / " << b;
    auto c = compare_versions(*left, *right);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

TEST(SemanticVersion, OrdersAsSemanticVersioningDoes) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"3.2.2", "3.2.2", 0},           {"3.2.3", "3.2.2", 1},        {"3.10.0", "3.9.9", 1},
        {"4.0.0", "3.99.99", 1},         {"3.2.1", "3.2.2", -1},       {"3.3.0-beta.1", "3.2.2", 1},
        {"3.2.2-rc.1", "3.2.2", -1},     {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1}, {"1.0.0-beta.2", "1.0.0-beta.11", -1},
        {"1.0.0-rc.1", "1.0.0-beta.11", 1}, {"3.2.2+build.7", "3.2.2", 0}, {"v3.2.3", "3.2.2", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(order(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(SemanticVersion, RefusesMalformedVersions) {
    for (const char* text : {"", "3", "3.2", "3.2.2.0", "03.2.2", "3.2.x", "3.2.2-", "3.2.2-01", "3.2.2+", "3..2",
                             "-3.2.2", "3.2.2-be ta"})
        EXPECT_FALSE(parse_semantic_version(text)) << text;
}

constexpr const char* target = "linux-x86_64";

std::string manifest(const std::string& version, const std::string& extra = "",
                     const std::string& platform = R"("linux-x86_64":{"url":"https://cdn/p.deb","signature":"c2ln"})") {
    return R"({"version":")" + version + "\"" + extra + R"(,"platforms":{)" + platform + "}}";
}

TEST(UpdateManifest, FindsANewerVersionWithItsFields) {
    auto read = platform::read_manifest(
        manifest("3.3.0", R"(,"notes":"新版本\n修复","pub_date":"2026-12-16T08:30:00+08:00")"), "3.2.2", target);
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(*read);
    EXPECT_EQ((*read)->version, "3.3.0");
    EXPECT_EQ((*read)->notes, "新版本\n修复");
    ASSERT_TRUE((*read)->date);
    EXPECT_EQ((*read)->date->offset_seconds, 8 * 3600);
    EXPECT_EQ((*read)->url, "https://cdn/p.deb");
    EXPECT_EQ((*read)->signature, "c2ln");
}

TEST(UpdateManifest, EqualOrOlderVersionsAreNoUpdate) {
    for (const char* version : {"3.2.2", "3.2.1", "3.2.2-rc.9", "1.0.0"}) {
        auto read = platform::read_manifest(manifest(version), "3.2.2", target);
        ASSERT_TRUE(read) << version << ": " << read.error();
        EXPECT_FALSE(*read) << version;
    }
}

TEST(UpdateManifest, MissingOrBadFieldsFailTheCheck) {
    struct Case {
        std::string text;
        const char* names;
    } cases[] = {
        {"not json", "not JSON"},
        // Nested past the reader's depth limit: refused before it is read, never a deep recursion.
        {std::string(100000, '[') + std::string(100000, ']'), "not JSON"},
        {"[1,2]", "not a JSON object"},
        {R"({"platforms":{}})", "`version`"},
        {manifest("three"), "invalid version"},
        {manifest("3.3.0", R"(,"pub_date":"16/12/2026")"), "`pub_date`"},
        {manifest("3.3.0", R"(,"pub_date":5)"), "`pub_date`"},
        {manifest("3.3.0", R"(,"notes":["a"])"), "`notes`"},
        {R"({"version":"3.3.0"})", "`platforms`"},
        {manifest("3.3.0", "", R"("windows-x86_64":{"url":"u","signature":"s"})"), "platform `linux-x86_64`"},
        {manifest("3.3.0", "", R"("linux-x86_64":{"signature":"s"})"), "`url`"},
        {manifest("3.3.0", "", R"("linux-x86_64":{"url":"u"})"), "`signature`"},
        {manifest("3.3.0", "", R"("linux-x86_64":{"url":"u","signature":7})"), "`signature`"},
    };
    for (const auto& c : cases) {
        auto read = platform::read_manifest(c.text, "3.2.2", target);
        ASSERT_FALSE(read) << c.text;
        EXPECT_NE(read.error().find(c.names), std::string::npos) << c.text << " -> " << read.error();
    }
}

TEST(UpdateManifest, NullNotesAndDateCountAsAbsent) {
    auto read = platform::read_manifest(manifest("3.3.0", R"(,"notes":null,"pub_date":null)"), "3.2.2", target);
    ASSERT_TRUE(read && *read);
    EXPECT_FALSE((*read)->notes);
    EXPECT_FALSE((*read)->date);
}

}  // namespace
}  // namespace velko
