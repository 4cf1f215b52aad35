#include <gtest/gtest.h>

#include "lib/text.h"

namespace velko {
namespace {

TEST(Text, FormatFillsPlaceholdersInOrder) {
    EXPECT_EQ(format("[WebSocket] {} 退出，代码: {}", "VelkoServer", "Some(0)"), "[WebSocket] VelkoServer 退出，代码: Some(0)");
    EXPECT_EQ(format("{} {}", 1), "1 {}");  // a missing argument leaves its placeholder visible
    EXPECT_EQ(format("{}", true), "true");
}

TEST(Text, CutNeverSplitsACharacter) {
    std::string text(119, 'a');
    text += "中文";  // a three-byte character straddles byte 120
    EXPECT_EQ(cut_utf8(text, 120), std::string(119, 'a'));
    EXPECT_EQ(cut_utf8("short", 120), "short");
}

TEST(Text, TrimUnicodeSpace) {
    EXPECT_EQ(trim_unicode_space("\u3000 title\t\u00a0"), "title");
    EXPECT_EQ(trim_unicode_space("   "), "");
}

TEST(Text, Utf16WithUnpairedSurrogate) {
    std::u16string text = u"a";
    text.push_back(char16_t(0xD800));
    text += u"b";
    EXPECT_EQ(utf16_to_utf8(text), "a\xEF\xBF\xBD" "b");
}

TEST(Text, OneLineEscapesBreaks) { EXPECT_EQ(one_line("a\r\nb"), "a\\r\\nb"); }

}  // namespace
}  // namespace velko
