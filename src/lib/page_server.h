// The application's own origin: every window's page is answered from the asset table packed into the
// executable at build time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velko {

struct AssetTable;

struct PageResponse {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// The Brotli bytes stored under a key ("/index.html", "/assets/<name>"); none when the key is not in the table.
std::optional<std::span<const std::uint8_t>> lookup_asset(std::string_view key);

// Answers one request path of the application's origin ("/", "", a key, or a path tried with the fallbacks).
// The path is the URL's decoded path, without query or fragment.
PageResponse serve_page(std::string_view path);

// The table embedded in the executable; opened on first use, nothing is decompressed until a page asks.
const AssetTable& embedded_asset_table();

// serve_page over any table, for the tests and the benchmark.
PageResponse serve_page_from(const AssetTable& table, std::string_view path);

// The configured content-security policy with `script_sources` and, when a nonce is given, "'nonce-<n>'"
// added to script-src.
std::string page_policy(std::span<const std::string_view> script_sources, std::string_view nonce);

// The placeholders in the page document that the server replaces with the request's nonce.
inline constexpr std::string_view style_nonce_placeholder = "__VELKO_STYLE_NONCE__";
inline constexpr std::string_view script_nonce_placeholder = "__VELKO_SCRIPT_NONCE__";

}  // namespace velko
