#include <gtest/gtest.h>

#include "commands/font_list.h"
#include "commands/font_names.h"
#include "lib/dispatcher.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"

namespace velko::testing {
namespace {

namespace fs = std::filesystem;

// Tiny fonts built by make_font_fixtures.py beside this file.
fs::path fixture(const std::string& name) { return fs::path(VELKO_SOURCE_DIR) / "tests" / "commands" / "fonts" / name; }

std::string utf16be(std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}

class FontListTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell = std::make_shared<FakeShell>();
        shell->resource_folder = resources.path();
    }

    fs::path fonts() const { return resources / "fonts"; }

    Result<JsonValue> list_fonts_command() {
        std::optional<Result<JsonValue>> answer;
        dispatch_command(shell, Invocation{"list_fonts", "{}", "main", [&](Result<JsonValue> r) { answer = r; }});
        if (!answer) return fail("no answer");
        return *answer;
    }

    TempFolder resources;
    std::shared_ptr<FakeShell> shell;
};

TEST_F(FontListTest, FixtureFolderAnswersExactly) {
    fs::create_directories(fonts());
    for (auto [from, to] : {std::pair{"cff.otf", "B.otf"},
                            {"typographic.ttf", "TYPO.TTF"},
                            {"collection.ttc", "collection.ttc"},
                            {"languages.ttf", "languages.ttf"},
                            {"mac_fallback.ttf", "mac_fallback.ttf"},
                            {"mac_only.ttf", "mac_only.ttf"},
                            {"no_postscript.ttf", "no_postscript.ttf"}})
        fs::copy_file(fixture(from), fonts() / to);
    // An Apple "true" font: the same tables under the other single-font signature.
    std::string apple = read_file(fixture("typographic.ttf"));
    apple.replace(0, 4, "true");
    write_file(fonts() / "apple.ttf", apple);
    // A collection that declares no members.
    write_file(fonts() / "empty.ttc", std::string("ttcf\x00\x01\x00\x00\x00\x00\x00\x00", 12));
    write_file(fonts() / "x.ttf", "not a font at all");
    write_file(fonts() / "zero.otf", "");
    // Not listed: other extensions, a hidden name without extension, a folder, a link and what is below.
    write_file(fonts() / "a.ttf.bak", read_file(fixture("typographic.ttf")));
    write_file(fonts() / "readme.txt", "x");
    write_file(fonts() / ".ttf", "x");
    fs::create_directories(fonts() / "sub.ttf");
    fs::copy_file(fixture("typographic.ttf"), fonts() / "sub.ttf" / "inner.ttf");
    fs::create_symlink(fonts() / "TYPO.TTF", fonts() / "link.ttf");

    auto answer = list_fonts_command();
    ASSERT_TRUE(answer) << answer.error();
    // The exact text the page receives: compact, keys of every object in byte order.
    EXPECT_EQ(dump_compact(*answer), R"({"dir":")" + fonts().string() +
                                         R"(","fonts":[)"
                                         R"({"families":["Cff Family"],"file":"B.otf"},)"
                                         R"({"families":["Typo Family"],"file":"TYPO.TTF"},)"
                                         R"({"families":["Typo Family"],"file":"apple.ttf"},)"
                                         R"({"families":["Shared","Other"],"file":"collection.ttc"},)"
                                         R"({"families":[],"file":"empty.ttc"},)"
                                         R"({"families":["English Family","中文家族"],"file":"languages.ttf"},)"
                                         R"({"families":["Mac One","中文"],"file":"mac_fallback.ttf"},)"
                                         R"({"families":["Café Mac"],"file":"mac_only.ttf"},)"
                                         R"({"families":[],"file":"no_postscript.ttf"},)"
                                         R"({"families":[],"file":"x.ttf"},)"
                                         R"({"families":[],"file":"zero.otf"}]})");
}

TEST_F(FontListTest, EmptyFolderAnswersNoFonts) {
    fs::create_directories(fonts());
    EXPECT_EQ(dump_compact(*list_fonts_command()), R"({"dir":")" + fonts().string() + R"(","fonts":[]})");
}

TEST_F(FontListTest, MissingFolderOrAFileInItsPlaceIsRefused) {
    auto missing = list_fonts_command();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "字体目录不存在: " + fonts().string());

    write_file(fonts(), "a file");
    auto file = list_fonts_command();
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), "字体目录不存在: " + fonts().string());

    // Without a resource folder the path is the relative "fonts".
    shell->resource_folder.clear();
    auto previous = fs::current_path();
    fs::current_path(resources.path());
    auto relative = list_fonts_command();
    fs::current_path(previous);
    ASSERT_FALSE(relative);
    EXPECT_EQ(relative.error(), "字体目录不存在: fonts");
}

TEST(FontFamilyNames, Rules) {
    auto win = [](std::uint16_t id, const std::string& bytes, std::uint16_t language = 0x0409,
                  std::uint16_t encoding = 1) {
        return FontNameRecord{3, encoding, language, id, bytes};
    };
    auto mac = [](std::uint16_t id, const std::string& bytes, std::uint16_t language = 0) {
        return FontNameRecord{1, 0, language, id, bytes};
    };
    const std::string ps = utf16be(u"PS");
    const std::string legacy = utf16be(u"Legacy"), typo = utf16be(u"Typo"), zh = utf16be(u"中文");
    const std::string en = utf16be(u"English"), uni = utf16be(u"Uni");
    struct Case {
        const char* name;
        std::vector<FontNameRecord> records;
        std::optional<std::vector<std::string>> families;
    };
    const Case cases[] = {
        {"ID 16 wins over ID 1", {win(1, legacy), win(16, typo), win(6, ps)}, {{"Typo"}}},
        {"ID 1 when there is no ID 16", {win(1, legacy), win(6, ps)}, {{"Legacy"}}},
        {"ID 16 only in an unsupported encoding falls back to ID 1",
         {win(16, typo, 0x0409, 10), win(1, legacy), win(6, ps)},
         {{"Legacy"}}},
        {"US English swaps places with the first name",
         {win(1, zh, 0x0804), win(1, uni, 0x0411), win(1, en), win(6, ps)},
         {{"English", "Uni", "中文"}}},
        {"Windows symbol encoding and the Unicode platform count",
         {win(1, zh, 0x0804, 0), FontNameRecord{0, 3, 0, 1, uni}, win(6, ps)},
         {{"中文", "Uni"}}},
        {"the first Mac Roman name joins when no Unicode one is US English",
         {win(1, zh, 0x0804), mac(1, "Mac\x8e", 11), mac(1, "Second"), win(6, ps)},
         {{"中文", "Mac\u00e9"}}},
        {"Mac English moves to the front", {win(1, zh, 0x0804), mac(1, "Mac"), win(6, ps)}, {{"Mac", "中文"}}},
        {"no Mac name when a Unicode one is US English", {win(1, en), mac(1, "Mac"), win(6, ps)}, {{"English"}}},
        {"Mac PostScript name counts", {win(1, en), mac(6, "PS")}, {{"English"}}},
        {"no PostScript name", {win(1, en)}, std::nullopt},
        {"PostScript name only in an unsupported encoding", {win(1, en), win(6, ps, 0x0409, 10)}, std::nullopt},
        {"no family name", {win(2, en), win(6, ps)}, std::nullopt},
        {"lone surrogate becomes a replacement character",
         {win(1, std::string("\xd8\x00", 2)), win(6, ps)},
         {{"\uFFFD"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(face_family_names(c.records), c.families);
    }
}

TEST(FontFamilyNames, MacRomanDecoding) {
    EXPECT_EQ(mac_roman_to_utf8("Abc"), "Abc");
    EXPECT_EQ(mac_roman_to_utf8("\x80\xa5\xca\xdb\xf0\xff"), "\u00c4\u2022\u00a0\u20ac\uf8ff\u02c7");
}

}  // namespace
}  // namespace velko::testing
