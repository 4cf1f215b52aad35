#include <fstream>

#include <gtest/gtest.h>

#include "commands/open_url.h"
#include "lib/text.h"
#include "support/temp_folder.h"

namespace velko {
namespace {

namespace fs = std::filesystem;

// Records which desktop call the rule made; each call can be made to fail.
struct RecordingOpener {
    std::vector<std::string> calls;
    bool open_fails = false, reveal_fails = false, explore_fails = false;

    Opener opener() {
        return {[this](const std::string& url) -> Result<void> {
                    calls.push_back("open " + url);
                    return open_fails ? fail("xdg-open exited with code 4") : ok();
                },
                [this](const fs::path& folder) -> Result<void> {
                    calls.push_back("reveal " + folder.string());
                    return reveal_fails ? fail("no file manager") : ok();
                },
                [this](const fs::path& folder) -> Result<void> {
                    calls.push_back("explore " + folder.string());
                    return explore_fails ? fail("gio exited with code 2") : ok();
                }};
    }
};

class OpenUrl : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "folder");
        std::ofstream(root / "file.txt") << "x";
        fs::create_directory_symlink(root / "folder", root / "link");
    }
    velko::testing::TempFolder temp;
    fs::path root = temp.path();
};

TEST_F(OpenUrl, ScopeTable) {
    struct Case {
        std::string url;
        std::string call;  // empty: refused without a call
    };
    const std::vector<Case> cases = {
        {"https://example.com/a?b=1", "open https://example.com/a?b=1"},
        {"http://127.0.0.1:8080/", "open http://127.0.0.1:8080/"},
        {"HTTPS://EXAMPLE.COM", "open HTTPS://EXAMPLE.COM"},
        {"mailto:help@example.com", "open mailto:help@example.com"},
        {"tel:+861234", "open tel:+861234"},
        {"https://", ""},
        {"mailto:", ""},
        {"http:example.com", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://example.com", ""},
        {"--help", ""},
        {(root / "file.txt").string(), ""},
        {(root / "missing").string(), ""},
        {(root / "link").string(), ""},
    };
    for (const auto& c : cases) {
        RecordingOpener recorder;
        auto result = open_url_or_folder(c.url, recorder.opener());
        if (c.call.empty()) {
            ASSERT_FALSE(result.has_value()) << c.url;
            EXPECT_EQ(result.error(), "打开 URL 失败: not allowed by the opener scope: " + c.url);
            EXPECT_TRUE(recorder.calls.empty()) << c.url;
        } else {
            EXPECT_TRUE(result.has_value()) << c.url;
            EXPECT_EQ(recorder.calls, std::vector<std::string>{c.call}) << c.url;
        }
    }
}

TEST_F(OpenUrl, FoldersAreRevealedThenExplored) {
    std::string folder = (root / "folder").string();
    RecordingOpener revealed;
    EXPECT_TRUE(open_url_or_folder(folder, revealed.opener()).has_value());
    EXPECT_EQ(revealed.calls, std::vector<std::string>{"reveal " + folder});

    RecordingOpener explored;
    explored.reveal_fails = true;
    EXPECT_TRUE(open_url_or_folder(folder, explored.opener()).has_value());
    EXPECT_EQ(explored.calls, (std::vector<std::string>{"reveal " + folder, "explore " + folder}));

    RecordingOpener neither;
    neither.reveal_fails = neither.explore_fails = true;
    auto result = open_url_or_folder(folder, neither.opener());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "打开 URL 失败: gio exited with code 2");
}

TEST_F(OpenUrl, RelativeFoldersAreHandedOnAbsolute) {
    auto previous = fs::current_path();
    fs::current_path(root);
    RecordingOpener recorder;
    auto result = open_url_or_folder("folder", recorder.opener());
    fs::current_path(previous);
    EXPECT_TRUE(result.has_value());
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"reveal " + (root / "folder").string()});
}

// The system reads a path or URL only up to a NUL: the folder before it must not be shown in its place.
TEST_F(OpenUrl, TextsHoldingANulAreRefusedWithoutACall) {
    for (const std::string& url : {(root / "folder").string() + std::string("\0/elsewhere", 11),
                                   std::string("https://example.com/\0", 21)}) {
        RecordingOpener recorder;
        auto result = open_url_or_folder(url, recorder.opener());
        ASSERT_FALSE(result.has_value()) << url;
        EXPECT_EQ(result.error(), format("打开 URL 失败: `{}` holds a NUL character", one_line(url)));
        EXPECT_TRUE(recorder.calls.empty()) << recorder.calls.front();
    }
}

// What the launcher would get is another address than the page showed, and the line break or escape would
// reach its log: refused with the text on one line, before the scope is asked, whether or not it is in it.
TEST_F(OpenUrl, UrlsHoldingAControlCharacterAreRefusedWithoutACall) {
    for (const std::string& url : {std::string("https://example.com/a\r\nb"), std::string("https://example.com/\x1b[2J"),
                                   std::string("https://example.com/a\u2028b"), std::string("javascript:x\n")}) {
        RecordingOpener recorder;
        auto result = open_url_or_folder(url, recorder.opener());
        ASSERT_FALSE(result.has_value()) << one_line(url);
        EXPECT_EQ(result.error(), format("打开 URL 失败: `{}` holds a control character", one_line(url)));
        EXPECT_TRUE(recorder.calls.empty()) << recorder.calls.front();
    }
    // A folder is handed on as a percent-encoded file URI: a line break in its name opens that folder.
    fs::create_directories(root / "a\nb");
    RecordingOpener recorder;
    EXPECT_TRUE(open_url_or_folder((root / "a\nb").string(), recorder.opener()).has_value());
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"reveal " + (root / "a\nb").string()});
}

TEST_F(OpenUrl, LauncherFailureIsTheAnswer) {
    RecordingOpener recorder;
    recorder.open_fails = true;
    auto result = open_url_or_folder("https://example.com", recorder.opener());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "打开 URL 失败: xdg-open exited with code 4");
}

}  // namespace
}  // namespace velko
