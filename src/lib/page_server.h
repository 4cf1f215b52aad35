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

struct PageResponse {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// The Brotli bytes stored under a key ("/index.html", "/assets/<name>"); none when the key is not in the table.
std::optional<std::span<const std::uint8_t>> lookup_asset(std::string_view key);

// Answers one request path of the application's origin ("/", "", a key, or a path tried with the fallbacks).
PageResponse serve_page(std::string_view path);

}  // namespace velko
