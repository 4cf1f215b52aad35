#include <string>
#include <vector>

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

// Whatever a sender puts in a text, the log line stays one line and no terminal acts on it: every control
// character, C1 ones and the Unicode line and paragraph separators included, is written as an escape;
// other characters, broken UTF-8 among them, pass as they are.
TEST(Text, OneLineEscapesEveryControlAndUnicodeBreak) {
    struct Case {
        std::string in;
        std::string out;
    };
    for (const auto& c : std::vector<Case>{
             {"tab\there", "tab\\there"},
             {"bell\a", "bell\\x07"},
             {std::string("nul\0x", 5), "nul\\x00x"},
             {"esc\x1b[2Jcleared", "esc\\x1b[2Jcleared"},
             {"del\x7f", "del\\x7f"},
             {"next\u0085line", "next\\u0085line"},
             {"c1\u009b", "c1\\u009b"},
             {"line\u2028sep", "line\\u2028sep"},
             {"para\u2029sep", "para\\u2029sep"},
             {"\ufeffrtmp://a\ufeff", "\\ufeffrtmp://a\\ufeff"},
             {"中文 \u00a0é", "中文 \u00a0é"},
             {"broken\xc2", "broken\xc2"},
             {"\xe2\x80", "\xe2\x80"},
         }) {
        EXPECT_EQ(one_line(c.in), c.out) << c.out;
    }
}

// What may not be handed on as it is: the characters the one-line rule escapes, the invisible mark aside
// (it ends no line and makes no terminal act), and never a byte that starts no character.
TEST(Text, HoldsControlCharacterFindsWhatEndsALineOrDrivesATerminal) {
    struct Case {
        std::string text;
        bool holds;
    };
    for (const auto& c : std::vector<Case>{
             {"https://example.com/a?b=1&c=中文 \u00a0", false},
             {"", false},
             {"a\rb", true},
             {"a\nb", true},
             {"esc\x1b[2J", true},
             {std::string("nul\0", 4), true},
             {"del\x7f", true},
             {"next\u0085line", true},
             {"line\u2028sep", true},
             {"para\u2029sep", true},
             {"mark\ufeff", false},
             {"lone\x85" "byte", false},
             {"broken\xc2", false},
         }) {
        EXPECT_EQ(holds_control_character(c.text), c.holds) << one_line(c.text);
    }
}

}  // namespace
}  // namespace velko
