#include "lib/asset_pack.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "lib/asset_table.h"
#include "lib/page_server.h"
#include "lib/perfect_hash.h"
#include "support/temp_folder.h"

namespace velko {
namespace {
namespace fs = std::filesystem;

std::span<const std::uint8_t> bytes_of(const std::string& blob) {
    return {reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size()};
}

// A made-up page build: the document, scripts, style sheets, images and fonts, 81 files in all.
class SyntheticDist : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "assets");
        write("index.html",
              "<!doctype html><html><head><meta http-equiv=\"Content-Security-Policy\" "
              "content=\"default-src 'self'\"><style nonce=\"__VELKO_STYLE_NONCE__\"></style></head>"
              "<body><div id=\"app\"></div></body></html>");
        const char* kinds[] = {".js", ".css", ".png", ".woff2", ".ttf", ".otf"};
        std::mt19937 random(3);
        for (int i = 0; i < 80; ++i) {
            std::string body(static_cast<std::size_t>(random() % 3000), 'x');
            for (auto& c : body) c = static_cast<char>('a' + random() % 7);
            write("assets/file" + std::to_string(i) + "-Ab3_x-9" + kinds[i % 6], body);
        }
    }
    void write(const std::string& relative, const std::string& body) {
        std::ofstream(root / relative, std::ios::binary) << body;
        files[relative] = body;
    }

    velko::testing::TempFolder temp;
    fs::path root = temp.path();
    std::map<std::string, std::string> files;
};

TEST_F(SyntheticDist, EveryFileResolvesAtItsOwnSlotWithItsBytes) {
    auto assets = pack_asset_folder(root, AssetPackOptions{});
    ASSERT_TRUE(assets) << assets.error();
    ASSERT_EQ(81u, assets->size());
    auto blob = build_asset_blob(*assets);
    ASSERT_TRUE(blob) << blob.error();
    auto table = open_asset_table(bytes_of(*blob));
    ASSERT_TRUE(table) << table.error();

    EXPECT_EQ(81u, table->entry_count);
    EXPECT_EQ(17u, table->displacement_count);
    EXPECT_EQ(14u, table->script_hash_count);  // 80 files, every sixth a script
    std::set<std::string> seen;
    for (std::size_t slot = 0; slot < table->entry_count; ++slot) {
        const AssetEntry entry = asset_at(*table, slot);
        EXPECT_EQ(slot, find_asset_slot(*table, entry.key)) << entry.key;
        const auto& original = files.at(std::string(entry.key.substr(1)));
        auto decoded = brotli_decompress(entry.brotli, entry.decoded_size);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(original, *decoded) << entry.key;
        seen.insert(std::string(entry.key));
    }
    EXPECT_EQ(81u, seen.size());
    EXPECT_TRUE(seen.contains("/index.html"));
    EXPECT_TRUE(seen.contains("/assets/file0-Ab3_x-9.js"));
    auto html = html_hash_sources(*table, "/index.html");
    ASSERT_TRUE(html);
    EXPECT_TRUE(html->empty());
    EXPECT_FALSE(html_hash_sources(*table, "/assets/file0-Ab3_x-9.js"));
}

TEST_F(SyntheticDist, ACacheHitGivesTheSameTableAndADamagedCachedValueIsNotUsed) {
    AssetPackOptions options;
    options.cache_dir = fs::temp_directory_path() / ("velko-assets-cache-" + root.filename().string());
    fs::remove_all(options.cache_dir);
    auto first = pack_asset_folder(root, options);
    ASSERT_TRUE(first);
    auto second = pack_asset_folder(root, options);
    ASSERT_TRUE(second);
    EXPECT_EQ(*build_asset_blob(*first), *build_asset_blob(*second));

    // A damaged cached value is compressed again rather than embedded.
    const fs::path damaged = options.cache_dir / (*first)[0].cache_name;
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << "not brotli";
    auto third = pack_asset_folder(root, options);
    ASSERT_TRUE(third);
    EXPECT_EQ((*first)[0].brotli, (*third)[0].brotli);
    fs::remove_all(options.cache_dir);
}

TEST(AssetTable, KeysWithOneCharacterChangedAreNotFound) {
    std::vector<PackedAsset> assets;
    for (int i = 0; i < 81; ++i) assets.push_back({"/assets/a" + std::to_string(i) + ".js", "", 0, "", ""});
    for (auto& asset : assets) asset.brotli = *brotli_compress("", 11, 22);
    auto blob = build_asset_blob(assets);
    ASSERT_TRUE(blob) << blob.error();
    auto table = open_asset_table(bytes_of(*blob));
    ASSERT_TRUE(table);
    for (const auto& asset : assets) {
        ASSERT_TRUE(find_asset_slot(*table, asset.key));
        for (std::size_t i = 0; i < asset.key.size(); ++i) {
            std::string changed = asset.key;
            changed[i] = changed[i] == 'q' ? 'r' : 'q';
            EXPECT_FALSE(find_asset_slot(*table, changed)) << changed;
        }
    }
    EXPECT_FALSE(find_asset_slot(*table, ""));
    EXPECT_FALSE(find_asset_slot(*table, "/assets/a1.js/"));
}

TEST(PerfectHash, PlacesEverySizeFromOneToTwoHundredKeys) {
    for (std::size_t n = 1; n <= 200; n += (n < 20 ? 1 : 17)) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < n; ++i) names.push_back("/assets/k" + std::to_string(i * 7919));
        std::vector<std::string_view> keys(names.begin(), names.end());
        auto layout = build_perfect_hash(keys);
        ASSERT_TRUE(layout) << n;
        ASSERT_EQ((n + 4) / 5, layout->displacements.size());
        std::set<std::size_t> slots;
        for (std::size_t k = 0; k < n; ++k) {
            const auto slot = displaced_slot(hash_key_text(keys[k], layout->hash_key), layout->displacements, n);
            EXPECT_EQ(k, layout->key_at_slot[slot]);
            slots.insert(slot);
        }
        EXPECT_EQ(n, slots.size());
    }
}

TEST(PerfectHash, TheSameKeysGiveTheSameTable) {
    std::vector<std::string_view> keys{"/index.html", "/assets/a.js", "/assets/b.css", "/assets/c.png"};
    auto a = build_perfect_hash(keys);
    auto b = build_perfect_hash(keys);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->hash_key, b->hash_key);
    EXPECT_EQ(a->key_at_slot, b->key_at_slot);
}

TEST(PerfectHash, RefusesADuplicatedKey) {
    std::vector<std::string_view> keys{"/index.html", "/assets/a.js", "/index.html"};
    auto layout = build_perfect_hash(keys);
    ASSERT_FALSE(layout);
    EXPECT_EQ("the key /index.html occurs twice", layout.error());
}

TEST(AssetTable, RefusesDamagedBlobs) {
    std::vector<PackedAsset> assets{{"/index.html", *brotli_compress("<html></html>", 11, 22), 13, "", ""},
                                    {"/assets/x.js", *brotli_compress("1", 11, 22), 1, script_hash_source_of("1"), ""}};
    auto blob = build_asset_blob(assets);
    ASSERT_TRUE(blob);
    ASSERT_TRUE(open_asset_table(bytes_of(*blob)));

    std::string truncated = blob->substr(0, blob->size() - 1);
    EXPECT_FALSE(open_asset_table(bytes_of(truncated)));
    std::string bad_magic = *blob;
    bad_magic[0] = 'X';
    EXPECT_FALSE(open_asset_table(bytes_of(bad_magic)));
    EXPECT_FALSE(open_asset_table({}));
    // A changed key text no longer hashes to the slot its entry sits at.
    std::string moved = *blob;
    const auto first = moved.find("/index.html");
    ASSERT_NE(std::string::npos, first);
    moved.replace(first, 11, "/index.htmm");
    auto opened = open_asset_table(bytes_of(moved));
    ASSERT_FALSE(opened);
    EXPECT_NE(std::string::npos, opened.error().find("not at the slot of its key"));
}

TEST(AssetTable, ScriptHashSourcesAreSha256InBase64) {
    ASSERT_GE(sodium_init(), 0);
    // SHA-256("abc") in standard base64.
    EXPECT_EQ("'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='", script_hash_source_of("abc"));
    EXPECT_EQ(53u, script_hash_source_of("").size());
}

TEST(AssetTable, ServingAnySyntheticTableFollowsTheFallbacks) {
    std::vector<PackedAsset> assets{
        {"/index.html", *brotli_compress("<html><head></head>root</html>", 11, 22), 30, "", ""},
        {"/about.html", *brotli_compress("about", 11, 22), 5, "", ""},
        {"/docs/index.html", *brotli_compress("docs", 11, 22), 4, "", ""},
        {"/assets/app.js", *brotli_compress("app()", 11, 22), 5, script_hash_source_of("app()"), ""},
    };
    auto blob = build_asset_blob(assets);
    ASSERT_TRUE(blob);
    auto table = open_asset_table(bytes_of(*blob));
    ASSERT_TRUE(table);
    struct Case {
        std::string_view path;
        std::string_view starts_with;
        std::string_view content_type;
    } cases[] = {
        {"/about", "about", "text/html"},
        {"/docs", "docs", "text/html"},
        {"/docs/", "docs", "text/html"},
        {"/assets/app.js", "app()", "text/javascript"},
        {"assets/app.js", "app()", "text/javascript"},
        {"/nothing/here", "<html>", "text/html"},
        {"/", "<html>", "text/html"},
        {"", "<html>", "text/html"},
    };
    for (const Case& c : cases) {
        const PageResponse response = serve_page_from(*table, c.path);
        EXPECT_EQ(200, response.status) << c.path;
        EXPECT_TRUE(response.body.starts_with(c.starts_with)) << c.path << ": " << response.body;
        EXPECT_EQ(c.content_type, response.content_type) << c.path;
    }
    // A document without a policy meta tag gets one, so the policy still applies.
    const PageResponse root = serve_page_from(*table, "/");
    EXPECT_NE(std::string::npos, root.body.find("<head><meta http-equiv=\"Content-Security-Policy\" content=\""));
    EXPECT_NE(std::string::npos, root.body.find(script_hash_source_of("app()")));

    // A table without a page document answers unknown paths with 404.
    std::vector<PackedAsset> bare{{"/assets/app.js", *brotli_compress("app()", 11, 22), 5, "", ""}};
    auto bare_blob = build_asset_blob(bare);
    ASSERT_TRUE(bare_blob);
    auto bare_table = open_asset_table(bytes_of(*bare_blob));
    ASSERT_TRUE(bare_table);
    EXPECT_EQ(404, serve_page_from(*bare_table, "/").status);
}

}  // namespace
}  // namespace velko
