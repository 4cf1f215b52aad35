#include <gtest/gtest.h>

#include <fstream>

#include "platform/asset_scope.h"
#include "support/temp_folder.h"

namespace velko::platform {
namespace {

namespace fs = std::filesystem;

struct AssetScopeTest : ::testing::Test {
    velko::testing::TempFolder temp;
    fs::path root = temp.path();
    AssetScope scope;

    void SetUp() override {
        fs::create_directories(root / "granted" / "fonts");
        fs::create_directories(root / "granted-evil");
        fs::create_directories(root / "outside");
        write(root / "granted" / "fonts" / "a b#.ttf", "font");
        write(root / "granted-evil" / "x.txt", "evil");
        write(root / "outside" / "secret.txt", "secret");
        ASSERT_TRUE(scope.allow(root / "granted"));
    }
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    static std::string encode(const std::string& path) {
        std::string out;
        for (unsigned char c : path) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.') out.push_back(static_cast<char>(c));
            else {
                char buffer[4];
                std::snprintf(buffer, sizeof buffer, "%%%02X", c);
                out += buffer;
            }
        }
        return "/" + out;
    }
};

TEST_F(AssetScopeTest, FilesInsideTheScopeResolveWhateverTheirNames) {
    auto found = resolve_asset_request(encode((root / "granted" / "fonts" / "a b#.ttf").string()), scope);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, fs::canonical(root / "granted" / "fonts" / "a b#.ttf"));
}

TEST_F(AssetScopeTest, PathsThatLeaveTheScopeAreRefused) {
    fs::create_symlink(root / "outside" / "secret.txt", root / "granted" / "link.txt");
    fs::create_symlink(root / "outside", root / "granted" / "linked-folder");
    const std::vector<std::string> refused = {
        (root / "outside" / "secret.txt").string(),
        (root / "granted" / ".." / "outside" / "secret.txt").string(),
        (root / "granted" / "fonts" / ".." / ".." / "outside" / "secret.txt").string(),
        (root / "granted" / "link.txt").string(),
        (root / "granted" / "linked-folder" / "secret.txt").string(),
        (root / "granted-evil" / "x.txt").string(),  // shares the folder's name as a prefix
        (root / "granted").string(),                 // the folder itself is no file
        (root / "granted" / "fonts").string(),
        (root / "granted" / "missing.ttf").string(),
        "relative/path.txt",
    };
    for (const auto& path : refused) EXPECT_FALSE(resolve_asset_request(encode(path), scope)) << path;
}

TEST_F(AssetScopeTest, AFolderAddedLaterOrBeforeItExistsIsServed) {
    auto outside = encode((root / "outside" / "secret.txt").string());
    ASSERT_FALSE(resolve_asset_request(outside, scope));
    ASSERT_TRUE(scope.allow(root / "outside"));
    EXPECT_TRUE(resolve_asset_request(outside, scope));

    ASSERT_TRUE(scope.allow(root / "later"));
    fs::create_directories(root / "later");
    write(root / "later" / "f.txt", "x");
    EXPECT_TRUE(resolve_asset_request(encode((root / "later" / "f.txt").string()), scope));
    EXPECT_FALSE(scope.allow("relative"));
}

TEST(PercentDecode, DecodesEscapesAndKeepsMalformedOnes) {
    EXPECT_EQ(percent_decode("%2Fa%20b%2fc"), "/a b/c");
    EXPECT_EQ(percent_decode("100%"), "100%");
    EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
    EXPECT_EQ(percent_decode("%E4%BD%A0"), "你");
}

}  // namespace
}  // namespace velko::platform
