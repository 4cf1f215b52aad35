// The real table packed from dist/ and the page server over it.
#include "lib/page_server.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "config/build_config.h"
#include "lib/asset_pack.h"
#include "lib/asset_table.h"

namespace velko {
namespace {

std::string header(const PageResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) return value;
    }
    return {};
}

std::string meta_policy(const std::string& document) {
    static const std::regex meta("<meta http-equiv=\"Content-Security-Policy\" content=\"([^\"]*)\"");
    std::smatch match;
    if (!std::regex_search(document, match, meta)) return {};
    return match[1];
}

// directive -> sources, in order.
std::map<std::string, std::vector<std::string>> directives_of(const std::string& policy) {
    std::map<std::string, std::vector<std::string>> out;
    std::size_t start = 0;
    while (start < policy.size()) {
        std::size_t end = policy.find("; ", start);
        if (end == std::string::npos) end = policy.size();
        std::istringstream words(policy.substr(start, end - start));
        std::string name, source;
        words >> name;
        while (words >> source) out[name].push_back(source);
        start = end + 2;
    }
    return out;
}

std::string nonce_in(const std::vector<std::string>& sources) {
    for (const auto& source : sources) {
        if (source.starts_with("'nonce-")) return source.substr(7, source.size() - 8);
    }
    return {};
}

TEST(EmbeddedAssets, EveryKeyIsFoundAtItsOwnSlotAndNoNearMiss) {
    const AssetTable& table = embedded_asset_table();
    ASSERT_GT(table.entry_count, 1u);
    EXPECT_EQ((table.entry_count + 4) / 5, table.displacement_count);
    bool saw_index = false;
    for (std::size_t slot = 0; slot < table.entry_count; ++slot) {
        const AssetEntry entry = asset_at(table, slot);
        EXPECT_TRUE(entry.key == "/index.html" || entry.key.starts_with("/assets/")) << entry.key;
        saw_index = saw_index || entry.key == "/index.html";
        ASSERT_EQ(slot, find_asset_slot(table, entry.key)) << entry.key;
        const auto found = lookup_asset(entry.key);
        ASSERT_TRUE(found) << entry.key;
        EXPECT_EQ(entry.brotli.data(), found->data());
        for (std::size_t i = 0; i < entry.key.size(); i += 3) {
            std::string changed(entry.key);
            changed[i] = changed[i] == 'Z' ? 'Y' : 'Z';
            EXPECT_FALSE(lookup_asset(changed)) << changed;
        }
    }
    EXPECT_TRUE(saw_index);
    EXPECT_FALSE(lookup_asset("/"));
    EXPECT_FALSE(lookup_asset("index.html"));
}

// The build packs dist/ at the repository root; every file there is answered with its own bytes.
TEST(EmbeddedAssets, EveryFileOfThePageBuildIsPackedUnderItsKey) {
    namespace fs = std::filesystem;
    const fs::path dist = fs::path(VELKO_SOURCE_DIR) / "dist";
    ASSERT_TRUE(fs::is_regular_file(dist / "index.html")) << dist;
    std::size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(dist)) {
        if (!item.is_regular_file()) continue;
        ++files;
        const std::string key = "/" + fs::relative(item.path(), dist).generic_string();
        const auto slot = find_asset_slot(embedded_asset_table(), key);
        ASSERT_TRUE(slot) << key;
        const AssetEntry entry = asset_at(embedded_asset_table(), *slot);
        std::ifstream in(item.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto decoded = brotli_decompress(entry.brotli, entry.decoded_size);
        ASSERT_TRUE(decoded) << key;
        EXPECT_EQ(bytes, *decoded) << key;
        if (key != "/index.html") {
            EXPECT_EQ(bytes, serve_page(key).body) << key;
        }
    }
    EXPECT_EQ(files, embedded_asset_table().entry_count);
}

TEST(EmbeddedAssets, ScriptHashSourcesBelongToTheScriptsOneEach) {
    ASSERT_GE(sodium_init(), 0);
    const AssetTable& table = embedded_asset_table();
    std::set<std::string> expected;
    for (std::size_t slot = 0; slot < table.entry_count; ++slot) {
        const AssetEntry entry = asset_at(table, slot);
        if (!entry.key.ends_with(".js")) continue;
        auto bytes = brotli_decompress(entry.brotli, entry.decoded_size);
        ASSERT_TRUE(bytes);
        expected.insert(script_hash_source_of(*bytes));
    }
    ASSERT_FALSE(expected.empty());
    std::set<std::string> stored;
    for (std::size_t i = 0; i < table.script_hash_count; ++i) {
        const std::string source(script_hash_source(table, i));
        EXPECT_EQ(53u, source.size()) << source;
        EXPECT_TRUE(source.starts_with("'sha256-") && source.ends_with("='")) << source;
        stored.insert(source);
    }
    EXPECT_EQ(table.script_hash_count, stored.size());
    EXPECT_EQ(expected, stored);
    auto html = html_hash_sources(table, "/index.html");
    ASSERT_TRUE(html);
    EXPECT_TRUE(html->empty());
}

TEST(EmbeddedAssets, PathsResolveThroughTheFallbacks) {
    ASSERT_TRUE(lookup_asset("/index.html"));
    ASSERT_FALSE(lookup_asset("/launch"));
    for (std::string_view path : {"/", "", "/index.html", "index.html", "/launch", "/launch/", "/no/such/page.js"}) {
        const PageResponse response = serve_page(path);
        EXPECT_EQ(200, response.status) << path;
        EXPECT_EQ("text/html", response.content_type) << path;
        EXPECT_TRUE(response.body.starts_with("<!doctype html>")) << path;
        EXPECT_EQ(1u, response.headers.size()) << path;
    }
}

TEST(EmbeddedAssets, EachAssetIsServedDecompressedWithTheTypeOfItsExtension) {
    const std::map<std::string, std::string> types{
        {".js", "text/javascript"}, {".css", "text/css"},      {".png", "image/png"},
        {".woff2", "font/woff2"},   {".woff", "font/woff"},    {".ttf", "font/ttf"},
        {".otf", "font/otf"},       {".svg", "image/svg+xml"}, {".html", "text/html"}};
    const AssetTable& table = embedded_asset_table();
    for (std::size_t slot = 0; slot < table.entry_count; ++slot) {
        const AssetEntry entry = asset_at(table, slot);
        const PageResponse response = serve_page(entry.key);
        EXPECT_EQ(200, response.status);
        const std::string key(entry.key);
        const std::string extension = key.substr(key.rfind('.'));
        if (types.contains(extension)) {
            EXPECT_EQ(types.at(extension), response.content_type) << key;
        }
        if (entry.key == "/index.html") continue;
        EXPECT_EQ(entry.decoded_size, response.body.size()) << key;
        EXPECT_TRUE(response.headers.empty()) << key;
    }
}

TEST(EmbeddedAssets, ThePageDocumentCarriesThePolicyWithEveryScriptHashAndTheNonce) {
    const AssetTable& table = embedded_asset_table();
    const PageResponse first = serve_page("/");
    const std::string policy = header(first, "Content-Security-Policy");
    ASSERT_FALSE(policy.empty());
    // Qt WebEngine cannot send our header, so the meta tag must hold exactly the same policy.
    EXPECT_EQ(policy, meta_policy(first.body));

    const auto directives = directives_of(policy);
    const auto& script_src = directives.at("script-src");
    for (std::size_t i = 0; i < table.script_hash_count; ++i) {
        EXPECT_NE(script_src.end(), std::find(script_src.begin(), script_src.end(), script_hash_source(table, i)));
    }
    const std::string nonce = nonce_in(script_src);
    ASSERT_EQ(24u, nonce.size());
    EXPECT_EQ("", nonce_in(directives.at("style-src")));
    EXPECT_NE(std::string::npos, first.body.find("<style nonce=\"" + nonce + "\">"));
    EXPECT_EQ(std::string::npos, first.body.find(style_nonce_placeholder));

    const PageResponse second = serve_page("/launch");
    const std::string second_nonce =
        nonce_in(directives_of(header(second, "Content-Security-Policy")).at("script-src"));
    EXPECT_NE(nonce, second_nonce);
    EXPECT_NE(std::string::npos, second.body.find("<style nonce=\"" + second_nonce + "\">"));
    EXPECT_EQ(header(second, "Content-Security-Policy"), meta_policy(second.body));
}

TEST(EmbeddedAssets, ThePolicyKeepsTheConfiguredDirectivesAndAddsOnlyHashesAndNonces) {
    const std::string served = header(serve_page("/"), "Content-Security-Policy");
    const auto directives = directives_of(served);
    std::vector<std::string> names;
    for (std::size_t start = 0; start < served.size();) {
        const std::size_t end = std::min(served.find(' ', start), served.size());
        names.push_back(served.substr(start, end - start));
        const std::size_t next = served.find("; ", start);
        start = next == std::string::npos ? served.size() : next + 2;
    }
    std::vector<std::string> configured_names;
    for (const auto& directive : config::content_security_policy) configured_names.emplace_back(directive.name);
    EXPECT_EQ(configured_names, names);
    for (const auto& directive : config::content_security_policy) {
        const auto& sources = directives.at(std::string(directive.name));
        ASSERT_GE(sources.size(), directive.sources.size());
        for (std::size_t i = 0; i < directive.sources.size(); ++i) EXPECT_EQ(directive.sources[i], sources[i]);
        for (std::size_t i = directive.sources.size(); i < sources.size(); ++i) {
            EXPECT_TRUE(sources[i].starts_with("'sha256-") || sources[i].starts_with("'nonce-")) << sources[i];
        }
    }
}

// The page document's own meta tag, as the page build leaves it, holds the configured policy: the
// development server serves it unchanged.
TEST(EmbeddedAssets, ThePageBuildsOwnMetaTagHoldsTheConfiguredPolicy) {
    const AssetTable& table = embedded_asset_table();
    const AssetEntry document = asset_at(table, *find_asset_slot(table, "/index.html"));
    auto raw = brotli_decompress(document.brotli, document.decoded_size);
    ASSERT_TRUE(raw);
    auto expected = directives_of(page_policy({}, ""));
    auto actual = directives_of(meta_policy(*raw));
    // frame-src names the cloud API origin, which a release build sets; the page names the default.
    expected.erase("frame-src");
    actual.erase("frame-src");
    EXPECT_EQ(expected, actual);
    EXPECT_NE(std::string::npos, raw->find("<style nonce=\"__VELKO_STYLE_NONCE__\">"
                                           "html,body{background-color:#202123;margin:0;padding:0}</style>"));
    EXPECT_NE(std::string::npos, raw->find("<html theme-mode=\"dark\">"));
    EXPECT_NE(std::string::npos, raw->find("<div id=\"app\"></div>"));
}

}  // namespace
}  // namespace velko
