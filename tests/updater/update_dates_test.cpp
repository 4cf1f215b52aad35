#include <gtest/gtest.h>

#include "platform/update_manifest.h"
#include "updater/new_version_info.h"

namespace velko {
namespace {

using platform::OffsetDateTime;

OffsetDateTime at(int year, int month, int day, int hour, int minute, int second, std::uint32_t nanos, int offset) {
    return {year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(hour),
            static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(second), nanos, offset};
}

TEST(ReleaseDateFormat, WritesFractionOnlyWhenNonZeroAndZForUtc) {
    struct Case {
        OffsetDateTime value;
        const char* text;
    } cases[] = {
        {at(2026, 12, 16, 8, 30, 0, 0, 0), "2026-12-16T08:30:00Z"},
        {at(2026, 12, 16, 8, 30, 5, 0, 8 * 3600), "2026-12-16T08:30:05+08:00"},
        {at(2026, 1, 2, 3, 4, 5, 0, -(5 * 3600 + 30 * 60)), "2026-01-02T03:04:05-05:30"},
        {at(2026, 1, 2, 3, 4, 5, 500000000, 0), "2026-01-02T03:04:05.5Z"},
        {at(2026, 1, 2, 3, 4, 5, 120000, 0), "2026-01-02T03:04:05.00012Z"},
        {at(2026, 1, 2, 3, 4, 5, 1, 3600), "2026-01-02T03:04:05.000000001+01:00"},
        {at(999, 2, 28, 23, 59, 59, 0, 0), "0999-02-28T23:59:59Z"},
        {at(9999, 12, 31, 23, 59, 59, 0, 0), "9999-12-31T23:59:59Z"},
        // What RFC 3339 cannot hold gives no date at all.
        {at(10000, 1, 1, 0, 0, 0, 0, 0), ""},
        {at(-1, 1, 1, 0, 0, 0, 0, 0), ""},
        {at(2026, 1, 1, 0, 0, 0, 0, 3600 + 30), ""},
        {at(2026, 1, 1, 0, 0, 0, 0, -45), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(format_rfc3339(c.value), c.text) << c.text;
}

TEST(ReleaseDateParse, ReadsRfc3339AndKeepsTheOffset) {
    struct Case {
        const char* text;
        OffsetDateTime value;
    } cases[] = {
        {"2026-12-16T08:30:00Z", at(2026, 12, 16, 8, 30, 0, 0, 0)},
        {"2026-12-16t08:30:00z", at(2026, 12, 16, 8, 30, 0, 0, 0)},
        {"2026-12-16 08:30:00+08:00", at(2026, 12, 16, 8, 30, 0, 0, 8 * 3600)},
        {"2024-02-29T00:00:00-00:30", at(2024, 2, 29, 0, 0, 0, 0, -1800)},
        {"2026-01-02T03:04:05.5Z", at(2026, 1, 2, 3, 4, 5, 500000000, 0)},
        {"2026-01-02T03:04:05.1234567891Z", at(2026, 1, 2, 3, 4, 5, 123456789, 0)},
    };
    for (const auto& c : cases) {
        auto parsed = platform::parse_rfc3339(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
        EXPECT_EQ(*parsed, c.value) << c.text;
    }
}

TEST(ReleaseDateParse, RefusesWhatIsNotRfc3339) {
    for (const char* text : {"", "2026-12-16", "2026-12-16T08:30:00", "2026-12-16T08:30Z", "2026-13-01T00:00:00Z",
                             "2026-02-29T00:00:00Z", "2026-04-31T00:00:00Z", "2026-01-01T24:00:00Z",
                             "2026-01-01T00:60:00Z", "2026-01-01T00:00:60Z", "2026-01-01T00:00:00.Z",
                             "2026-01-01T00:00:00+0800", "2026-01-01T00:00:00+08:00:00", "2026-01-01T00:00:00+24:00",
                             "2026-01-01X00:00:00Z", "Wed, 16 Dec 2026 08:30:00 GMT", "2026-01-01T00:00:00Z trailing"})
        EXPECT_FALSE(platform::parse_rfc3339(text)) << text;
}

TEST(ReleaseDateParse, FormatsBackToTheSameText) {
    for (const char* text : {"2026-12-16T08:30:00Z", "2026-12-16T08:30:00.25+08:00", "1999-12-31T23:59:59-12:00"}) {
        auto parsed = platform::parse_rfc3339(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(format_rfc3339(*parsed), text);
    }
}

TEST(NewVersionInfo, HasItsThreeKeysInOrderWithEmptyTextsForMissingFields) {
    platform::FoundUpdate update{"3.3.0", std::nullopt, std::nullopt, "https://x/p.deb", "sig"};
    EXPECT_EQ(new_version_info(update).dump(), R"({"releaseDate":"","releaseNotes":"","version":"3.3.0"})");
    update.date = at(2026, 12, 16, 8, 30, 0, 0, 8 * 3600);
    update.notes = "修复若干问题\n新增比分牌";
    EXPECT_EQ(new_version_info(update).dump(),
              R"({"releaseDate":"2026-12-16T08:30:00+08:00","releaseNotes":"修复若干问题\n新增比分牌","version":"3.3.0"})");
}

}  // namespace
}  // namespace velko
